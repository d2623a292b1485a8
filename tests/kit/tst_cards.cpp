// Cards, rows and labels: separators, items put in and swapped at a position, hover highlights
// clipped to the card, clicks anywhere in a row, rows as screen readers see them, minimum
// heights, row texts, figures that shrink before they are cut, rows of tiles, captions and dots.

#include "KitRender.h"

#include "kit/Cards.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QPointer>
#include <QtTest>

namespace {

// The widget has no parent, so the caller must hand it to a container that adopts it. Only the
// height is fixed and the width follows the layout, which lets a test predict a height such as 6 +
// 60 + 6 for a row.
QWidget* block(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

// Counterpart of kittest::enter(). sendEvent() delivers at once, so the hover state can be checked
// on the very next line, and it does not take ownership, so an event on the stack will do.
void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot with the same name plus `_data`
// fills the table whose rows that test then goes through one by one. Every test builds its own
// widgets, so no state passes between them and their order does not matter.
class TestCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void separators_data();
    void separators();
    void separatorsFollowVisibility();
    void insertAndReplace_data();
    void insertAndReplace();
    void cardSurface();
    void hoverNeedsAnAction();
    void hoverKeepsToTheRoundedCorners();
    void clickAnywhereInTheRow();
    void rowAccessibility_data();
    void rowAccessibility();
    void rowMinimumHeight();
    void rowText();
    void statTileShrinksThenCuts();
    void statTileShrinksBeforeItCuts_data();
    void statTileShrinksBeforeItCuts();
    void tileRow_data();
    void tileRow();
    void sectionLabel();
    void dotKeepsItsSize();
};

// With one row the loop over the separators has no pass at all: the group must then be exactly one
// row high, without a line.
void TestCards::separators_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("one row") << 1;
    QTest::newRow("three rows") << 3;
}

// Works out where the lines must lie from the rows' own geometry. Three rows of 34 give 3 * 34 + 2
// = 104 points: the rows start at 0, 35 and 70, and the lines fill points 34 and 69.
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
        // QRect::bottom() is the last line inside the rectangle (top + height - 1), so one more is
        // the first line below it: 33 + 1 = 34 for the first row.
        QCOMPARE(list[i - 1]->geometry().bottom() + 1, y);
        // The outer samples lie 1.5 points in from either side, just past the card's own 1-point
        // border. y + 0.5 reads the lower of the two pixel rows of that point: for y = 34, pixel
        // row 69.
        for (qreal x : {1.5, 150.0, 298.5})
            KIT_COMPARE_COLOR(kittest::at(image, x, y + 0.5), kittest::over(HL::line));
    }
    KIT_COMPARE_COLOR(kittest::at(image, 150, list[0]->y() + 5), QColor(Qt::white));
}

// The size hint is read right after each hide() and show(), with no events handled in between, so
// the group has to follow a change of visibility at once and not only at its next layout.
void TestCards::separatorsFollowVisibility() {
    HLGroup group;
    auto* a = new HLRow(30);
    auto* b = new HLRow(30);
    auto* c = new HLRow(30);
    group.add(a);
    group.add(b);
    group.add(c);
    // An explicit hide() lasts: showing the group later does not bring this row back.
    b->hide();
    kittest::layOut(&group, QSize(200, group.sizeHint().height()));
    QCOMPARE(group.sizeHint().height(), 30 + 1 + 30);
    // `a` ends at 29, the line takes 30 and `c` starts at 31: the hidden row leaves neither its
    // height nor a second line behind.
    QCOMPARE(c->y(), a->geometry().bottom() + 1 + 1);
    a->hide();
    QCOMPARE(group.sizeHint().height(), 30); // no separator above the first row shown
    b->show();
    QCOMPARE(group.sizeHint().height(), 30 + 1 + 30);
    // The hidden `a` stays listed in items() but takes no room, so with `b` taken out `c` alone
    // makes up the 30 points.
    group.remove(b);
    QCOMPARE(group.items(), (QList<QWidget*>{a, c}));
    QCOMPARE(group.sizeHint().height(), 30);
}

void TestCards::insertAndReplace_data() {
    QTest::addColumn<QString>("change"); // "insert" or "replace"
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("order"); // the items afterwards, by name
    QTest::newRow("insert first") << "insert" << 0 << "n a b c";
    QTest::newRow("insert between") << "insert" << 2 << "a b n c";
    QTest::newRow("insert last") << "insert" << 3 << "a b c n";
    // A position beyond the end counts as the end: 9 with three items gives the same order as 3.
    QTest::newRow("insert past the end") << "insert" << 9 << "a b c n";
    QTest::newRow("replace first") << "replace" << 0 << "n b c";
    QTest::newRow("replace middle") << "replace" << 1 << "a n c";
    QTest::newRow("replace last") << "replace" << 2 << "a b n";
}

void TestCards::insertAndReplace() {
    QFETCH(QString, change);
    QFETCH(int, position);
    QFETCH(QString, order);
    HLGroup group;
    // A QPointer turns null once its widget is destroyed, so the count at the end tells an item
    // that was deleted from one that was merely taken out of the group.
    QList<QPointer<QWidget>> old;
    for (const char* name : {"a", "b", "c"}) {
        auto* row = new HLRow(30);
        row->setObjectName(QLatin1String(name));
        group.add(row);
        old.append(row);
    }
    auto* added = new HLRow(30);
    added->setObjectName(QStringLiteral("n"));
    if (change == QLatin1String("insert"))
        group.insert(position, added);
    else
        group.replace(position, added);
    // No event loop runs here, so an item handed to deleteLater() would still exist when the old
    // items are counted. This delivers such pending deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList names = order.split(QLatin1Char(' '));
    kittest::layOut(&group, QSize(200, group.sizeHint().height()));
    // In that order on screen too, a hairline between each two and none above the first.
    QStringList shown;
    for (QWidget* item : group.items())
        shown.append(item->objectName());
    QCOMPARE(shown, names);
    // After an insertion 4 * 30 + 3 = 123 points, after a replacement 3 * 30 + 2 = 92.
    QCOMPARE(group.sizeHint().height(), int(names.size()) * 30 + int(names.size()) - 1);
    QCOMPARE(group.items().first()->y(), 0);
    for (qsizetype i = 1; i < names.size(); ++i)
        QCOMPARE(group.items()[i]->y(), group.items()[i - 1]->geometry().bottom() + 2);
    // The index is compared with the place the item really got, not the one asked for: inserted at
    // 9, it is found at 3.
    QCOMPARE(group.indexOf(added), int(names.indexOf(QStringLiteral("n"))));
    // A replaced item is gone; the others stay.
    int gone = 0;
    for (const QPointer<QWidget>& w : old)
        gone += w.isNull();
    QCOMPARE(gone, change == QLatin1String("replace") ? 1 : 0);
    // Null is answered like a widget that is not in the group.
    QCOMPARE(group.indexOf(nullptr), -1);
}

void TestCards::cardSurface() {
    Screen screen(block(52), nullptr);
    auto* tile = new Tile;
    tile->add(block(40));
    screen.addContent(tile);
    const QImage image = kittest::layOutAndRender(&screen);
    // The tile's rectangle in the screen's coordinates. The samples below are taken relative to
    // it, so they hold wherever the screen puts its content.
    const QRect r(tile->mapTo(&screen, QPoint(0, 0)), tile->size());
    QCOMPARE(r.height(), 11 + 40 + 11);
    KIT_COMPARE_COLOR(kittest::at(image, r.center().x(), r.center().y()), QColor(Qt::white));
    // A 1-point border of black at 0.07 inside the edge.
    KIT_COMPARE_COLOR(kittest::at(image, r.left() + 0.5, r.center().y()),
                      kittest::over(HL::cardBorder));
    KIT_COMPARE_COLOR(kittest::at(image, r.left() + 1.5, r.center().y()), QColor(Qt::white));
    // A faint shadow falls under the card, none beside it.
    const QColor below = kittest::at(image, r.center().x(), r.bottom() + 1.5);
    // Black at 0.04 over white comes to 255 * 0.96, about 245. The range leaves some room around
    // that but shuts out plain white.
    QVERIFY2(below.red() < 255 && below.red() >= 240, qPrintable(below.name()));
    KIT_COMPARE_COLOR(kittest::at(image, r.left() - 3, r.center().y()), QColor(Qt::white));
    // Right under the card the shadow is at most black at 0.04, then it fades over a few points.
    const auto alpha = [&](qreal y) { return 1 - kittest::at(image, r.center().x(), y).redF(); };
    // Black of opacity a over white leaves a red of 1 - a, which `alpha` turns back into a.
    // r.bottom() is the tile's last point, so adding 1 gives its lower edge and 1.25 falls in the
    // first pixel row beneath it.
    const qreal under = alpha(r.bottom() + 1.25);
    // The extra 1/255 allows for channels rounded to 8 bits: a red of 245 reads as 0.039 and 244
    // as 0.043, and both pass.
    QVERIFY2(under > 0.02 && under <= 0.04 + 1.0 / 255, qPrintable(QString::number(under)));
    QVERIFY(alpha(r.bottom() + 2.25) > 0);
    QVERIFY(alpha(r.bottom() + 2.25) < under);
    // A little over four points below the edge the shadow must have ended completely, not just
    // become faint.
    QCOMPARE(alpha(r.bottom() + 5.25), 0.0f);
}

// Both rows keep track of the pointer, but only the one with an action paints a highlight, so
// hovered() alone does not tell what is drawn.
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
    // The second row starts at 44 + 1 = 45, so 45 + 22 is its middle.
    KIT_COMPARE_COLOR(kittest::at(image, 150, 45 + 22), QColor(Qt::white));
    leave(tappable);
    QVERIFY(!tappable->hovered());
    // The earlier image is a snapshot; the state after the pointer left needs a new one.
    image = kittest::render(&group);
    KIT_COMPARE_COLOR(kittest::at(image, 150, 22), QColor(Qt::white));
}

void TestCards::hoverKeepsToTheRoundedCorners() {
    QWidget ground;
    auto* group = new HLGroup(&ground);
    auto* row = new HLRow(44, [] {});
    group->add(row);
    // `ground` has no layout, so the group keeps this geometry and covers 10 to 210 across and 10
    // to 54 down. The samples at (10.5, 10.5) and (209.5, 53.5) are thus the outermost points of
    // two opposite corners.
    group->setGeometry(10, 10, 200, 44);
    ground.resize(220, 64);
    // The size has to be given: a plain widget without a layout has no valid size hint to fall
    // back on.
    kittest::layOut(&ground, QSize(220, 64));
    kittest::enter(row);
    const QImage image = kittest::render(&ground);
    const QColor ground0 = kittest::at(image, 2, 2);
    KIT_COMPARE_COLOR(kittest::at(image, 10.5, 10.5), ground0); // outside the rounded corner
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
    // Items stand 10 points apart, so 5 points left of the tag is the middle of the gap, and y =
    // 40 lies in the 6-point margin at the bottom.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(tag->x() - 5, 40)); // the gap by the tag
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(2, 2));             // the inset
    QCOMPARE(runs, 2);
    QTest::mouseClick(tag, Qt::LeftButton); // a child: the row's too
    QCOMPARE(runs, 3);
    row.setFocus();
    // The key event is sent straight to the row, so this does not depend on its window being the
    // active one.
    QTest::keyClick(&row, Qt::Key_Space);
    QCOMPARE(runs, 4);
    HLRow inert(44);
    kittest::layOut(&inert, QSize(300, 44));
    // Without a callback there is nothing to run: the click must pass quietly, and the focus
    // policy keeps Tab from stopping at a row that does nothing.
    QTest::mouseClick(&inert, Qt::LeftButton, {}, QPoint(150, 22));
    QCOMPARE(inert.focusPolicy(), Qt::NoFocus);
}

void TestCards::rowAccessibility_data() {
    QTest::addColumn<bool>("action");
    QTest::addColumn<QString>("accessibleName"); // set on the row; empty: none
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("clickable") << true << QString() << int(QAccessible::Button) << "example.com";
    QTest::newRow("clickable, named")
        << true << "Open assets" << int(QAccessible::Button) << "Open assets";
    QTest::newRow("plain") << false << QString() << int(QAccessible::Client) << "example.com";
}

void TestCards::rowAccessibility() {
    QFETCH(bool, action);
    QFETCH(QString, accessibleName);
    QFETCH(int, role);
    QFETCH(QString, name);
    int runs = 0;
    HLRow row(44, action ? std::function<void()>([&runs] { ++runs; }) : std::function<void()>());
    // The dot comes first and carries no text, so the name has to come from the first RowText. The
    // second one shows that later texts change neither name nor description.
    row.add(new Dot(HL::emerald));
    row.add(new RowText(QStringLiteral("example.com"), QStringLiteral("Active · Free plan")));
    row.add(new RowText(QStringLiteral("second text")));
    if (!accessibleName.isEmpty())
        row.setAccessibleName(accessibleName);
    // Qt owns and caches the interface, so the test must not delete it.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&row);
    QVERIFY(a11y);
    QCOMPARE(int(a11y->role()), role);
    QCOMPARE(a11y->text(QAccessible::Name), name);
    QCOMPARE(a11y->text(QAccessible::Description), QStringLiteral("Active · Free plan"));
    QAccessibleActionInterface* actions = a11y->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), action);
    // For the plain row the press action is not listed; asking for it all the same must have no
    // effect.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(runs, action ? 1 : 0);
}

void TestCards::rowMinimumHeight() {
    // The 44 points win while the content plus 6 above and 6 below stays lower. The 60-point block
    // comes to 72 and pushes the row past its minimum.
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
    // isHidden() reports whether the line itself was hidden, whatever state its parents are in. A
    // hidden subtitle adds nothing to the height either.
    QVERIFY(single.subtitle()->isHidden());
    QCOMPARE(single.height(), single.title()->sizeHint().height());
    RowText two(QStringLiteral("bucket"),
                QStringLiteral("a subtitle much too long to stand on one line of a narrow row"),
                {.monoSubtitle = true});
    kittest::layOut(&two, QSize(150, two.sizeHint().height()));
    QCOMPARE(two.height(), two.title()->height() + two.subtitle()->height());
    // fit() answers what would be drawn at a given width: the text, cut if need be, and the font
    // to draw it in. U+2026 at the end is the ellipsis of a cut text.
    const Kit::TextLine::Fit fit = two.subtitle()->fit(two.subtitle()->width());
    QVERIFY(fit.text.endsWith(QChar(0x2026)));
    QVERIFY(two.subtitle()->font().family() != two.title()->font().family()); // the mono subtitle
    two.setSubtitle(std::nullopt);
    QVERIFY(two.subtitle()->isHidden());
}

// Asks fit() directly with made-up widths, so no layout is needed before the height check. The
// value keeps its full size while it fits, then shrinks to no less than 0.7, and is cut only after
// that: a 20-point font would go to about 17 points at 0.85 of the natural width and stop at 14 at
// 0.5.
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
    // Padding of 11 above and below, with 2 between the lines: 26 points on top of the three line
    // heights.
    QCOMPARE(tile.height(), 11 + tile.labelLine()->height() + 2 + tile.valueLine()->height() + 2 +
                                tile.deltaLine()->height() + 11);
}

// Three sizes times five shares make fifteen cases. All shares lie above 0.7, so the value must
// come out whole in each of them.
void TestCards::statTileShrinksBeforeItCuts_data() {
    QTest::addColumn<qreal>("size");
    QTest::addColumn<qreal>("share"); // of the value's natural width offered to it
    // Widths where shrinking in proportion alone still leaves the value a hair too wide.
    for (qreal size : {17.0, 20.0, 21.0})
        for (qreal share : {0.97, 0.9, 0.83, 0.78, 0.72})
            QTest::addRow("%g pt, %g", size, share) << size << share;
}

void TestCards::statTileShrinksBeforeItCuts() {
    QFETCH(qreal, size);
    QFETCH(qreal, share);
    StatTile tile(QStringLiteral("Bandwidth"), QStringLiteral("123,456,789,012"), std::nullopt,
                  size);
    Kit::TextLine* value = tile.valueLine();
    const qreal natural = value->naturalWidth(value->font(), value->text());
    const qreal width = natural * share;
    const Kit::TextLine::Fit fit = value->fit(width);
    QCOMPARE(fit.text, value->text()); // whole: it fits at 0.7 of its size
    // Measures the text again in the font that was chosen. Text width does not follow the font
    // size exactly, so the scale may end up below the share offered, but not above it.
    QVERIFY(value->naturalWidth(fit.font, fit.text) <= width + 0.01);
    const qreal scale = fit.font.pointSizeF() / value->font().pointSizeF();
    QVERIFY2(scale >= 0.7 - 1e-9 && scale <= share + 1e-9, qPrintable(QString::number(scale)));
}

void TestCards::tileRow_data() {
    QTest::addColumn<int>("alignment");
    QTest::newRow("centred") << int(Qt::AlignVCenter);
    QTest::newRow("top") << int(Qt::AlignTop);
}

void TestCards::tileRow() {
    QFETCH(int, alignment);
    TileRow row{Qt::Alignment(alignment)};
    auto* shortTile =
        new StatTile(QStringLiteral("Requests"), QStringLiteral("1.2M"), std::nullopt, 21);
    auto* tallTile = new StatTile(QStringLiteral("Bandwidth · a long label"),
                                  QStringLiteral("123,456,789,012"), QStringLiteral("+12.5%"), 21);
    auto* third = new Tile;
    third->add(block(80));
    row.add(shortTile);
    row.add(tallTile);
    row.add(third);
    // 520 less two gaps of 8 leaves 504, or 168 for each tile; the checks allow a difference of 1
    // point for rounding.
    kittest::layOut(&row, QSize(520, row.sizeHint().height()));
    // Equal shares of the width, 8 points apart, whatever each tile's content would like.
    QCOMPARE(shortTile->x(), 0);
    QCOMPARE(tallTile->x() - shortTile->geometry().right() - 1, 8);
    QCOMPARE(third->geometry().right() + 1, 520);
    QVERIFY(std::abs(shortTile->width() - tallTile->width()) <= 1);
    QVERIFY(std::abs(tallTile->width() - third->width()) <= 1);
    // Each tile keeps the height of its content: its lines stay 2 points apart.
    QCOMPARE(row.height(), 11 + 80 + 11);
    QCOMPARE(shortTile->height(), shortTile->sizeHint().height());
    QCOMPARE(tallTile->height(), tallTile->sizeHint().height());
    QCOMPARE(shortTile->valueLine()->y() - shortTile->labelLine()->geometry().bottom() - 1, 2);
    // Centred, half of the spare height goes above the tile: one 62 high in a row of 102 would
    // start at 20.
    QCOMPARE(shortTile->y(),
             alignment == Qt::AlignTop ? 0 : (row.height() - shortTile->height()) / 2);
    // A value that fits only shrunk is shown whole.
    Kit::TextLine* value = tallTile->valueLine();
    QCOMPARE(value->fit(value->width()).text, value->text());
}

// The label puts its texts in capitals itself, including those set later. Both stand 2 points in
// from the sides, so at a width of 300 the right one ends at 298.
void TestCards::sectionLabel() {
    SectionLabel label(QStringLiteral("Workers · 24h"), QStringLiteral("2 of 3"));
    kittest::layOut(&label, QSize(300, label.sizeHint().height()));
    QCOMPARE(label.left()->text(), QStringLiteral("WORKERS · 24H"));
    QCOMPARE(label.right()->text(), QStringLiteral("2 OF 3"));
    QCOMPARE(label.left()->x(), 2);
    QCOMPARE(label.right()->geometry().right() + 1, 300 - 2);
    QCOMPARE(label.height(), label.left()->height() + 6);
    QCOMPARE(label.left()->font(), SectionLabel::textFont());
    label.setTexts(QStringLiteral("zones"), std::nullopt);
    QVERIFY(label.right()->isHidden());
    QCOMPARE(label.left()->text(), QStringLiteral("ZONES"));
}

// A box layout hands a child without a size limit the room it has, here most of 100 by 60 points.
// The dot must stay at 7 by 7, with its centre at 3.5.
void TestCards::dotKeepsItsSize() {
    QWidget row;
    auto* box = new QHBoxLayout(&row);
    auto* dot = new Dot(HL::emerald);
    box->addWidget(dot);
    const QImage image = kittest::layOutAndRender(&row, QSize(100, 60));
    QCOMPARE(dot->size(), QSize(7, 7));
    KIT_COMPARE_COLOR(kittest::at(image, dot->x() + 3.5, dot->y() + 3.5), HL::emerald);
}

// The generated main() creates the QApplication that widgets need. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestCards)
#include "tst_cards.moc"
