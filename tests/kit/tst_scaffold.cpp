// The screen scaffold and its texts: frame, insets, narrow children centred, a screen's own
// control in the tabs slot, footer bar, scrolling and flat bodies, the two-part title and the
// header heights it makes, footer notes and the self-ageing "Updated" note.

#include "KitRender.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Titles.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

namespace {

// A plain block of a given height standing in for a screen's content.
QWidget* block(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return w;
}

QWidget* strip(int height) {
    return block(height);
}

} // namespace

class TestScaffold : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameAndInsets();
    void narrowChildrenAreCentred_data();
    void narrowChildrenAreCentred();
    void bodyStartsUnderTabs();
    void ownControlInTheTabsSlot();
    void footerBarAndHairline();
    void tallBodyScrollsWithoutBars();
    void flatBodyStartsAtTheTop();
    void tallFlatBodyIsCutNotSqueezed();
    void headerMinimumHeight();
    void titleStaysOnOneLine();
    void titleLineIsAsTallAsThePlainFace_data();
    void titleLineIsAsTallAsThePlainFace();
    void titleKeepsTheAccentWhole();
    void footerNoteIsCutAtItsEnd();
    void updatedTextAges_data();
    void updatedTextAges();
    void updatedTextMovesOnWhileShown();
};

void TestScaffold::frameAndInsets() {
    auto* header = strip(52);
    Screen screen(header, nullptr);
    QWidget* first = block(40);
    QWidget* second = block(30);
    screen.addContent(first);
    screen.addContent(second);
    screen.addFooter(new FooterNote(QStringLiteral("note"), false));
    kittest::layOut(&screen);
    QCOMPARE(screen.size(), QSize(380, 604));
    QCOMPARE(header->geometry(), QRect(0, 0, 380, 52));
    // The body's children: 14 points from the sides, 2 from the top, 12 apart.
    const QPoint at = first->mapTo(&screen, QPoint(0, 0));
    QCOMPARE(at, QPoint(14, 52 + 2));
    QCOMPARE(first->width(), 380 - 28);
    QCOMPARE(second->mapTo(&screen, QPoint(0, 0)), QPoint(14, 52 + 2 + 40 + 12));
    QCOMPARE(second->width(), 380 - 28);
}

void TestScaffold::narrowChildrenAreCentred_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fills");
    QTest::newRow("fixed-width button") << "button" << false;
    QTest::newRow("tag") << "tag" << false;
    QTest::newRow("short text") << "text" << false;
    QTest::newRow("small segmented control") << "small seg" << false;
    QTest::newRow("group") << "group" << true;
    QTest::newRow("text taking the width") << "wide text" << true;
    QTest::newRow("row with a stretch") << "row" << true;
    QTest::newRow("row that gains a stretch later") << "late row" << true;
}

void TestScaffold::narrowChildrenAreCentred() {
    QFETCH(QString, kind);
    QFETCH(bool, fills);
    Screen screen(strip(52), nullptr);
    QWidget* child = nullptr;
    QHBoxLayout* late = nullptr;
    if (kind == QLatin1String("button"))
        child = new HLButton(QStringLiteral("Purge everything"), {.primary = true});
    else if (kind == QLatin1String("tag"))
        child = new Tag(QStringLiteral("Read"));
    else if (kind == QLatin1String("text") || kind == QLatin1String("wide text")) {
        auto* text =
            new Kit::TextLine(QStringLiteral("Loading records…"), Kit::font(12), HL::muted);
        text->setExpanding(kind == QLatin1String("wide text"));
        child = text;
    } else if (kind == QLatin1String("small seg"))
        child = new Seg({QStringLiteral("24h"), QStringLiteral("7d")}, 0, true, [](int) {});
    else if (kind == QLatin1String("group")) {
        auto* group = new HLGroup;
        group->add(new HLRow(44));
        child = group;
    } else {
        child = new QWidget;
        auto* box = new QHBoxLayout(child);
        box->addWidget(new Tag(QStringLiteral("A")));
        if (kind == QLatin1String("row"))
            box->addStretch(1);
        else
            late = box;
    }
    screen.addContent(block(20));
    screen.addContent(child);
    kittest::layOut(&screen);
    if (late) {
        late->addStretch(1);
        kittest::layOut(&screen);
    }
    const QRect r(child->mapTo(&screen, QPoint(0, 0)), child->size());
    if (fills) {
        QCOMPARE(r.left(), 14);
        QCOMPARE(r.width(), 380 - 28);
    } else {
        QCOMPARE(r.width(), child->sizeHint().width());
        QVERIFY2(std::abs((r.left() - 14) - (380 - 14 - r.right() - 1)) <= 1,
                 qPrintable(QString::number(r.left())));
    }
    QCOMPARE(r.top(), 52 + 2 + 20 + 12); // still stacked 12 points apart
}

void TestScaffold::bodyStartsUnderTabs() {
    QWidget* tabs = strip(40);
    Screen screen(strip(52), tabs);
    QWidget* first = block(20);
    screen.addContent(first);
    kittest::layOut(&screen);
    QCOMPARE(tabs->geometry().top(), 52);
    QCOMPARE(first->mapTo(&screen, QPoint(0, 0)).y(), 52 + 40 + 2);
}

void TestScaffold::ownControlInTheTabsSlot() {
    QList<int> picked;
    auto* seg = new Seg({QStringLiteral("Everything"), QStringLiteral("URLs"),
                         QStringLiteral("Hostnames"), QStringLiteral("Tags")},
                        0, false, [&picked](int i) { picked.append(i); });
    QWidget* slot = Kit::tabsSlot(seg);
    Screen screen(strip(52), slot);
    QWidget* first = block(20);
    screen.addContent(first);
    kittest::layOut(&screen);
    // As the tab strips: 14 points from the sides, 10 above the body.
    QCOMPARE(seg->mapTo(&screen, QPoint(0, 0)), QPoint(14, 52));
    QCOMPARE(seg->width(), 380 - 28);
    QCOMPARE(slot->height(), seg->height() + 10);
    QCOMPARE(first->mapTo(&screen, QPoint(0, 0)).y(), 52 + seg->height() + 10 + 2);
    QTest::mouseClick(seg->segments()[2], Qt::LeftButton);
    QCOMPARE(picked, QList<int>{2});
}

void TestScaffold::footerBarAndHairline() {
    Screen screen(strip(52), nullptr);
    auto* button = new HLButton(QStringLiteral("Done"), {.primary = true, .small = true});
    auto* note = new FooterNote(QStringLiteral("Egress is free on R2"), false);
    screen.addFooter(note);
    screen.addFooter(button);
    const QImage image = kittest::layOutAndRender(&screen);
    const QRect bar = screen.footer()->geometry();
    // The bar sits at the bottom, 10 points above and below its tallest item (a small button).
    QCOMPARE(bar.bottom(), 603);
    QCOMPARE(bar.width(), 380);
    QCOMPARE(bar.height(), 10 + 24 + 10);
    // The note takes the width and pushes the button to the trailing side, 14 points in.
    QCOMPARE(note->mapTo(&screen, QPoint(0, 0)).x(), 14);
    QCOMPARE(button->mapTo(&screen, QPoint(button->width(), 0)).x(), 380 - 14);
    QCOMPARE(button->x() - note->geometry().right() - 1, 8);
    // The hairline is one point of black at 0.07 over the paper bar, across the whole width.
    for (qreal x : {0.5, 190.0, 379.5})
        KIT_COMPARE_COLOR(kittest::at(image, x, bar.top() + 0.5),
                          kittest::over(HL::line, HL::paper));
    KIT_COMPARE_COLOR(kittest::at(image, 5, bar.top() + 1.5), HL::paper);
    KIT_COMPARE_COLOR(kittest::at(image, 5, bar.bottom() - 1), HL::paper);
    // Above the bar the scaffold is white.
    KIT_COMPARE_COLOR(kittest::at(image, 5, bar.top() - 1), QColor(Qt::white));
}

void TestScaffold::tallBodyScrollsWithoutBars() {
    Screen screen(strip(52), nullptr);
    for (int i = 0; i < 8; ++i)
        screen.addContent(block(100));
    kittest::layOut(&screen);
    QScrollArea* scroll = screen.scrollArea();
    QVERIFY(scroll);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    // The scroll view takes the height between the header and the footer bar.
    QCOMPARE(scroll->geometry().top(), 52);
    QCOMPARE(scroll->geometry().bottom() + 1, screen.footer()->geometry().top());
}

void TestScaffold::flatBodyStartsAtTheTop() {
    Kit::_flat = true;
    Screen screen(strip(52), nullptr);
    Kit::_flat = false; // the flag is read when the scaffold is built
    QWidget* first = block(40);
    screen.addContent(first);
    kittest::layOut(&screen);
    QVERIFY(!screen.scrollArea());
    QCOMPARE(first->mapTo(&screen, QPoint(0, 0)), QPoint(14, 54));
    const QRect body(screen.body()->mapTo(&screen, QPoint(0, 0)), screen.body()->size());
    QCOMPARE(body.top(), 52);
    QCOMPARE(body.bottom() + 1, screen.footer()->geometry().top());
}

void TestScaffold::tallFlatBodyIsCutNotSqueezed() {
    Kit::_flat = true;
    Screen screen(strip(52), nullptr);
    Kit::_flat = false;
    QList<QWidget*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.append(block(100));
        screen.addContent(blocks.last());
    }
    kittest::layOut(&screen);
    QVERIFY(!screen.scrollArea());
    // Each child keeps its height, 12 points below the one before, from the top; what does not
    // fit lies under the footer bar's top, cut off with the body.
    for (int i = 0; i < blocks.size(); ++i) {
        QCOMPARE(blocks[i]->height(), 100);
        QCOMPARE(blocks[i]->mapTo(&screen, QPoint(0, 0)).y(), 54 + i * 112);
    }
    QCOMPARE(screen.body()->geometry().bottom() + 1, screen.footer()->geometry().top());

    // A child shown later pushes the rest down.
    auto* late = block(30);
    late->hide();
    screen.addContent(late);
    late->show();
    kittest::layOut(&screen);
    QCOMPARE(late->mapTo(&screen, QPoint(0, 0)).y(), 54 + 8 * 112);
}

void TestScaffold::headerMinimumHeight() {
    SubHeader bare(QStringLiteral("Edit "), QStringLiteral("record"), std::nullopt, false, [] {});
    kittest::layOut(&bare);
    QCOMPARE(bare.height(), 52);
    // A second line makes it taller than the minimum: 12 + title + 1 + line + 10.
    SubHeader two(QStringLiteral("Edit "), QStringLiteral("record"),
                  QStringLiteral("www.example.com"), true, [] {});
    kittest::layOut(&two);
    QCOMPARE(two.height(), 12 + two.title()->height() + 1 + two.trailing()->height() + 10);
    QVERIFY(two.height() > 52);
    QCOMPARE(two.back()->mapTo(&two, QPoint(0, 0)).x(), 12);
}

void TestScaffold::titleStaysOnOneLine() {
    TitleText shortTitle(QStringLiteral("shop"), QStringLiteral(".example.com"));
    TitleText longTitle(QStringLiteral("averyveryverylongzonename"),
                        QStringLiteral(".with-a-long-suffix.example.co.uk"));
    QCOMPARE(longTitle.sizeHint().height(), shortTitle.sizeHint().height());
    QCOMPARE(longTitle.minimumSizeHint().width(), 0);
    // The parts touch: the title is exactly as wide as its two parts.
    const qreal plain = Kit::textWidth(Kit::font(15, QFont::Medium, Kit::Design::standard, -0.3),
                                       QStringLiteral("shop"));
    const qreal accent = Kit::textWidth(Kit::font(17, QFont::Normal, Kit::Design::serif, 0, true),
                                        QStringLiteral(".example.com"));
    QCOMPARE(shortTitle.sizeHint().width(), int(std::ceil(plain + accent)));
    // Laid out narrow, the title keeps its one line and draws nothing past its width.
    auto* box = new QWidget;
    longTitle.setParent(box);
    box->resize(120, 30);
    longTitle.setGeometry(0, 0, 100, longTitle.sizeHint().height());
    const QImage image = kittest::layOutAndRender(box, QSize(120, 30));
    for (int y = 0; y < 30; ++y)
        KIT_COMPARE_COLOR(kittest::at(image, 105, y), kittest::at(image, 118, y));
    bool inked = false;
    for (int x = 90; x < 100 && !inked; ++x)
        for (int y = 0; y < 30 && !inked; ++y)
            inked = !kittest::near(kittest::at(image, x, y), kittest::at(image, 118, y));
    QVERIFY(inked); // the cut title's "…" reaches the end of its width
}

void TestScaffold::titleLineIsAsTallAsThePlainFace_data() {
    QTest::addColumn<QString>("header");
    QTest::newRow("top") << "top";
    QTest::newRow("domain") << "domain";
    QTest::newRow("sub") << "sub";
    QTest::newRow("sub, two lines") << "sub2";
}

void TestScaffold::titleLineIsAsTallAsThePlainFace() {
    QFETCH(QString, header);
    // The title line is a line of the plain 15-point face, however tall the serif's line is.
    const QFont plain = Kit::font(15, QFont::Medium, Kit::Design::standard, -0.3);
    const QFont accent = Kit::font(17, QFont::Normal, Kit::Design::serif, 0, true);
    const int line = int(std::ceil(Kit::lineMetrics(plain).height()));
    QVERIFY(Kit::lineMetrics(accent).height() > line); // else this test shows nothing
    for (const QString& part : {QString(), QStringLiteral(".example.org"), QStringLiteral("gjpqy")})
        QCOMPARE(TitleText(QStringLiteral("shop"), part).sizeHint().height(), line);

    kittest::StoreFixture fixture;
    Zone zone;
    zone.id = QStringLiteral("z1");
    zone.name = QStringLiteral("shop.example.org");
    zone.status = QStringLiteral("active");
    std::unique_ptr<Kit::HeaderBar> bar;
    QWidget* second = nullptr; // the line under the title
    if (header == QLatin1String("top")) {
        auto* top =
            new TopHeader(fixture.store.get(), QStringLiteral("Your "), QStringLiteral("domains"));
        second = top->menuLabel();
        bar.reset(top);
    } else if (header == QLatin1String("domain")) {
        auto* domain = new DomainHeader(fixture.store.get(), zone);
        second = domain->status();
        bar.reset(domain);
    } else {
        auto* sub = new SubHeader(QStringLiteral("Edit "), QStringLiteral("record"),
                                  header == QLatin1String("sub2")
                                      ? std::optional(QStringLiteral("www.example.org"))
                                      : std::nullopt,
                                  true, [] {});
        if (header == QLatin1String("sub2"))
            second = sub->trailing();
        bar.reset(sub);
    }
    kittest::layOut(bar.get(), QSize(380, bar->sizeHint().height()));
    const int content = line + (second ? 1 + second->height() : 0);
    QCOMPARE(bar->height(), std::max(52, 12 + content + 10));
    QVERIFY(bar->height() <= 58);
    auto* title = bar->findChild<TitleText*>();
    QVERIFY(title);
    QCOMPARE(title->height(), line);
}

// The inked rows of a widget drawn at a height: first and last.
static std::pair<int, int> inkRows(QWidget* widget, int height) {
    widget->resize(widget->sizeHint().width(), height);
    const QImage image = kittest::render(widget);
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() < 250) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return {first, last};
}

void TestScaffold::titleKeepsTheAccentWhole() {
    // Drawn in its own line, the title shows as much ink as with room to spare: the serif's
    // descenders and the plain part's ascenders are not cut off.
    TitleText title(QStringLiteral("Held"), QStringLiteral(".gjpqy"));
    const int line = title.sizeHint().height();
    const auto [top, bottom] = inkRows(&title, line);
    const auto [spareTop, spareBottom] = inkRows(&title, line + 20);
    QVERIFY(top > 0);
    QCOMPARE(bottom - top, spareBottom - spareTop);
}

void TestScaffold::footerNoteIsCutAtItsEnd() {
    FooterNote note(QStringLiteral("A footer note long enough that it has to be cut at its end"),
                    true);
    QCOMPARE(note.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    const Kit::TextLine::Fit fit = note.fit(120);
    QVERIFY(fit.text.endsWith(QChar(0x2026)));
    QVERIFY(fit.text.startsWith(QStringLiteral("A footer")));
    QVERIFY(note.naturalWidth(fit.font, fit.text) <= 120);
    QCOMPARE(note.fit(2000).text, note.text());
    QCOMPARE(note.minimumSizeHint().height(), note.sizeHint().height());
}

void TestScaffold::updatedTextAges_data() {
    QTest::addColumn<int>("age"); // seconds; negative: no date
    QTest::addColumn<QString>("text");
    QTest::newRow("never") << -1 << "Updated never";
    QTest::newRow("3 s") << 3 << "Updated just now";
    QTest::newRow("59 s") << 59 << "Updated 59s ago";
    QTest::newRow("60 s") << 60 << "Updated 1m ago";
    QTest::newRow("3600 s") << 3600 << "Updated 1h ago";
    QTest::newRow("86400 s") << 86400 << "Updated 1d ago";
}

void TestScaffold::updatedTextAges() {
    QFETCH(int, age);
    QFETCH(QString, text);
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    const std::optional<QDateTime> date = age < 0 ? std::nullopt : std::optional(now.addSecs(-age));
    UpdatedText updated(date, [now] { return now; });
    QCOMPARE(updated.text(), text);
}

void TestScaffold::updatedTextMovesOnWhileShown() {
    QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    const QDateTime refreshed = now;
    UpdatedText updated(refreshed, [&now] { return now; });
    QCOMPARE(updated.text(), QStringLiteral("Updated just now"));
    auto* timer = updated.findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    kittest::layOut(&updated);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    now = now.addSecs(75);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); // as when the second is up
    QCOMPARE(updated.text(), QStringLiteral("Updated 1m ago"));
    updated.hide();
    QVERIFY(!timer->isActive());
    updated.setDate(std::nullopt);
    QCOMPARE(updated.text(), QStringLiteral("Updated never"));
}

QTEST_MAIN(TestScaffold)
#include "tst_scaffold.moc"
