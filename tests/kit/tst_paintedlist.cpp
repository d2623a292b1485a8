// The painted list: its height and row geometry, clicks (press and release on one row), the
// context menu and tooltips of a row, hover, keyboard focus, accessibility per row, where a row
// painter's elements go, stamping a kit element, and that a long list paints only the rows
// in view.

#include "KitRender.h"

#include "kit/PaintedList.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/RowDecor.h"

#include <QAccessible>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using Kit::ListRow;
using Kit::PaintedList;

namespace {

// The prefix goes only into the ids. Rows made with "s" in place of "r" have the same titles and
// subtitles, which lets a test tell a change of identity from a change of text. The last field,
// the painter's data, is left invalid.
std::vector<ListRow> rows(int n, const QString& prefix = QStringLiteral("r")) {
    std::vector<ListRow> list;
    for (int i = 0; i < n; ++i)
        list.push_back(ListRow{prefix + QString::number(i),
                               QStringLiteral("zone%1.example").arg(i),
                               QStringLiteral("Pro \u00b7 %1 requests").arg(i),
                               QString(),
                               {}});
    return list;
}

// Records what the list asks of it; draws a solid leading and trailing box.
class RecordingPainter : public Kit::RowPainter {
public:
    qreal leadingWidth(const ListRow&) const override { return 7; }
    void paintLeading(QPainter& painter, const QRectF& box, const ListRow&) const override {
        leading.append(box);
        painter.fillRect(box, HL::emerald);
    }
    // A row with any data gets a box of 40, the others one of 20, so a test can check that the
    // width is asked for row by row.
    qreal trailingWidth(const ListRow& row) const override { return row.data.isValid() ? 40 : 20; }
    void paintTrailing(QPainter& painter, const QRectF& box, const ListRow& row) const override {
        trailing.append(box);
        painted.append(row.id);
        painter.fillRect(box, HL::red);
    }
    // The last 12 points of a row are its padding, and the 20 before them the trailing box. In a
    // row 352 wide, points beyond 320 give the painter's text, and the rest goes to the base
    // class, which answers with the row's own tooltip.
    QString tooltipAt(const ListRow& row, const QRectF& rect, QPointF at) const override {
        // The trailing glyph has a tooltip of its own.
        if (at.x() > rect.right() - 12 - 20)
            return QStringLiteral("Proxied");
        return Kit::RowPainter::tooltipAt(row, rect, at);
    }

    // The paint functions are const, so the records have to be mutable. They grow in the order of
    // painting and are never emptied here: a painter that has already drawn must be cleared before
    // its calls are counted.
    mutable QList<QRectF> leading;
    mutable QList<QRectF> trailing;
    mutable QStringList painted;
};

// The pointer moved over the list (sent directly: the list is never on a screen).
void move(QWidget* widget, QPoint to) {
    // No button is held, and Qt delivers such a move only to a widget with mouse tracking switched
    // on. The hover tests therefore depend on the list having it.
    QMouseEvent event(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The callbacks capture this object's address, so a fixture must not be copied or moved after it
// is built. Each test makes its own, and no clicks or menus carry over.
struct Fixture {
    explicit Fixture(int n, bool clickable = true) {
        // The rows have to be set before the layout at the end, because the height the list asks
        // for follows from their number. A test that sets other rows later lays the list out
        // again.
        list.setRows(rows(n));
        // The list counts as clickable only when it has this callback. Leaving it out is how the
        // tests get a list that just shows its rows.
        if (clickable)
            list.setOnActivate([this](const QString& id) { activated.append(id); });
        list.setOnContextMenu([this](const QString& id, const QPoint& at) {
            menus.append(id);
            menuAt = at;
        });
        kittest::layOut(&list, QSize(352, list.sizeHint().height()));
    }
    // Takes the point from the list's own geometry, so the clicks still land if the row height
    // changes.
    QPoint centre(int row) const { return list.rowRect(row).center(); }

    PaintedList list;
    QStringList activated;
    QStringList menus;
    QPoint menuAt;
};

} // namespace

class TestPaintedList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometry_data();
    void geometry();
    void clicks();
    void notClickable();
    void inertRows();
    void contextMenu();
    void tooltips();
    void hover();
    void rowsFollowTheirIds();
    void keyboard();
    void focusRingOnlyFromTheKeyboard();
    void accessibility();
    void painterBoxes();
    void stampsAKitElement();
    void decorations();
    void longListPaintsTheVisibleRows();
    void picture();
};

// A row is 44 high and a hairline of 1 lies between two rows, none before the first or after the
// last. Three rows give 3 * 44 + 2 = 134, and an empty list takes no space at all.
void TestPaintedList::geometry_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 44;
    QTest::newRow("three: rows and two hairlines") << 3 << 3 * 44 + 2;
}

void TestPaintedList::geometry() {
    QFETCH(int, rows);
    QFETCH(int, height);
    Fixture f(rows);
    QCOMPARE(f.list.sizeHint().height(), height);
    QCOMPARE(f.list.height(), height);
    QCOMPARE(f.list.rowCount(), rows);
    // The remaining checks name rows 1 and 2 and the hairline above row 1, so they need the case
    // with three rows.
    if (rows < 3)
        return;
    // Rows start 45 apart, 44 and the hairline. Row 1 covers y 45 to 88, and y 44 belongs to no
    // row.
    QCOMPARE(f.list.rowRect(1), QRect(0, 45, 352, 44));
    QCOMPARE(f.list.rowAt(QPoint(10, 44)), -1); // the hairline
    QCOMPARE(f.list.rowAt(QPoint(10, 45)), 1);
    // The first y below the list: with a height of 134 the last one inside is 133.
    QCOMPARE(f.list.rowAt(QPoint(10, height)), -1);
    QCOMPARE(f.list.rowId(2), QStringLiteral("r2"));
    QCOMPARE(f.list.indexOf(QStringLiteral("r1")), 1);

    // The card, the hairline between rows and the texts, as an `HLGroup` of rows draws them.
    const QImage image = kittest::render(&f.list);
    // Hairline and border are compared through kittest::over(), the others with plain white. The
    // points are the middle of the line at y 44.5, an empty spot in row 0, and the middle of the
    // left border beside row 1.
    KIT_COMPARE_COLOR(kittest::at(image, 200, 44.5), kittest::over(HL::line));
    KIT_COMPARE_COLOR(kittest::at(image, 200, 20), QColor(Qt::white));
    KIT_COMPARE_COLOR(kittest::at(image, 0.5, 66), kittest::over(HL::cardBorder));
}

void TestPaintedList::clicks() {
    Fixture f(3);
    QTest::mouseClick(&f.list, Qt::LeftButton, {}, f.centre(2));
    QCOMPARE(f.activated, QStringList{QStringLiteral("r2")});

    // Pressed on one row and released on another: no click.
    QTest::mousePress(&f.list, Qt::LeftButton, {}, f.centre(0));
    QTest::mouseRelease(&f.list, Qt::LeftButton, {}, f.centre(1));
    // Released on the hairline between the rows: no click either.
    QTest::mousePress(&f.list, Qt::LeftButton, {}, f.centre(0));
    QTest::mouseRelease(&f.list, Qt::LeftButton, {}, QPoint(20, 44));
    // The right button clicks nothing.
    QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(1));
    // The count is still 1 from the first click, so none of the three attempts above activated a
    // row.
    QCOMPARE(f.activated.size(), 1);
}

void TestPaintedList::notClickable() {
    Fixture f(3, false);
    QVERIFY(!f.list.clickable());
    // Without an action there is nothing to reach with the keyboard, so the list stays out of the
    // tab order. With one, the policy is TabFocus.
    QCOMPARE(f.list.focusPolicy(), Qt::NoFocus);
    move(&f.list, f.centre(1));
    QCOMPARE(f.list.hoveredRow(), -1);
    QTest::mouseClick(&f.list, Qt::LeftButton, {}, f.centre(1));
    QVERIFY(f.activated.isEmpty());
}

void TestPaintedList::inertRows() {
    // A row without an action of its own in a list with one: no highlight, no click, no key.
    Fixture f(0);
    // The rows are changed before they are handed over. The test edits its own vector and then
    // sets it on the list.
    std::vector<ListRow> list = rows(3);
    list[1].inert = true;
    f.list.setRows(list);
    kittest::layOut(&f.list, QSize(352, f.list.sizeHint().height()));
    // Whether a row can be used is decided per row, in addition to the list having a callback:
    // rows 0 and 2 answer yes, row 1 between them no.
    QVERIFY(f.list.actionable(0));
    QVERIFY(!f.list.actionable(1));
    move(&f.list, f.centre(1));
    QCOMPARE(f.list.hoveredRow(), -1);
    // At x 340 the row's right padding begins. These short titles do not reach it and there is no
    // trailing element, so the colour is the background alone.
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&f.list), 340, f.centre(1).y()),
                      QColor(Qt::white));
    QTest::mouseClick(&f.list, Qt::LeftButton, {}, f.centre(1));
    // Return must activate nothing after the inert row has been made the current one. The check
    // below covers both the click and the key.
    f.list.setCurrentRow(1);
    QTest::keyClick(&f.list, Qt::Key_Return);
    QVERIFY(f.activated.isEmpty());
    // The neighbour still reacts, so the inert row did not switch off the whole list.
    move(&f.list, f.centre(2));
    QCOMPARE(f.list.hoveredRow(), 2);
    QTest::mouseClick(&f.list, Qt::LeftButton, {}, f.centre(2));
    QCOMPARE(f.activated, QStringList{QStringLiteral("r2")});

    // Qt keeps and frees the interface itself, so the test must not delete it.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&f.list);
    // The role has to match what the row can do. An inert row is a plain list item and offers no
    // actions, while a usable one is announced as a button.
    QCOMPARE(iface->child(1)->role(), QAccessible::ListItem);
    QVERIFY(iface->child(1)->actionInterface()->actionNames().isEmpty());
    QCOMPARE(iface->child(2)->role(), QAccessible::Button);
}

void TestPaintedList::contextMenu() {
    Fixture f(3);
    // The event carries the point twice, inside the list and on the screen. The first finds the
    // row, and the callback gets the second, which is the form needed to open a menu.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, f.centre(1), f.list.mapToGlobal(f.centre(1)));
    QCoreApplication::sendEvent(&f.list, &mouse);
    QCOMPARE(f.menus, QStringList{QStringLiteral("r1")});
    QCOMPARE(f.menuAt, f.list.mapToGlobal(f.centre(1)));

    // From the keyboard: the focused row's menu, under the row.
    f.list.setCurrentRow(2);
    // A keyboard event has no useful position. This one says (0, 0), which lies in row 0, so the
    // list has to go by the current row and work out the point itself: the centre of row 2.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0),
                          f.list.mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(&f.list, &key);
    QCOMPARE(f.menus.last(), QStringLiteral("r2"));
    QCOMPARE(f.menuAt, f.list.mapToGlobal(f.centre(2)));

    // Not on a row: nothing.
    QContextMenuEvent outside(QContextMenuEvent::Mouse, QPoint(20, 44),
                              f.list.mapToGlobal(QPoint(20, 44)));
    QCoreApplication::sendEvent(&f.list, &outside);
    // Still the two menus from before. On the hairline there is no row whose id could be passed
    // on.
    QCOMPARE(f.menus.size(), 2);
}

void TestPaintedList::tooltips() {
    Fixture f(0);
    std::vector<ListRow> list = rows(2);
    // The text contains markup characters on purpose. tooltipAt() has to return them as they were
    // given.
    list[0].tooltip = QStringLiteral("<b>x</b>.com & more");
    f.list.setRows(list);
    f.list.setPainter(std::make_shared<RecordingPainter>());
    kittest::layOut(&f.list, QSize(352, f.list.sizeHint().height()));
    QCOMPARE(f.list.tooltipAt(QPoint(40, 20)), QStringLiteral("<b>x</b>.com & more"));
    // x is 325 and the trailing box starts at 320, so the painter's text wins over the row's own
    // tooltip, which would apply elsewhere in this row.
    QCOMPARE(f.list.tooltipAt(QPoint(340 - 15, 20)),
             QStringLiteral("Proxied"));                   // the painter's own
    // y 60 is in row 1, which starts at 45. x 40 is left of the trailing box, so the base class
    // answers with the row's empty tooltip.
    QCOMPARE(f.list.tooltipAt(QPoint(40, 60)), QString()); // row 1 has none
    QCOMPARE(f.list.tooltipAt(QPoint(40, 44)), QString()); // the hairline
}

void TestPaintedList::hover() {
    Fixture f(3);
    move(&f.list, f.centre(1));
    QCOMPARE(f.list.hoveredRow(), 1);
    QImage image = kittest::render(&f.list);
    // Only the row under the pointer is tinted. The colour is read at x 340, past the texts, where
    // the background shows.
    KIT_COMPARE_COLOR(kittest::at(image, 340, f.centre(1).y()), HL::paper);
    KIT_COMPARE_COLOR(kittest::at(image, 340, f.centre(0).y()), QColor(Qt::white));
    // Sent by hand because no real pointer enters or leaves a list that is not on a screen.
    // Without handling this event the last row would stay tinted.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&f.list, &leave);
    QCOMPARE(f.list.hoveredRow(), -1);
    // The image is a copy of one moment, so the list has to be drawn again after the pointer has
    // left.
    image = kittest::render(&f.list);
    KIT_COMPARE_COLOR(kittest::at(image, 340, f.centre(1).y()), QColor(Qt::white));
}

void TestPaintedList::rowsFollowTheirIds() {
    Fixture f(3);
    // Hover and focus are put on different rows, since they follow different rules when the rows
    // change.
    move(&f.list, f.centre(1));
    f.list.setCurrentRow(2);
    const quint64 generation = f.list.generation();

    // The same rows with a new text: nothing moves.
    std::vector<ListRow> list = rows(3);
    list[1].subtitle = QStringLiteral("Pro \u00b7 2K requests");
    // The ids and their order are the same, so the generation stays and only the text is
    // exchanged. A regular update of the numbers must not disturb hover or focus.
    f.list.setRows(list);
    QCOMPARE(f.list.generation(), generation);
    QCOMPARE(f.list.row(1).subtitle,
             std::optional<QString>(QStringLiteral("Pro \u00b7 2K requests")));
    QCOMPARE(f.list.currentRow(), 2);

    // A row in front: the focused row keeps its record, hover stays under the pointer.
    list.insert(
        list.begin(),
        ListRow{QStringLiteral("new"), QStringLiteral("new.example"), std::nullopt, QString(), {}});
    // The new row pushes r2 from index 2 to 3, and the focus goes along with its id. Hover stays
    // at index 1, now holding r0, because the pointer has not moved.
    f.list.setRows(list);
    QVERIFY(f.list.generation() != generation);
    QCOMPARE(f.list.currentRow(), 3);
    QCOMPARE(f.list.rowId(f.list.currentRow()), QStringLiteral("r2"));
    QCOMPARE(f.list.hoveredRow(), 1);

    // With no rows left both indexes have to become -1, since any other value would point outside
    // the list.
    f.list.setRows({});
    QCOMPARE(f.list.currentRow(), -1);
    QCOMPARE(f.list.hoveredRow(), -1);
}

void TestPaintedList::keyboard() {
    Fixture f(4);
    QCOMPARE(f.list.focusPolicy(), Qt::TabFocus);
    // Sent straight to the list, so the test needs no active window. Focus arriving with no
    // current row selects row 0.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&f.list, &in);
    QCOMPARE(f.list.currentRow(), 0);
    // Two steps down from row 0 lead to row 2, and Return activates it by its id.
    QTest::keyClick(&f.list, Qt::Key_Down);
    QTest::keyClick(&f.list, Qt::Key_Down);
    QCOMPARE(f.list.currentRow(), 2);
    QTest::keyClick(&f.list, Qt::Key_Return);
    QCOMPARE(f.activated, QStringList{QStringLiteral("r2")});
    // End goes to row 3, and the following Down does not wrap round to the start. Space then
    // activates r3.
    QTest::keyClick(&f.list, Qt::Key_End);
    QTest::keyClick(&f.list, Qt::Key_Down); // stays on the last row
    QCOMPARE(f.list.currentRow(), 3);
    QTest::keyClick(&f.list, Qt::Key_Space);
    // The same at the other end: Home goes to row 0, Up stays there, and Enter on the number pad
    // activates r0 just as Return would.
    QTest::keyClick(&f.list, Qt::Key_Home);
    QTest::keyClick(&f.list, Qt::Key_Up);
    QTest::keyClick(&f.list, Qt::Key_Enter);
    QCOMPARE(f.activated,
             (QStringList{QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r0")}));
}

void TestPaintedList::focusRingOnlyFromTheKeyboard() {
    // This test needs a real window: the Tab key moves the focus only between widgets of an active
    // one. Both children belong to the window and are deleted with it.
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* list = new PaintedList(&window);
    list->setRows(rows(3));
    // The callback does nothing but has to be set, because without one the list takes no focus and
    // Tab would pass it by.
    list->setOnActivate([](const QString&) {});
    before->setGeometry(0, 0, 80, 20);
    list->setGeometry(0, 30, 352, list->sizeHint().height());
    window.resize(352, 30 + list->height());
    window.show();
    window.activateWindow();
    // Focus changes take effect only once the window is active. Where the platform never activates
    // it, the test stops here with a failure.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The ring runs 2.5 points inside the focused row's edge.
    const auto ringShown = [list] {
        const QImage image = kittest::render(list);
        // The image has two pixels per point, so the point (3.25, 22) in row 0 is pixel (6, 44),
        // just inside the ring's line at half the row's height. A white background has a lightness
        // of 255, and anything below 250 counts as the ring.
        return image.pixelColor(int(2 * 3.25), int(2 * 22)).lightness() < 250;
    };

    before->setFocus();
    // The key goes to the button, and the focus moves on in the order the children were created,
    // so the list has to be created second.
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(list->hasFocus());
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(ringShown());

    // A click takes the ring away; the focus stays.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(1).center());
    QVERIFY(list->hasFocus());
    QVERIFY(!ringShown());
}

void TestPaintedList::accessibility() {
    Fixture f(3);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&f.list);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 3);
    QAccessibleInterface* row = list->child(1);
    QVERIFY(row);
    QCOMPARE(row->role(), QAccessible::Button);
    // A screen reader gets the title as the name and the subtitle as the description, though no
    // widget exists for the row.
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("zone1.example"));
    QCOMPARE(row->text(QAccessible::Description), QStringLiteral("Pro \u00b7 1 requests"));
    // Parent and child have to lead back to each other, through the same interface object and the
    // same index, or a reader could not walk the list.
    QCOMPARE(row->parent(), list);
    QCOMPARE(list->indexOfChild(row), 1);
    // The rectangle is in screen coordinates: 45 below the list's upper edge, 352 by 44. childAt()
    // also takes screen coordinates, so its centre has to find the row again.
    QCOMPARE(row->rect(), QRect(f.list.mapToGlobal(QPoint(0, 45)), QSize(352, 44)));
    QCOMPARE(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
    QVERIFY(row->actionInterface());
    // Pressing through accessibility ends in the same callback as a click, with the row's id.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.activated, QStringList{QStringLiteral("r1")});

    // Other rows: the children follow.
    f.list.setRows(rows(2, QStringLiteral("s")));
    QCOMPARE(list->childCount(), 2);
    QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("zone1.example"));
    f.list.activate(1);
    // The child is fetched again after the rows have changed; the pointer taken before is not used
    // any more.
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.activated.last(), QStringLiteral("s1"));
    // Past the last row there is no child, and asking for one gives null.
    QCOMPARE(list->child(2), nullptr);
}

void TestPaintedList::painterBoxes() {
    Fixture f(0);
    auto painter = std::make_shared<RecordingPainter>();
    std::vector<ListRow> list = rows(2);
    // Any valid value makes RecordingPainter ask for 40 points in place of 20.
    list[1].data = 1; // a wider trailing element
    f.list.setRows(list);
    f.list.setPainter(painter);
    // The row height changes the size the list asks for, so it has to be set before the layout.
    // Two rows and one hairline make 2 * 34 + 1 = 69.
    f.list.setRowHeight(34);
    kittest::layOut(&f.list, QSize(352, f.list.sizeHint().height()));
    QCOMPARE(f.list.height(), 2 * 34 + 1);
    const QImage image = kittest::render(&f.list);
    // As an `HLRow` lays them out: 12 from the sides, 6 from the top and bottom.
    QCOMPARE(painter->leading.value(0), QRectF(12, 6, 7, 22));
    QCOMPARE(painter->trailing.value(0), QRectF(352 - 12 - 20, 6, 20, 22));
    // Row 1 starts at 35, so its box starts at y 41. The wider element grows to the left, from x
    // 320 to x 300, and its right edge stays at 340.
    QCOMPARE(painter->trailing.value(1), QRectF(352 - 12 - 40, 35 + 6, 40, 22));
    KIT_COMPARE_COLOR(kittest::at(image, 15, 17), HL::emerald);
    KIT_COMPARE_COLOR(kittest::at(image, 352 - 20, 17), HL::red);
    // The title starts 10 after the leading element.
    bool inked = false;
    // The title starts at x 29, but a letter may leave a little room before its first stroke, so
    // four columns are searched for dark ink. The gap before it, at x 24, has to stay white.
    for (int x = 0; x < 4 && !inked; ++x)
        inked = kittest::at(image, 12 + 7 + 10 + x, 12).lightness() < 200;
    QVERIFY(inked);
    KIT_COMPARE_COLOR(kittest::at(image, 12 + 7 + 5, 12), QColor(Qt::white));
}

void TestPaintedList::stampsAKitElement() {
    class TagPainter : public Kit::RowPainter {
    public:
        // The box is wider than the tag, which makes the alignment to the right visible.
        qreal trailingWidth(const ListRow&) const override { return 60; }
        void paintTrailing(QPainter& painter, const QRectF& box,
                           const ListRow& row) const override {
            // One tag serves all rows: it gets the row's text just before it is drawn. It is
            // mutable because painting is const.
            m_tag.setText(row.title);
            Kit::paintWidget(painter, m_tag, box, Qt::AlignRight | Qt::AlignVCenter);
        }
        mutable Tag m_tag{QStringLiteral("paused")};
    };
    Fixture f(0);
    f.list.setRows(
        {ListRow{QStringLiteral("4"), QStringLiteral("paused"), std::nullopt, QString(), {}}});
    f.list.setPainter(std::make_shared<TagPainter>());
    kittest::layOut(&f.list, QSize(352, f.list.sizeHint().height()));
    const QImage image = kittest::render(&f.list);
    // The tag's stone pill, drawn by the tag itself, at the trailing edge of the row.
    Tag reference(QStringLiteral("paused"));
    // A second tag with the same text gives the width to expect, so the test does not depend on
    // the font's exact measures.
    const int w = reference.sizeHint().width();
    // The pill's left edge is at 340 - w. Three points inside it is stone, and three points
    // outside it is still the row's white.
    KIT_COMPARE_COLOR(kittest::at(image, 352 - 12 - w + 3, 22), HL::stone);
    KIT_COMPARE_COLOR(kittest::at(image, 352 - 12 - w - 3, 22), QColor(Qt::white));
}

void TestPaintedList::decorations() {
    // A row's decor as values: a status dot and an amber-ringed tag; a symbol, a filled tag and
    // the chevron.
    Kit::RowDecor first;
    first.dot = HL::emerald;
    first.tag = QStringLiteral("2.1%");
    first.warn = true;
    Kit::RowDecor second;
    second.symbol = "folder";
    second.tag = QStringLiteral("Private");
    second.chevron = true;
    Fixture f(0);
    // The decor travels in the row's data field: data() packs it, and decor() gets an equal value
    // back, as checked below.
    f.list.setRows({ListRow{QStringLiteral("a"), QStringLiteral("a"), std::nullopt, QString(),
                            Kit::DecorPainter::data(first)},
                    ListRow{QStringLiteral("b"), QStringLiteral("b"), std::nullopt, QString(),
                            Kit::DecorPainter::data(second)}});
    auto painter = std::make_shared<Kit::DecorPainter>();
    f.list.setPainter(painter);
    kittest::layOut(&f.list, QSize(352, f.list.sizeHint().height()));
    // The leading width follows from what the row shows, 7 for a dot and 16 for a symbol.
    QCOMPARE(painter->leadingWidth(f.list.row(0)), 7.0);
    QCOMPARE(painter->leadingWidth(f.list.row(1)), 16.0);
    QVERIFY(painter->trailingWidth(f.list.row(1)) >
            painter->trailingWidth(f.list.row(0)) + 10); // and the chevron
    QCOMPARE(Kit::DecorPainter::decor(f.list.row(0)), first);

    const QImage image = kittest::render(&f.list);
    // The dot is 7 wide and starts at 12, so its centre is at 15.5. y 22 is half of the row's 44.
    KIT_COMPARE_COLOR(kittest::at(image, 12 + 3.5, 22), HL::emerald);     // the dot
    KIT_COMPARE_COLOR(kittest::at(image, 352 - 12 - 0.5, 22), HL::amber); // the ring's edge
    // The trailing width less the tag's own is the room taken by the chevron and its gap. Taken
    // from the row's inner edge at 340 it gives the tag's right edge: with a trailing width of 64
    // and a tag of 50 that would be 326.
    const qreal tagRight =
        352 - 12 -
        (painter->trailingWidth(f.list.row(1)) - Tag(QStringLiteral("Private")).sizeHint().width());
    KIT_COMPARE_COLOR(kittest::at(image, tagRight - 3, 45 + 22), HL::stone); // the filled tag
    // The chevron is a thin line whose exact column is not known, so the last 8 points are
    // searched in half steps for the darkest spot. The limits ask for something that is visible,
    // yet paler than text.
    QColor darkest(Qt::white);
    for (qreal x = 352 - 12 - 8; x < 352 - 12; x += 0.5)
        if (kittest::at(image, x, 45 + 22).lightness() < darkest.lightness())
            darkest = kittest::at(image, x, 45 + 22);
    QVERIFY2(darkest.lightness() < 220 && darkest.lightness() > 120,
             qPrintable(darkest.name())); // the faint chevron
}

void TestPaintedList::longListPaintsTheVisibleRows() {
    auto painter = std::make_shared<RecordingPainter>();
    QScrollArea area;
    // Lets the scroll area size the list to its own width and to at least the height the list
    // needs.
    area.setWidgetResizable(true);
    // Hiding the bar leaves the full width to the list. It can still be moved by its value, which
    // is used below.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because the scroll area takes ownership in setWidget().
    auto* list = new PaintedList;
    list->setPainter(painter);
    list->setRows(rows(1000));
    area.setWidget(list);
    area.resize(352, 300);
    // The area goes through showing and layout as usual, but no window appears.
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.show();
    // Layout requests are posted, not carried out at once. Delivering them here gives the list its
    // full height before it is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(list->height(), 1000 * 44 + 999);

    // Showing the area may already have painted rows, so the record starts afresh.
    painter->painted.clear();
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    // The viewport is drawn and not the list, so that the painting is limited to the part in view.
    // Rows start 45 apart, so 300 points hold fewer than seven of them, and one cut off at either
    // end still has to be painted.
    area.viewport()->render(&image);
    QVERIFY(!painter->painted.isEmpty());
    QVERIFY(painter->painted.size() <= 8); // 300 points show 7 rows

    // Further down, only the rows there.
    area.verticalScrollBar()->setValue(500 * 45);
    painter->painted.clear();
    area.viewport()->render(&image);
    QVERIFY(painter->painted.contains(QStringLiteral("r500")));
    QVERIFY(painter->painted.size() <= 8);
}

// The list as drawn, written as painted-list.png next to the test program for a person to look
// at: a dot, texts cut at their end, a stamped tag and the hover on the second row.
void TestPaintedList::picture() {
    class SheetPainter : public Kit::RowPainter {
    public:
        qreal leadingWidth(const ListRow&) const override { return 7; }
        void paintLeading(QPainter& painter, const QRectF& box, const ListRow& row) const override {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // The data field is used as a plain flag in this painter: true marks the paused row,
            // with a faint dot and a tag. An unset value reads as false.
            painter.setBrush(row.data.toBool() ? HL::faint : HL::emerald);
            painter.drawEllipse(QRectF(box.left(), box.center().y() - 3.5, 7, 7));
            painter.restore();
        }
        // A width of 0 leaves the whole row to the texts when there is no tag.
        qreal trailingWidth(const ListRow& row) const override {
            return row.data.toBool() ? m_tag.sizeHint().width() : 0;
        }
        void paintTrailing(QPainter& painter, const QRectF& box, const ListRow&) const override {
            Kit::paintWidget(painter, m_tag, box, Qt::AlignRight | Qt::AlignVCenter);
        }
        mutable Tag m_tag{QStringLiteral("paused")};
    };
    Fixture f(0);
    std::vector<ListRow> list = rows(4);
    // Too long for the row, so the picture shows how a title is cut off.
    list[0].title = QStringLiteral("a-very-long-zone-name-that-does-not-fit-the-row.example.co.uk");
    list[3].data = true;
    f.list.setRows(list);
    f.list.setPainter(std::make_shared<SheetPainter>());
    kittest::layOut(&f.list, QSize(352, f.list.sizeHint().height()));
    move(&f.list, f.centre(1));

    // A margin of 14 on each side, in pixels at twice the size: four rows are 4 * 44 + 3 = 179
    // high, which makes the sheet 760 by 414. With the ratio set on the next line, drawing still
    // uses points.
    QImage sheet(QSize(352 + 28, f.list.height() + 28) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(HL::white);
    // Leaving out the flag for the window background keeps the sheet's white behind the list, so
    // the card stands out as it is painted.
    f.list.render(&sheet, QPoint(14, 14), QRegion(), QWidget::DrawChildren);
    // The directory of the test program has to be writable, because the test fails when the
    // picture cannot be saved.
    QVERIFY(sheet.save(QCoreApplication::applicationDirPath() + QStringLiteral("/painted-list.png"),
                       "PNG"));
}

QTEST_MAIN(TestPaintedList)
#include "tst_paintedlist.moc"
