// The kit's foundations: palette values, fonts and their sizes, the symbol registry, shapes and
// shadows, plain-text helpers, the direction text is drawn in and dashboard addresses.

#include "kit/Dashboard.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/PlainText.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QSet>
#include <QTextDocument>
#include <QtTest>

#include <optional>

// A name outside the registry does not make a symbol: this is what keeps the code's names in it.
static_assert(Kit::Symbol::find("chevron.right") >= 0);
static_assert(Kit::Symbol::find("chevron.rihgt") < 0);
static_assert(Kit::Symbol("checkmark") != Kit::Symbol("xmark"));
static_assert(Kit::Symbol().isNull());

class TestFoundation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void palette_data();
    void palette();
    void fontSize_data();
    void fontSize();
    void fontFamilies();
    void tracking();
    void symbolsHaveGlyphs();
    void symbolsTheViewsUse_data();
    void symbolsTheViewsUse();
    void symbolsByName();
    void symbolShapes();
    void symbolSizes();
    void continuousCorners();
    void continuousCornersClampToCapsule();
    void shadowOpacityAndSoftEdge_data();
    void shadowOpacityAndSoftEdge();
    void plainTooltip();
    void plainMenuText();
    void oneLine_data();
    void oneLine();
    void drawsLeftToRight();
    void dashboardUrl_data();
    void dashboardUrl();
};

void TestFoundation::palette_data() {
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::newRow("stone") << HL::stone << 244 << 244 << 244;
    QTest::newRow("paper") << HL::paper << 250 << 250 << 250;
    QTest::newRow("ink") << HL::ink << 10 << 10 << 10;
    QTest::newRow("inkSoft") << HL::inkSoft << 82 << 82 << 82;
    QTest::newRow("muted") << HL::muted << 115 << 115 << 115;
    QTest::newRow("faint") << HL::faint << 163 << 163 << 163;
    QTest::newRow("lineStrong") << HL::lineStrong << 229 << 229 << 229;
    QTest::newRow("emerald") << HL::emerald << 16 << 185 << 129;
    QTest::newRow("amber") << HL::amber << 245 << 158 << 11;
    QTest::newRow("red") << HL::red << 239 << 68 << 68;
    QTest::newRow("spark") << HL::spark << 164 << 164 << 172;
    QTest::newRow("bar") << HL::bar << 212 << 212 << 216;
    QTest::newRow("proxied") << HL::proxied << 255 << 149 << 0;
}

void TestFoundation::palette() {
    QFETCH(QColor, color);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QCOMPARE(color.red(), red);
    QCOMPARE(color.green(), green);
    QCOMPARE(color.blue(), blue);
    QCOMPARE(color.alpha(), 255);
    // The line colour is black at 0.07, not a grey.
    QCOMPARE(HL::line.rgb() & 0xffffff, 0u);
    QVERIFY(std::abs(HL::line.alphaF() - 0.07) < 1e-4);
}

void TestFoundation::fontSize_data() {
    QTest::addColumn<qreal>("points");
    QTest::addColumn<int>("design");
    for (qreal pt : {8.0, 11.0, 11.5, 12.0, 12.5, 13.0, 15.0, 17.0})
        for (int d = 0; d < 3; ++d)
            QTest::addRow("%g pt, design %d", pt, d) << pt << d;
}

// One point of the design is one device-independent pixel, fractional sizes included: Qt draws
// fonts in whole pixels, so a fractional size is drawn from a larger font scaled down.
void TestFoundation::fontSize() {
    QFETCH(qreal, points);
    QFETCH(int, design);
    const QFont f = Kit::font(points, QFont::Normal, Kit::Design(design));
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    QVERIFY(std::abs(f.pointSizeF() * dpi / 72 - points) < 1e-9);
    QVERIFY(std::abs(Kit::pixelSize(f) - points) < 1e-9);
    const Kit::ScaledFont drawn = Kit::scaled(f);
    QVERIFY(std::abs(QRawFont::fromFont(drawn.font).pixelSize() / drawn.factor - points) < 1e-6);
    // Text widths grow with the size in proportion, half sizes included.
    const QString text = QStringLiteral("Requests 1234567890");
    const qreal perPoint = Kit::textWidth(f, text) / points;
    const qreal reference =
        Kit::textWidth(Kit::font(40, QFont::Normal, Kit::Design(design)), text) / 40;
    QVERIFY2(std::abs(perPoint - reference) / reference < 0.02,
             qPrintable(QString::number(perPoint / reference)));
}

void TestFoundation::fontFamilies() {
    // The chosen faces are installed with the program, so they are what the kit draws in.
    QCOMPARE(QFontInfo(Kit::font(13)).family(), QStringLiteral("Inter"));
    QCOMPARE(QFontInfo(Kit::font(13, QFont::Medium)).weight(), int(QFont::Medium));
    const QFont mono = Kit::font(11, QFont::Medium, Kit::Design::mono);
    QCOMPARE(QFontInfo(mono).family(), QStringLiteral("JetBrains Mono"));
    const QFontMetricsF fm(mono);
    for (char16_t d = u'0'; d <= u'9'; ++d)
        QCOMPARE(fm.horizontalAdvance(QChar(d)), fm.horizontalAdvance(QLatin1Char('0')));
    const QFont serif = Kit::font(17, QFont::Normal, Kit::Design::serif, 0, true);
    QCOMPARE(QFontInfo(serif).family(), QStringLiteral("Noto Serif"));
    QVERIFY(QFontInfo(serif).italic());
    QVERIFY(QFontDatabase::styles(QStringLiteral("Noto Serif")).contains(QStringLiteral("Italic")));
}

void TestFoundation::tracking() {
    const QFont plain = Kit::font(15, QFont::Medium);
    const QFont tight = Kit::font(15, QFont::Medium, Kit::Design::standard, -0.3);
    QCOMPARE(tight.letterSpacingType(), QFont::AbsoluteSpacing);
    QVERIFY(std::abs(tight.letterSpacing() + 0.3) <= 1.0 / 64); // kept in 1/64 pixel
    const QString text = QStringLiteral("abcdefghij");
    const qreal difference =
        QFontMetricsF(plain).horizontalAdvance(text) - QFontMetricsF(tight).horizontalAdvance(text);
    QVERIFY2(std::abs(difference - 3.0) < 0.05, qPrintable(QString::number(difference)));
}

void TestFoundation::symbolsHaveGlyphs() {
    QVERIFY(Kit::symbolFontAvailable());
    QRawFont raw = QRawFont::fromFont(QFont(QStringLiteral("Material Icons")));
    QCOMPARE(raw.familyName(), QStringLiteral("Material Icons"));
    QSet<QString> names;
    for (const Kit::SymbolGlyph& glyph : Kit::kSymbols) {
        const QString name = QString::fromLatin1(glyph.name.data(), qsizetype(glyph.name.size()));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        // A symbol drawn from lines of its own has no code point.
        QVERIFY2(glyph.drawing == Kit::SymbolDrawing::cylinder
                     ? glyph.code == 0
                     : raw.supportsCharacter(QChar(glyph.code)),
                 qPrintable(name));
        const auto symbol = Kit::Symbol::named(name);
        QVERIFY(symbol);
        QVERIFY2(!Kit::symbolPath(*symbol, 13).isEmpty(), qPrintable(name));
    }
}

// The names the kit and the screens draw, each a glyph of its own: a name dropped from the
// registry, or two names drawn alike, fails here.
void TestFoundation::symbolsTheViewsUse_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"arrow.clockwise",
                             "arrow.up.right",
                             "bolt",
                             "checkmark",
                             "checkmark.circle.fill",
                             "chevron.left",
                             "chevron.left.forwardslash.chevron.right",
                             "chevron.right",
                             "chevron.up.chevron.down",
                             "circle",
                             "cloud",
                             "cloud.fill",
                             "cylinder",
                             "doc",
                             "doc.on.doc",
                             "ellipsis",
                             "exclamationmark.triangle",
                             "folder",
                             "globe",
                             "info.circle",
                             "lock",
                             "magnifyingglass",
                             "pencil",
                             "plus",
                             "questionmark",
                             "slider.horizontal.3",
                             "square.and.arrow.down",
                             "tag",
                             "trash",
                             "xmark"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestFoundation::symbolsTheViewsUse() {
    QFETCH(QString, name);
    const auto symbol = Kit::Symbol::named(name);
    QVERIFY(symbol);
    QVERIFY(!Kit::symbolPath(*symbol, 12).isEmpty());
    for (const Kit::SymbolGlyph& other : Kit::kSymbols)
        if (QLatin1String(other.name.data(), qsizetype(other.name.size())) != name)
            QVERIFY2(Kit::symbolPath(*Kit::Symbol::named(QString::fromLatin1(
                                         other.name.data(), qsizetype(other.name.size()))),
                                     12) != Kit::symbolPath(*symbol, 12),
                     other.name.data());
}

// Glyphs that say what they stand for: an outlined cylinder (hollow, as tall as it is wide and
// a bit more), brackets with their slash through the middle, a question mark no taller and so no
// heavier than the check mark it stands beside.
void TestFoundation::symbolShapes() {
    const QPainterPath cylinder = Kit::symbolPath("cylinder", 12);
    const QRectF box = cylinder.boundingRect();
    QVERIFY(!cylinder.contains(box.center()));
    QVERIFY(cylinder.contains(QPointF(box.left() + 0.3, box.center().y())));
    QVERIFY(box.height() > box.width());

    const QPainterPath code = Kit::symbolPath("chevron.left.forwardslash.chevron.right", 12);
    QVERIFY(code.contains(code.boundingRect().center()));

    const QSizeF question = Kit::symbolSize("questionmark", 11);
    const QSizeF check = Kit::symbolSize("checkmark", 11);
    QVERIFY2(
        question.height() <= check.height() * 1.02,
        qPrintable(QStringLiteral("%1 against %2").arg(question.height()).arg(check.height())));
}

void TestFoundation::symbolsByName() {
    QCOMPARE(Kit::Symbol::named(u"chevron.right")->name(), QStringLiteral("chevron.right"));
    QCOMPARE(Kit::Symbol::named(u"chevron.right")->code(), Kit::Symbol("chevron.right").code());
    QVERIFY(!Kit::Symbol::named(u"Chevron.Right"));
    QVERIFY(!Kit::Symbol::named(u""));
    QVERIFY(Kit::symbolPath(Kit::Symbol(), 13).isEmpty());
}

// Symbols scale with their text size and are drawn as outlines, so any scale stays sharp.
void TestFoundation::symbolSizes() {
    const QSizeF small = Kit::symbolSize("arrow.clockwise", 10);
    const QSizeF large = Kit::symbolSize("arrow.clockwise", 20);
    QVERIFY(small.height() > 6 && small.height() < 16);
    QVERIFY(std::abs(large.width() - 2 * small.width()) < 0.01);
    const QRectF ink = Kit::symbolPath("arrow.clockwise", 13).boundingRect();
    QVERIFY(std::abs(ink.left()) < 1e-6 && std::abs(ink.top()) < 1e-6);
}

void TestFoundation::continuousCorners() {
    const QRectF box(0, 0, 100, 50);
    const QPainterPath path = Kit::continuousRect(box, 10);
    QVERIFY(std::abs(path.boundingRect().width() - 100) < 1e-6);
    QVERIFY(std::abs(path.boundingRect().height() - 50) < 1e-6);
    QVERIFY(path.contains(QPointF(50, 25)));
    QVERIFY(path.contains(QPointF(50, 0.5))); // straight edges run to the middle
    QVERIFY(path.contains(QPointF(0.5, 25)));
    QVERIFY(!path.contains(QPointF(1, 1))); // the corner is cut
    QVERIFY(!path.contains(QPointF(99, 49)));
    // A continuous corner leaves the edge earlier and bends more gently than a circular one: a
    // circle of radius 10 holds (9.5, 0.1), this curve does not yet.
    QVERIFY(!path.contains(QPointF(9.5, 0.1)));
    QVERIFY(path.contains(QPointF(17, 0.2)));
    // Different radii per corner.
    const QPainterPath mixed = Kit::continuousRect(box, Kit::Corners{4, 10, 10, 4});
    QVERIFY(mixed.contains(QPointF(2.5, 2.5)));
    QVERIFY(!mixed.contains(QPointF(97.5, 2.5)));
}

void TestFoundation::continuousCornersClampToCapsule() {
    const QPainterPath capsule = Kit::continuousRect(QRectF(0, 0, 36, 20), 100);
    QVERIFY(std::abs(capsule.boundingRect().height() - 20) < 1e-6);
    QVERIFY(capsule.contains(QPointF(10, 0.3))); // the flat top between the round ends
    QVERIFY(!capsule.contains(QPointF(2, 2)));
    QVERIFY(capsule.contains(QPointF(0.5, 10)));
    QVERIFY(Kit::continuousRect(QRectF(), 10).isEmpty());
}

void TestFoundation::shadowOpacityAndSoftEdge_data() {
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("corner");
    QTest::addColumn<bool>("straight"); // long straight edges, where the blur's profile is plain
    QTest::newRow("card") << 0.04 << 1.0 << QSizeF(200, 120) << 10.0 << true;
    QTest::newRow("one-row card") << 0.04 << 1.0 << QSizeF(200, 34) << 10.0 << false;
    QTest::newRow("primary button") << 0.2 << 0.5 << QSizeF(80, 28) << 8.0 << false;
    QTest::newRow("selected segment") << 0.12 << 1.5 << QSizeF(100, 60) << 7.0 << true;
    QTest::newRow("switch knob") << 0.3 << 1.0 << QSizeF(16, 16) << 8.0 << false;
}

void TestFoundation::shadowOpacityAndSoftEdge() {
    QFETCH(qreal, opacity);
    QFETCH(qreal, radius);
    QFETCH(QSizeF, size);
    QFETCH(qreal, corner);
    QFETCH(bool, straight);
    // The shape 20 points in from the corner of a white ground, its shadow 1 point down.
    constexpr qreal kIn = 20;
    QImage image(((size + QSizeF(2 * kIn, 2 * kIn)) * 2).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Kit::paintShadow(painter, Kit::RoundedRect{QRectF(QPointF(kIn, kIn), size), corner},
                         Kit::Shadow{HL::detail::black(opacity), radius, 1});
    }
    // The shadow's opacity at a point: black over white.
    const auto alpha = [&image](qreal x, qreal y) {
        return qreal(1 - image.pixelColor(int(x * 2), int(y * 2)).redF());
    };
    const qreal x = kIn + size.width() / 2;
    const qreal bottom = kIn + size.height(); // where the shape ends; its shadow shows from here on
    const qreal step = 1.0 / 255;

    // Never darker than the shadow's opacity, and as dark as a blurred edge 1 point down makes it.
    qreal peak = 0;
    for (qreal y = bottom + 0.25; y < bottom + 6; y += 0.5)
        peak = std::max(peak, alpha(x, y));
    QVERIFY2(peak <= opacity + step, qPrintable(QString::number(peak)));
    QVERIFY2(peak >= opacity / 2, qPrintable(QString::number(peak)));
    // Lighter and lighter going down, gone beyond the blur's reach (three times its radius).
    for (qreal y = bottom + 0.25; y + 0.5 < bottom + 1 + 3 * radius; y += 0.5)
        QVERIFY2(alpha(x, y + 0.5) <= alpha(x, y) + step, qPrintable(QString::number(y - bottom)));
    QCOMPARE(alpha(x, bottom + 1 + std::ceil(3 * radius) + 0.25), 0.0);
    QCOMPARE(alpha(kIn + size.width() + std::ceil(3 * radius) + 0.25, kIn + size.height() / 2),
             0.0);
    if (!straight)
        return;
    // A soft edge: a Gaussian of the radius across the moved edge, below it and beside the shape.
    const auto expected = [&](qreal distance) {
        return opacity * 0.5 * std::erfc(distance / (radius * std::sqrt(2.0)));
    };
    for (qreal d : {-0.25, 0.25, 0.75}) {
        const qreal below = alpha(x, bottom + 1 + d);
        const qreal beside = alpha(kIn + size.width() + d, kIn + size.height() / 2);
        QVERIFY2(
            std::abs(below - expected(d)) <= 0.1 * opacity + 1.5 * step,
            qPrintable(QStringLiteral("%1 below: %2, not %3").arg(d).arg(below).arg(expected(d))));
        QVERIFY2(std::abs(beside - expected(d)) <= 0.1 * opacity + 1.5 * step,
                 qPrintable(
                     QStringLiteral("%1 beside: %2, not %3").arg(d).arg(beside).arg(expected(d))));
    }
}

void TestFoundation::plainTooltip() {
    const QString raw = QStringLiteral("<b>zone</b> & <img src=x>");
    const QString tip = Kit::tooltip(raw);
    QVERIFY(Qt::mightBeRichText(tip));
    QTextDocument doc;
    doc.setHtml(tip);
    QCOMPARE(doc.toPlainText(), raw);
}

void TestFoundation::plainMenuText() {
    QCOMPARE(Kit::menuText(QStringLiteral("R&D && Co")), QStringLiteral("R&&D &&&& Co"));
    QCOMPARE(Kit::menuText(QStringLiteral("plain")), QStringLiteral("plain"));
}

void TestFoundation::oneLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString r = QStringLiteral("\ufffd");
    QTest::newRow("plain") << "photos/2024/a.jpg"
                           << "photos/2024/a.jpg";
    QTest::newRow("letters beyond ASCII stay") << "caf\u00e9/\U0001F600.png"
                                               << "caf\u00e9/\U0001F600.png";
    QTest::newRow("line break") << "a\nb"
                                << "a" + r + "b";
    QTest::newRow("carriage return and tab") << "a\r\tb"
                                             << "a" + r + r + "b";
    QTest::newRow("NUL, DEL and C1")
        << QStringLiteral("a") + QChar(0) + QChar(0x7f) + QChar(0x85) << "a" + r + r + r;
    QTest::newRow("right-to-left override") << "invoice\u202egpj.exe"
                                            << "invoice" + r + "gpj.exe";
    QTest::newRow("embeddings, marks and isolates")
        << "\u202a\u202b\u202c\u202d\u200e\u200f\u061c\u2066\u2067\u2068\u2069" << r.repeated(11);
    QTest::newRow("line and paragraph separators") << "a\u2028b\u2029"
                                                   << "a" + r + "b" + r;
    QTest::newRow("joiner in an emoji stays") << "\U0001F469\u200d\U0001F4BB"
                                              << "\U0001F469\u200d\U0001F4BB";
}

void TestFoundation::oneLine() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Kit::oneLine(text), shown);
}

// A line that starts in a right-to-left script keeps its order: "שלום.txt" ends in ".txt" on
// the right, whatever direction the painter was given or started with.
void TestFoundation::drawsLeftToRight() {
    const QString name = QStringLiteral("\u05e9\u05dc\u05d5\u05dd.txt");
    const QFont font = Kit::font(13);
    const auto draw = [&](std::optional<Qt::LayoutDirection> direction, bool kit) {
        QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        if (direction)
            painter.setLayoutDirection(*direction);
        if (kit) {
            Kit::drawText(painter, QPointF(4, 28), font, name);
        } else {
            painter.setFont(font);
            painter.drawText(QPointF(4, 28), name);
        }
        return image;
    };
    // The direction matters to this text at all.
    QVERIFY(draw(Qt::LeftToRight, false) != draw(Qt::RightToLeft, false));
    const QImage leftToRight = draw(Qt::LeftToRight, true);
    QCOMPARE(draw(std::nullopt, true), leftToRight);
    QCOMPARE(draw(Qt::RightToLeft, true), leftToRight);
}

void TestFoundation::dashboardUrl_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("token page") << "profile/api-tokens"
                                << "https://dash.cloudflare.com/profile/api-tokens";
    QTest::newRow("leading slash") << "/profile/api-tokens"
                                   << "https://dash.cloudflare.com/profile/api-tokens";
    QTest::newRow("zone") << "0123abcd/example.co.uk/dns/records"
                          << "https://dash.cloudflare.com/0123abcd/example.co.uk/dns/records";
    QTest::newRow("no account") << "/example.com"
                                << "https://dash.cloudflare.com/example.com";
    QTest::newRow("empty") << ""
                           << "https://dash.cloudflare.com/";
    QTest::newRow("other host") << "//evil.example/x"
                                << "https://dash.cloudflare.com/evil.example/x";
    QTest::newRow("scheme in path") << "https://evil.example/"
                                    << "https://dash.cloudflare.com/https://evil.example/";
    QTest::newRow("user info") << "@evil.example"
                               << "https://dash.cloudflare.com/@evil.example";
    QTest::newRow("query and fragment") << "a?b=1#c"
                                        << "https://dash.cloudflare.com/a%3Fb=1%23c";
}

void TestFoundation::dashboardUrl() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QUrl url = Kit::dashboardUrl(path);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), QStringLiteral("dash.cloudflare.com"));
    QVERIFY(url.userInfo().isEmpty());
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
}

QTEST_MAIN(TestFoundation)
#include "tst_foundation.moc"
