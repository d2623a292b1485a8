// Cards, rows and labels: separators, hover highlights clipped to the card, clicks anywhere in a
// row, minimum heights, row texts, figures that shrink before they are cut, captions and dots.

#include "KitRender.h"

#include "kit/Cards.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"

#include <QBoxLayout>
#include <QtTest>

namespace {

QWidget* block(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void separators_data();
    void separators();
    void separatorsFollowVisibility();
    void cardSurface();
    void hoverNeedsAnAction();
    void hoverKeepsToTheRoundedCorners();
    void clickAnywhereInTheRow();
    void rowMinimumHeight();
    void rowText();
    void statTileShrinksThenCuts();
    void sectionLabel();
    void dotKeepsItsSize();
};

void TestCards::separators_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("one row") << 1;
    QTest::newRow("three rows") << 3;
}

void TestCards::separators() {
    QFETCH(int, rows);
    HLGroup group;
    QList<HLRow*> list;
    for (int i = 0; i < rows; ++i) {
        auto* row = new HLRow(34);
        group.add(row);
        list.append(row);
    }
    const QImage image = kittest::layOutAndRender(&group, QSize(300, rows * 34 + rows - 1));
    QCOMPARE(group.sizeHint().height(), rows * 34 + (rows - 1));
    for (int i = 1; i < rows; ++i) {
        // A hairline right above every row but the first, from edge to edge.
        const int y = list[i]->y() - 1;
        QCOMPARE(list[i - 1]->geometry().bottom() + 1, y);
        for (qreal x : {1.5, 150.0, 298.5})
            KIT_COMPARE_COLOR(kittest::at(image, x, y + 0.5), kittest::over(HL::line));
    }
    KIT_COMPARE_COLOR(kittest::at(image, 150, list[0]->y() + 5), QColor(Qt::white));
}

void TestCards::separatorsFollowVisibility() {
    HLGroup group;
    auto* a = new HLRow(30);
    auto* b = new HLRow(30);
    auto* c = new HLRow(30);
    group.add(a);
    group.add(b);
    group.add(c);
    b->hide();
    kittest::layOut(&group, QSize(200, group.sizeHint().height()));
    QCOMPARE(group.sizeHint().height(), 30 + 1 + 30);
    QCOMPARE(c->y(), a->geometry().bottom() + 1 + 1);
    a->hide();
    QCOMPARE(group.sizeHint().height(), 30); // no separator above the first row shown
    b->show();
    QCOMPARE(group.sizeHint().height(), 30 + 1 + 30);
    group.remove(b);
    QCOMPARE(group.items(), (QList<QWidget*>{a, c}));
    QCOMPARE(group.sizeHint().height(), 30);
}

void TestCards::cardSurface() {
    Screen screen(block(52), nullptr);
    auto* tile = new Tile;
    tile->add(block(40));
    screen.addContent(tile);
    const QImage image = kittest::layOutAndRender(&screen);
    const QRect r(tile->mapTo(&screen, QPoint(0, 0)), tile->size());
    QCOMPARE(r.height(), 11 + 40 + 11);
    KIT_COMPARE_COLOR(kittest::at(image, r.center().x(), r.center().y()), QColor(Qt::white));
    // A 1-point border of black at 0.07 inside the edge.
    KIT_COMPARE_COLOR(kittest::at(image, r.left() + 0.5, r.center().y()), kittest::over(HL::cardBorder));
    KIT_COMPARE_COLOR(kittest::at(image, r.left() + 1.5, r.center().y()), QColor(Qt::white));
    // A faint shadow falls under the card, none beside it.
    const QColor below = kittest::at(image, r.center().x(), r.bottom() + 1.5);
    QVERIFY2(below.red() < 255 && below.red() >= 240, qPrintable(below.name()));
    KIT_COMPARE_COLOR(kittest::at(image, r.left() - 3, r.center().y()), QColor(Qt::white));
}

void TestCards::hoverNeedsAnAction() {
    HLGroup group;
    auto* tappable = new HLRow(44, [] {});
    auto* plain = new HLRow(44);
    group.add(tappable);
    group.add(plain);
    kittest::layOut(&group, QSize(300, 89));
    kittest::enter(tappable);
    kittest::enter(plain);
    QVERIFY(tappable->hovered());
    QVERIFY(plain->hovered());
    QImage image = kittest::render(&group);
    KIT_COMPARE_COLOR(kittest::at(image, 150, 22), HL::paper);
    KIT_COMPARE_COLOR(kittest::at(image, 150, 45 + 22), QColor(Qt::white));
    leave(tappable);
    QVERIFY(!tappable->hovered());
    image = kittest::render(&group);
    KIT_COMPARE_COLOR(kittest::at(image, 150, 22), QColor(Qt::white));
}

void TestCards::hoverKeepsToTheRoundedCorners() {
    QWidget ground;
    auto* group = new HLGroup(&ground);
    auto* row = new HLRow(44, [] {});
    group->add(row);
    group->setGeometry(10, 10, 200, 44);
    ground.resize(220, 64);
    kittest::layOut(&ground, QSize(220, 64));
    kittest::enter(row);
    const QImage image = kittest::render(&ground);
    const QColor ground0 = kittest::at(image, 2, 2);
    KIT_COMPARE_COLOR(kittest::at(image, 10.5, 10.5), ground0);  // outside the rounded corner
    KIT_COMPARE_COLOR(kittest::at(image, 209.5, 53.5), ground0);
    KIT_COMPARE_COLOR(kittest::at(image, 110, 32), HL::paper);
    // The card's border stays drawn over the highlight at the sides.
    KIT_COMPARE_COLOR(kittest::at(image, 10.5, 32), kittest::over(HL::cardBorder));
}

void TestCards::clickAnywhereInTheRow() {
    int runs = 0;
    HLRow row(44, [&runs] { ++runs; });
    row.add(new RowText(QStringLiteral("example.com"), QStringLiteral("Active")));
    auto* tag = new Tag(QStringLiteral("paused"));
    row.add(tag);
    kittest::layOut(&row, QSize(300, 44));
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(tag->x() - 5, 40)); // the gap by the tag
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(2, 2));             // the inset
    QCOMPARE(runs, 2);
    QTest::mouseClick(tag, Qt::LeftButton);                                // a child: the row's too
    QCOMPARE(runs, 3);
    row.setFocus();
    QTest::keyClick(&row, Qt::Key_Space);
    QCOMPARE(runs, 4);
    HLRow inert(44);
    kittest::layOut(&inert, QSize(300, 44));
    QTest::mouseClick(&inert, Qt::LeftButton, {}, QPoint(150, 22));
    QCOMPARE(inert.focusPolicy(), Qt::NoFocus);
}

void TestCards::rowMinimumHeight() {
    HLRow low(44);
    low.add(new RowText(QStringLiteral("title")));
    kittest::layOut(&low);
    QCOMPARE(low.height(), 44);
    HLRow tall(44);
    tall.add(block(60));
    kittest::layOut(&tall);
    QCOMPARE(tall.height(), 6 + 60 + 6);
    QCOMPARE(tall.box()->spacing(), 10);
    QCOMPARE(tall.box()->contentsMargins(), QMargins(12, 6, 12, 6));
}

void TestCards::rowText() {
    RowText single(QStringLiteral("api.example.com"));
    kittest::layOut(&single);
    QVERIFY(single.subtitle()->isHidden());
    QCOMPARE(single.height(), single.title()->sizeHint().height());
    RowText two(QStringLiteral("bucket"), QStringLiteral("a subtitle much too long to stand on one line of a narrow row"), true);
    kittest::layOut(&two, QSize(150, two.sizeHint().height()));
    QCOMPARE(two.height(), two.title()->height() + two.subtitle()->height());
    const Kit::TextLine::Fit fit = two.subtitle()->fit(two.subtitle()->width());
    QVERIFY(fit.text.endsWith(QChar(0x2026)));
    QVERIFY(two.subtitle()->font().family() != two.title()->font().family()); // the mono subtitle
    two.setSubtitle(std::nullopt);
    QVERIFY(two.subtitle()->isHidden());
}

void TestCards::statTileShrinksThenCuts() {
    StatTile tile(QStringLiteral("Requests"), QStringLiteral("1.2M"), std::nullopt, 20);
    QVERIFY(tile.deltaLine()->isHidden());
    Kit::TextLine* value = tile.valueLine();
    const qreal natural = value->naturalWidth(value->font(), value->text());
    QCOMPARE(value->fit(natural + 1).font.pointSizeF(), value->font().pointSizeF());
    // A little short: the value shrinks, text whole.
    Kit::TextLine::Fit fit = value->fit(natural * 0.85);
    QCOMPARE(fit.text, value->text());
    QVERIFY(std::abs(fit.font.pointSizeF() / value->font().pointSizeF() - 0.85) < 0.01);
    // Far too short: shrunk to 0.7, then cut.
    fit = value->fit(natural * 0.5);
    QVERIFY(std::abs(fit.font.pointSizeF() / value->font().pointSizeF() - 0.7) < 1e-9);
    QVERIFY(fit.text.endsWith(QChar(0x2026)));
    tile.setDelta(QStringLiteral("+12%"));
    QVERIFY(!tile.deltaLine()->isHidden());
    kittest::layOut(&tile);
    QCOMPARE(tile.height(), 11 + tile.labelLine()->height() + 2 + tile.valueLine()->height() + 2
                                + tile.deltaLine()->height() + 11);
}

void TestCards::sectionLabel() {
    SectionLabel label(QStringLiteral("Workers · 24h"), QStringLiteral("2 of 3"));
    kittest::layOut(&label, QSize(300, label.sizeHint().height()));
    QCOMPARE(label.left()->text(), QStringLiteral("WORKERS · 24H"));
    QCOMPARE(label.right()->text(), QStringLiteral("2 OF 3"));
    QCOMPARE(label.left()->x(), 2);
    QCOMPARE(label.right()->geometry().right() + 1, 300 - 2);
    QCOMPARE(label.height(), label.left()->height() + 6);
    label.setTexts(QStringLiteral("zones"), std::nullopt);
    QVERIFY(label.right()->isHidden());
    QCOMPARE(label.left()->text(), QStringLiteral("ZONES"));
}

void TestCards::dotKeepsItsSize() {
    QWidget row;
    auto* box = new QHBoxLayout(&row);
    auto* dot = new Dot(HL::emerald);
    box->addWidget(dot);
    const QImage image = kittest::layOutAndRender(&row, QSize(100, 60));
    QCOMPARE(dot->size(), QSize(7, 7));
    KIT_COMPARE_COLOR(kittest::at(image, dot->x() + 3.5, dot->y() + 3.5), HL::emerald);
}

QTEST_MAIN(TestCards)
#include "tst_cards.moc"
