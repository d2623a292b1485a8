// The screen scaffold and its texts: frame, insets, footer bar, scrolling and flat bodies, the
// two-part title, footer notes and the self-ageing "Updated" note.

#include "KitRender.h"

#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Palette.h"
#include "kit/Screen.h"
#include "kit/Titles.h"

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
    void bodyStartsUnderTabs();
    void footerBarAndHairline();
    void tallBodyScrollsWithoutBars();
    void flatBodyStartsAtTheTop();
    void headerMinimumHeight();
    void titleStaysOnOneLine();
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

void TestScaffold::bodyStartsUnderTabs() {
    QWidget* tabs = strip(40);
    Screen screen(strip(52), tabs);
    QWidget* first = block(20);
    screen.addContent(first);
    kittest::layOut(&screen);
    QCOMPARE(tabs->geometry().top(), 52);
    QCOMPARE(first->mapTo(&screen, QPoint(0, 0)).y(), 52 + 40 + 2);
}

void TestScaffold::footerBarAndHairline() {
    Screen screen(strip(52), nullptr);
    auto* button = new HLButton(QStringLiteral("Done"), {}, true, true);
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
        KIT_COMPARE_COLOR(kittest::at(image, x, bar.top() + 0.5), kittest::over(HL::line, HL::paper));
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
    QCOMPARE(screen.body()->geometry().top(), 52);
    QCOMPARE(screen.body()->geometry().bottom() + 1, screen.footer()->geometry().top());
}

void TestScaffold::headerMinimumHeight() {
    SubHeader bare(QStringLiteral("Edit "), QStringLiteral("record"), std::nullopt, false, [] {});
    kittest::layOut(&bare);
    QCOMPARE(bare.height(), 52);
    // A second line makes it taller than the minimum: 12 + title + 1 + line + 10.
    SubHeader two(QStringLiteral("Edit "), QStringLiteral("record"), QStringLiteral("www.example.com"), true, [] {});
    kittest::layOut(&two);
    QCOMPARE(two.height(), 12 + two.title()->height() + 1 + two.trailing()->height() + 10);
    QVERIFY(two.height() > 52);
    QCOMPARE(two.back()->mapTo(&two, QPoint(0, 0)).x(), 12);
}

void TestScaffold::titleStaysOnOneLine() {
    TitleText shortTitle(QStringLiteral("shop"), QStringLiteral(".example.com"));
    TitleText longTitle(QStringLiteral("averyveryverylongzonename"), QStringLiteral(".with-a-long-suffix.example.co.uk"));
    QCOMPARE(longTitle.sizeHint().height(), shortTitle.sizeHint().height());
    QCOMPARE(longTitle.minimumSizeHint().width(), 0);
    // The parts touch: the title is exactly as wide as its two parts.
    const qreal plain = Kit::textWidth(Kit::font(15, QFont::Medium, Kit::Design::standard, -0.3), QStringLiteral("shop"));
    const qreal accent = Kit::textWidth(Kit::font(17, QFont::Normal, Kit::Design::serif, 0, true), QStringLiteral(".example.com"));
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

void TestScaffold::footerNoteIsCutAtItsEnd() {
    FooterNote note(QStringLiteral("A footer note long enough that it has to be cut at its end"), true);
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
