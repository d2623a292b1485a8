// Buttons and inputs: the press scale, icon buttons (hover, spinning, tooltip), text buttons
// (sizes, colours, disabled), chromeless buttons, menu faces and their menus, the switch and its
// binding, the segmented control, the search field, the dashboard link, and the keyboard focus
// ring they all show.

#include "KitRender.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Inputs.h"
#include "kit/Menus.h"
#include "kit/Palette.h"
#include "kit/Screen.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVariantAnimation>
#include <QtTest>

namespace {

// Runs a widget's animation to its end, as a screenshot needs it.
void finish(QObject* owner) {
    // findChildren() searches all levels, so passing the control also reaches an animation that
    // belongs to a helper object inside it. Moving the current time to the duration sets the end
    // value and stops the animation at once, so no test has to wait for real time to pass.
    // Animations that are not running are left as they are.
    for (auto* animation : owner->findChildren<QVariantAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
}

// Shows a window (on the offscreen platform) and makes it the active one, so that focus moves
// as it does for the user.
bool activate(QWidget* window, QSize size) {
    // Unlike layOut() this shows the window normally, because hasFocus() and Tab need an active
    // window. It waits for the activation and returns false when that times out, so callers wrap
    // it in QVERIFY.
    window->resize(size);
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

// Each private slot is one test, run once per row where a `_data` slot of the same name exists.
// The tests drive the controls with synthetic mouse and key events, then check both the state they
// report and the pixels they draw.
class TestControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressScale();
    void iconButton();
    void iconButtonSpinning();
    void buttonMeasures_data();
    void buttonMeasures();
    void buttonColours();
    void disabledButton();
    void destructiveMenuItem();
    void switchFlipsItsBinding();
    void disabledSwitchStays();
    void switchFollowsItsOwner();
    void syncIsCheapWhenNothingChanged();
    void segSelects();
    void segSizes();
    void searchFieldWritesEveryKeystroke();
    void searchFieldPlaceholder();
    void searchFieldPaddingFocusesTheField();
    void dashboardLinkOpensTheBrowser();
    void textButton();
    void menuFaces_data();
    void menuFaces();
    void menuOpensWithTheStateOfTheMoment();
    void focusRingOnlyForTheKeyboard_data();
    void focusRingOnlyForTheKeyboard();
    void focusRingFollowsItsControl();
    void noRingAfterAClick();
};

// Follows one press and release. Each animation is checked while it runs and then jumped to its
// end by finish(), since the scales 0.95 and 1.0 are reached only there.
void TestControls::pressScale() {
    HLButton button(QStringLiteral("Save"), {.primary = true});
    kittest::layOut(&button);
    auto* animation = button.press()->findChild<QVariantAnimation*>();
    QVERIFY(animation);
    QCOMPARE(button.press()->scale(), 1.0);
    QTest::mousePress(&button, Qt::LeftButton);
    QVERIFY(button.press()->animating());
    QCOMPARE(animation->duration(), PressStyle::kDurationMs);
    // The literal pins the value itself: comparing with the constant alone would still pass after
    // the constant was changed.
    QCOMPARE(animation->duration(), 140);
    QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutCubic);
    finish(&button);
    QCOMPARE(button.press()->scale(), 0.95);
    // Shrunk about its centre: the edge of the pressed button shows the ground.
    const QImage pressed = kittest::render(&button);
    // At 0.95 each side moves in by 2.5% of the width, so a button 56 points wide starts 1.4
    // points further in. The sample at 0.5 then lies outside it and the one at 3 inside.
    KIT_COMPARE_COLOR(kittest::at(pressed, 0.5, button.height() / 2.0), QColor(Qt::white));
    KIT_COMPARE_COLOR(kittest::at(pressed, 3, button.height() / 2.0), HL::ink);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QVERIFY(button.press()->animating());
    // The release starts from the scale the press had reached, so the button does not jump before
    // it grows back.
    QCOMPARE(animation->startValue().toReal(), 0.95);
    finish(&button);
    QCOMPARE(button.press()->scale(), 1.0);
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&button), 0.5, button.height() / 2.0), HL::ink);
}

void TestControls::iconButton() {
    int runs = 0;
    IconButton button("arrow.clockwise", QStringLiteral("Refresh <all> & more"), false,
                      [&runs] { ++runs; });
    const QImage idle = kittest::layOutAndRender(&button);
    QCOMPARE(button.size(), QSize(28, 28));
    // The accessible name is plain text and keeps its characters as written, while the tooltip is
    // rich text. There `<`, `>` and `&` must be escaped, or Qt would read `<all>` as a tag and
    // drop it.
    QCOMPARE(button.accessibleName(), QStringLiteral("Refresh <all> & more"));
    QVERIFY(Qt::mightBeRichText(button.toolTip()));
    QVERIFY(button.toolTip().contains(QStringLiteral("Refresh &lt;all&gt; &amp; more")));
    // (3, 14) lies at half height close to the left side, clear of the glyph, so it shows the
    // button's background alone.
    KIT_COMPARE_COLOR(kittest::at(idle, 3, 14), QColor(Qt::white));
    kittest::enter(&button);
    QVERIFY(button.hovered());
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&button), 3, 14), HL::stone);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);
}

// The third constructor argument starts the button in its spinning state. That state changes how
// it looks but must not block clicks.
void TestControls::iconButtonSpinning() {
    int runs = 0;
    IconButton button("arrow.clockwise", QStringLiteral("Refresh"), true, [&runs] { ++runs; });
    kittest::layOut(&button);
    kittest::enter(&button);
    // The whole label, its fill included, at 0.45.
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&button), 3, 14),
                      kittest::over(QColor::fromRgbF(HL::stone.redF(), HL::stone.greenF(),
                                                     HL::stone.blueF(), 0.45)));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1); // still clickable
    // No leave event was sent, so the button still counts as hovered and the fill returns at full
    // strength.
    button.setSpinning(false);
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&button), 3, 14), HL::stone);
}

// Only the small option changes the measures; the icon adds to the width but leaves the height,
// title size and insets alone.
void TestControls::buttonMeasures_data() {
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("height");
    QTest::addColumn<qreal>("titlePoints");
    QTest::addColumn<qreal>("inset");
    QTest::addColumn<qreal>("iconPoints");
    QTest::newRow("normal") << false << false << 28 << 13.0 << 12.0 << 10.0;
    QTest::newRow("small") << true << false << 24 << 12.0 << 9.0 << 9.0;
    QTest::newRow("normal with icon") << false << true << 28 << 13.0 << 12.0 << 10.0;
    QTest::newRow("small with icon") << true << true << 24 << 12.0 << 9.0 << 9.0;
}

void TestControls::buttonMeasures() {
    QFETCH(bool, small);
    QFETCH(bool, icon);
    QFETCH(int, height);
    QFETCH(qreal, titlePoints);
    QFETCH(qreal, inset);
    QFETCH(qreal, iconPoints);
    const QString title = QStringLiteral("Export zone file");
    HLButton button(title, {.icon = icon ? Kit::Symbol("square.and.arrow.down") : Kit::Symbol(),
                            .small = small});
    kittest::layOut(&button);
    QCOMPARE(button.height(), height);
    // Rebuilds the width from its parts: an inset on both sides, the title, and with an icon 6
    // points plus the symbol. For the small button with an icon that is 18 + title + 6 + symbol.
    qreal width = 2 * inset + Kit::textWidth(Kit::font(titlePoints, QFont::Medium), title);
    if (icon)
        width += 6 + Kit::symbolSize("square.and.arrow.down", iconPoints).width();
    // Text widths are fractional but widget sizes are whole, so the sum is rounded up; rounding
    // down could leave the title a fraction short of room.
    QCOMPARE(button.width(), int(std::ceil(width)));
}

void TestControls::buttonColours() {
    HLButton normal(QStringLiteral("Cancel"));
    const QImage n = kittest::layOutAndRender(&normal);
    // x = 4 is past the border but still within the 12-point inset before the title. x = 0.25
    // falls in the very first pixel column, where a border would show.
    KIT_COMPARE_COLOR(kittest::at(n, 4, 14), QColor(Qt::white));
    KIT_COMPARE_COLOR(kittest::at(n, 0.25, 14), HL::lineStrong);
    HLButton primary(QStringLiteral("Save"), {.primary = true});
    const QImage p = kittest::layOutAndRender(&primary);
    KIT_COMPARE_COLOR(kittest::at(p, 4, 14), HL::ink);
    KIT_COMPARE_COLOR(kittest::at(p, 0.25, 14), HL::ink); // no border
    // A QColor stores its alpha in 16 bits, so 0.04 does not come back exactly; hence a tolerance
    // instead of an equal comparison.
    QVERIFY(std::abs(primary.shadow().color.alphaF() - 0.2) < 1e-4);
    QVERIFY(std::abs(normal.shadow().color.alphaF() - 0.04) < 1e-4);
    QCOMPARE(normal.shadow().dy, 1.0);
}

void TestControls::disabledButton() {
    int runs = 0;
    HLButton button(QStringLiteral("R&D"), {.primary = true, .disabled = true},
                    [&runs] { ++runs; });
    const QImage image = kittest::layOutAndRender(&button);
    QVERIFY(!button.isEnabled());
    KIT_COMPARE_COLOR(
        kittest::at(image, 4, 14),
        kittest::over(QColor::fromRgbF(HL::ink.redF(), HL::ink.greenF(), HL::ink.blueF(), 0.4)));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 0);
    // A Qt button normally takes `&` in its text as the mark of a shortcut, which would swallow
    // the character and claim Alt+D. Here the name keeps it and no shortcut is set.
    QCOMPARE(button.accessibleName(), QStringLiteral("R&D")); // "&" is no shortcut mark
    QVERIFY(button.shortcut().isEmpty());
    // Being disabled is ordinary widget state and not fixed at construction: after
    // setEnabled(true) the same button runs its action.
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);

    // On a footer, with its shadow: the button and its shadow fade as one piece, so no shadow
    // shows through the fill; outside the outline the shadow is there, at 0.4.
    Kit::FooterBar footer;
    auto* onFooter = new HLButton(QStringLiteral("Save"), {.primary = true, .disabled = true});
    footer.add(onFooter);
    const QImage drawn = kittest::layOutAndRender(&footer, QSize(200, 48));
    const QPointF at = onFooter->geometry().topLeft();
    // The ground colour is read from the footer itself, off to the side of the button, so the
    // blends below are worked out against the actual background instead of an assumed white.
    const QColor ground = kittest::at(drawn, at.x() + 100, 2);
    // Samples near the top, in the middle and near the bottom of the fill. A shadow showing
    // through would darken some of them and so break the match with a plain blend.
    for (const qreal y : {3.0, 14.0, 25.0})
        KIT_COMPARE_COLOR(
            kittest::at(drawn, at.x() + 4, at.y() + y),
            kittest::over(QColor::fromRgbF(HL::ink.redF(), HL::ink.greenF(), HL::ink.blueF(), 0.4),
                          ground));
    // The button's top plus its height is the first point below it, so adding 0.5 lands just under
    // its lower edge, where the shadow falls.
    const QColor below =
        kittest::at(drawn, at.x() + onFooter->width() / 2.0, at.y() + onFooter->height() + 0.5);
    QVERIFY2(below.red() < ground.red(),
             qPrintable(below.name() + QStringLiteral(" on ") + ground.name()));
}

void TestControls::switchFlipsItsBinding() {
    bool value = false;
    int writes = 0;
    // The binding is a pair of functions: the switch reads its state through the first and hands a
    // new state to the second. Counting the writes shows that one click writes exactly once.
    HLSwitch toggle({[&value] { return value; },
                     [&](bool v) {
                         value = v;
                         ++writes;
                     }},
                    false, QStringLiteral("SSL alerts"));
    kittest::layOut(&toggle);
    QCOMPARE(toggle.size(), QSize(36, 20));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&toggle);
    QVERIFY(a11y);
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("SSL alerts"));
    QCOMPARE(a11y->text(QAccessible::Value), QStringLiteral("Off"));
    QImage image = kittest::render(&toggle);
    // Off, the knob covers (10, 10) and (33, 10) shows the bare track.
    KIT_COMPARE_COLOR(kittest::at(image, 33, 10), HL::lineStrong);
    KIT_COMPARE_COLOR(kittest::at(image, 10, 10), QColor(Qt::white)); // the knob at the leading end

    QTest::mouseClick(&toggle, Qt::LeftButton);
    // The value is written by the click itself, while the knob is still sliding; an owner does not
    // have to wait for the animation.
    QVERIFY(value);
    QCOMPARE(writes, 1);
    QVERIFY(toggle.isOn());
    QCOMPARE(a11y->text(QAccessible::Value), QStringLiteral("On"));
    QVERIFY(a11y->state().checked);
    QVERIFY(toggle.animating());
    auto* slide = toggle.findChild<QVariantAnimation*>();
    QCOMPARE(slide->duration(), 200);
    QCOMPARE(slide->easingCurve().type(), QEasingCurve::OutCubic);
    finish(&toggle);
    QCOMPARE(toggle.position(), 1.0);
    // The samples mirror the ones taken when off: on a track 36 wide, 36 - 33 = 3 is now the bare
    // track and 36 - 10 = 26 the knob.
    image = kittest::render(&toggle);
    KIT_COMPARE_COLOR(kittest::at(image, 3, 10), HL::ink);
    KIT_COMPARE_COLOR(kittest::at(image, 26, 10),
                      QColor(Qt::white)); // the knob at the trailing end

    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(!value);
    QCOMPARE(writes, 2);
}

// A destructive item's title is red; the others keep the ink.
void TestControls::destructiveMenuItem() {
    QWidget window;
    // The window is the menu's parent and deletes it. The items get empty callbacks, as only their
    // look matters here.
    QMenu* menu = Kit::newMenu(&window);
    QAction* rename = Kit::addMenuItem(menu, QStringLiteral("Rename\u2026"), false, {});
    menu->addSeparator();
    QAction* remove = Kit::addMenuItem(menu, QStringLiteral("Remove"), false, {});
    Kit::markDestructive(remove);
    // The menu is never opened, so it is given its size by hand; the grabbed image and the item
    // rectangles below both depend on it.
    menu->resize(menu->sizeHint());
    const QImage image = menu->grab().toImage();
    // Counts the pixels of an area that are clearly red.
    const auto redPixels = [&image](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                // A pixel counts when its red exceeds the larger of green and blue by more than
                // 60: (200, 40, 40) does with 160, while a near-grey (60, 58, 55) does not with 2.
                const QColor c = image.pixelColor(x, y);
                count += c.red() - std::max(c.green(), c.blue()) > 60;
            }
        return count;
    };
    // The grabbed image is in device pixels but actionGeometry() is in points, so rectangles are
    // scaled by the ratio before pixels are read.
    const qreal dpr = image.devicePixelRatio();
    const auto pixels = [dpr](const QRect& r) {
        return QRect(QPoint(int(r.left() * dpr), int(r.top() * dpr)), r.size() * dpr);
    };
    // The minimum of 10 asks for real red text without fixing its exact shape, which depends on
    // the font.
    QVERIFY(redPixels(pixels(menu->actionGeometry(remove))) > 10);
    QCOMPARE(redPixels(pixels(menu->actionGeometry(rename))), 0);
}

void TestControls::disabledSwitchStays() {
    // `stored` keeps the value inside the binding, so the test can ask it afterwards whether the
    // click changed anything.
    auto binding = Kit::Binding<bool>::stored(true);
    HLSwitch toggle(binding, true, QStringLiteral("Development mode"));
    const QImage image = kittest::layOutAndRender(&toggle);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(binding.get());
    QVERIFY(toggle.isOn());
    QVERIFY(!toggle.animating());
    KIT_COMPARE_COLOR(
        kittest::at(image, 3, 10),
        kittest::over(QColor::fromRgbF(HL::ink.redF(), HL::ink.greenF(), HL::ink.blueF(), 0.4)));
    // A constant binding, enabled, never flips either.
    HLSwitch constant(Kit::Binding<bool>::constant(false), false, QStringLiteral("Fixed"));
    // The switch is enabled and takes the click, but its binding keeps answering false, and isOn()
    // has to agree with that.
    kittest::layOut(&constant);
    QTest::mouseClick(&constant, Qt::LeftButton);
    QVERIFY(!constant.isOn());
}

// Changing the value behind the binding does not notify the switch. Whoever changes it must call
// sync(); until then the switch shows the old state, and afterwards it slides to the new one.
void TestControls::switchFollowsItsOwner() {
    auto binding = Kit::Binding<bool>::stored(false);
    HLSwitch toggle(binding, false, QStringLiteral("Alerts"));
    binding.set(true); // changed elsewhere
    QVERIFY(!toggle.isOn());
    toggle.sync();
    QVERIFY(toggle.isOn());
    QVERIFY(toggle.animating());
}

void TestControls::syncIsCheapWhenNothingChanged() {
    int reads = 0;
    int writes = 0;
    bool on = true;
    HLSwitch toggle({[&] {
                         ++reads;
                         return on;
                     },
                     [&](bool v) {
                         ++writes;
                         on = v;
                     }},
                    false, QStringLiteral("Alerts"));
    kittest::layOut(&toggle);
    // Building and laying out the switch may read the binding too, so the count starts afresh
    // here.
    reads = 0;
    toggle.sync();
    toggle.sync();
    QCOMPARE(reads, 2); // one read each, nothing written, nothing moving
    QCOMPARE(writes, 0);
    QVERIFY(!toggle.animating());

    // The same rule for the search field, sharing the two counters with the switch. Here a
    // needless update would harm the user: QLineEdit::setText() drops the selection and the undo
    // history.
    QString text;
    SearchField field(QStringLiteral("Filter"), {[&] {
                                                     ++reads;
                                                     return text;
                                                 },
                                                 [&](QString v) {
                                                     ++writes;
                                                     text = v;
                                                 }});
    kittest::layOut(&field, QSize(300, 30));
    QTest::keyClicks(field.edit(), QStringLiteral("mail"));
    // Two characters from position 1 of `mail`, that is `ai`. If sync() set the text again, this
    // selection would be lost although the text stayed equal.
    field.edit()->setSelection(1, 2);
    // Typing went through the binding and raised both counts, so they are cleared to measure
    // sync() alone.
    reads = 0;
    writes = 0;
    field.sync();
    QCOMPARE(reads, 1);
    QCOMPARE(writes, 0);
    // The edit is left alone: the user's selection and undo history survive.
    QCOMPARE(field.edit()->selectedText(), QStringLiteral("ai"));
    QVERIFY(field.edit()->isUndoAvailable());
}

void TestControls::segSelects() {
    QList<int> calls;
    // The 1 selects `R2` at the start. The callback only records the index, so the selection is
    // left for the test to move.
    Seg seg({QStringLiteral("Domains"), QStringLiteral("R2"), QStringLiteral("Workers")}, 1, false,
            [&calls](int i) { calls.append(i); });
    const QImage image = kittest::layOutAndRender(&seg, QSize(352, 30));
    const QList<QAbstractButton*> segments = seg.segments();
    QCOMPARE(segments.size(), 3);
    // The selected segment lies on white, the others on the stone track.
    KIT_COMPARE_COLOR(kittest::at(image, segments[1]->x() + 4, 15), QColor(Qt::white));
    // 4 points into a segment at half height lies before its title, so the sample shows the
    // background alone.
    KIT_COMPARE_COLOR(kittest::at(image, segments[0]->x() + 4, 15), HL::stone);
    QTest::mouseClick(segments[0], Qt::LeftButton);
    QTest::mouseClick(segments[1], Qt::LeftButton);
    // The callback also runs for the segment that is selected already, so an owner has to cope
    // with being told its current choice again.
    QCOMPARE(calls, (QList<int>{0, 1}));
    QCOMPARE(seg.selected(), 1); // the owner moves the selection
    seg.setSelected(0);
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&seg), segments[0]->x() + 4, 15),
                      QColor(Qt::white));
    seg.setSelected(7); // out of range: nothing selected
    const QImage none = kittest::render(&seg);
    // An index outside the list is accepted and clears the highlight from all segments, which
    // gives an owner a way to show no choice.
    for (QAbstractButton* s : segments)
        KIT_COMPARE_COLOR(kittest::at(none, s->x() + 4, 15), HL::stone);
    QCOMPARE(segments[2]->accessibleName(), QStringLiteral("Workers"));
}

// Two ways to share out width. The normal control fills what it is given: 352 less 2 at each end
// and two gaps of 2 leaves 344 for three segments, about 114.7 each, so whole widths may differ by
// 1. The small one gives each segment its own title's width plus 20.
void TestControls::segSizes() {
    Seg normal({QStringLiteral("Overview"), QStringLiteral("DNS"), QStringLiteral("Traffic")}, 0,
               false, [](int) {});
    kittest::layOut(&normal, QSize(352, normal.sizeHint().height()));
    QCOMPARE(normal.height(), 2 + 26 + 2);
    const QList<QAbstractButton*> n = normal.segments();
    QCOMPARE(n[0]->x(), 2);
    QCOMPARE(n[2]->geometry().right() + 1, 352 - 2);
    QVERIFY(std::abs(n[0]->width() - n[1]->width()) <= 1); // they share the width
    QCOMPARE(n[1]->x() - n[0]->geometry().right() - 1, 2);

    Seg small({QStringLiteral("24h"), QStringLiteral("7d"), QStringLiteral("30d")}, 0, true,
              [](int) {});
    kittest::layOut(&small);
    const QList<QAbstractButton*> s = small.segments();
    QCOMPARE(s[0]->height(), 22);
    // The same 2 points above and below as in the normal size: 2 + 22 + 2.
    QCOMPARE(small.height(), 26);
    const QFont font = Kit::font(11.5, QFont::Medium);
    QCOMPARE(s[1]->width(), int(std::ceil(Kit::textWidth(font, QStringLiteral("7d")) + 20)));
    QCOMPARE(small.width(), 2 + s[0]->width() + 2 + s[1]->width() + 2 + s[2]->width() + 2);
}

void TestControls::searchFieldWritesEveryKeystroke() {
    QStringList seen;
    QString text;
    // The setter stores the text as well as recording it, so that the field reads back what was
    // just typed.
    SearchField field(QStringLiteral("Filter records"), {[&text] { return text; },
                                                         [&](QString v) {
                                                             text = v;
                                                             seen.append(v);
                                                         }});
    kittest::layOut(&field, QSize(300, 30));
    QCOMPARE(field.height(), 30);
    QCOMPARE(field.edit()->placeholderText(), QStringLiteral("Filter records"));
    QTest::keyClicks(field.edit(), QStringLiteral("mx<b>"));
    // Each key writes the whole text so far, not just the new character, and `<b>` passes through
    // as ordinary characters.
    QCOMPARE(seen, (QStringList{QStringLiteral("m"), QStringLiteral("mx"), QStringLiteral("mx<"),
                                QStringLiteral("mx<b"), QStringLiteral("mx<b>")}));
    QCOMPARE(text, QStringLiteral("mx<b>"));
    // Changed by its owner: shown, the cursor kept where it can be.
    field.edit()->setCursorPosition(2);
    // The owner changes the text directly; the field learns of it only at sync(). The cursor at 2
    // still fits into the 4 characters of `mail` and stays there.
    text = QStringLiteral("mail");
    field.sync();
    QCOMPARE(field.edit()->text(), QStringLiteral("mail"));
    QCOMPARE(field.edit()->cursorPosition(), 2);
    QCOMPARE(seen.size(), 5); // showing the owner's text writes nothing back
}

// The placeholder also serves as the accessible name. It can change while the field is shown, as a
// record count does, and both have to follow.
void TestControls::searchFieldPlaceholder() {
    SearchField field(QStringLiteral("Search 0 records"), Kit::Binding<QString>::stored({}));
    // The interface is asked for on the inner edit, the widget that takes the focus, and is then
    // used again after the change to show that it reports the current name.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(field.edit());
    QVERIFY(a11y);
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Search 0 records"));
    field.setPlaceholder(QStringLiteral("Search 42 records"));
    QCOMPARE(field.placeholder(), QStringLiteral("Search 42 records"));
    QCOMPARE(field.edit()->placeholderText(), QStringLiteral("Search 42 records"));
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Search 42 records"));
}

void TestControls::searchFieldPaddingFocusesTheField() {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* field = new SearchField(QStringLiteral("Filter"), Kit::Binding<QString>::stored({}));
    box->addWidget(other);
    box->addWidget(field);
    // Without an active window setFocus() would not make hasFocus() true, and the loop would fail
    // before testing the click.
    QVERIFY(activate(&window, QSize(300, 100)));
    // The leading padding, the glyph, and the trailing padding.
    for (int x : {3, 14, field->width() - 3}) {
        // The focus is moved away before each click, so that each position has to bring it back by
        // itself.
        other->setFocus();
        QVERIFY(other->hasFocus());
        // The click goes to the outer field, not to its edit, so the field has to pass the focus
        // on.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(x, 15));
        QVERIFY2(field->edit()->hasFocus(), qPrintable(QString::number(x)));
    }
}

void TestControls::dashboardLinkOpensTheBrowser() {
    // Takes over https addresses for as long as this object lives, so no real browser opens. Its
    // destructor hands them back when the test returns, also after a failed check.
    kittest::Browser browser;
    DashboardLink link(QStringLiteral("Open R2"), QStringLiteral("0123abcd/r2/overview"),
                       {.small = true});
    kittest::layOut(&link);
    QCOMPARE(link.height(), 24);
    QVERIFY(!link.primary());
    QTest::mouseClick(&link, Qt::LeftButton);
    // This path starts with a slash and the first one did not; both must give an address with a
    // single slash after the host.
    link.setPath(QStringLiteral("/0123abcd/example.com/dns/records"));
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(browser.opened(),
             (QList<QUrl>{QUrl(QStringLiteral("https://dash.cloudflare.com/0123abcd/r2/overview")),
                          QUrl(QStringLiteral(
                              "https://dash.cloudflare.com/0123abcd/example.com/dns/records"))}));

    // With an opener of its own the link goes through it, not the browser.
    QList<QUrl> opened;
    link.setOpener([&opened](const QUrl& url) { opened.append(url); });
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral(
                         "https://dash.cloudflare.com/0123abcd/example.com/dns/records"))});
    // Still the two addresses from before: the third click went to the opener alone.
    QCOMPARE(browser.opened().size(), 2);
}

void TestControls::textButton() {
    int runs = 0;
    TextButton button("plus", QStringLiteral("Add another token"), [&runs] { ++runs; });
    const QImage image = kittest::layOutAndRender(&button);
    const QFont font = Kit::font(12, QFont::Medium);
    const qreal icon = Kit::symbolSize("plus", 12).width();
    // The width has no inset on either side: the symbol, 4 points and the title, rounded up to
    // whole points.
    QCOMPARE(button.width(),
             int(std::ceil(icon + 4 + Kit::textWidth(font, QStringLiteral("Add another token")))));
    QCOMPARE(button.accessibleName(), QStringLiteral("Add another token"));
    // The symbol comes first, in the soft ink; nothing is drawn behind it.
    bool inked = false;
    // Half a point is one pixel at ratio 2, so the scan looks at each pixel column of the symbol
    // along its middle line and stops at the first dark one. It does not rely on where exactly the
    // plus has its strokes.
    for (qreal x = 0; x < icon && !inked; x += 0.5)
        inked = kittest::at(image, x, button.height() / 2.0).red() < 200;
    QVERIFY(inked);
    KIT_COMPARE_COLOR(kittest::at(image, button.width() - 0.5, 0.5), QColor(Qt::white));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);
}

// The inset applies to the two boxed faces. The symbol face has no box and takes the fixed size it
// is built with, so its 0 is not used for a width.
void TestControls::menuFaces_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("height");
    QTest::addColumn<qreal>("inset");
    QTest::newRow("beside a search field") << "filter" << 28 << 12.0;
    QTest::newRow("in a form row") << "field" << 26 << 10.0;
    QTest::newRow("a row's options") << "symbol" << 22 << 0.0;
}

void TestControls::menuFaces() {
    QFETCH(QString, face);
    QFETCH(int, height);
    QFETCH(qreal, inset);
    // The `&` and `<b>` must be drawn as they stand: read as a shortcut mark or a tag they would
    // be missing, and the width below would not add up.
    const QString value = QStringLiteral("R&D <b>");
    std::unique_ptr<MenuButton> button;
    if (face == QLatin1String("symbol"))
        button.reset(new MenuButton("ellipsis", 12, HL::inkSoft, QSize(22, 22),
                                    QStringLiteral("Token options")));
    else
        button = std::make_unique<MenuButton>(
            value, face == QLatin1String("filter") ? MenuButton::kFilterBox : MenuButton::kFieldBox,
            QStringLiteral("Token options"));
    const QImage image = kittest::layOutAndRender(button.get());
    QCOMPARE(button->height(), height);
    QCOMPARE(button->accessibleName(), QStringLiteral("Token options"));
    // The symbol face is a bare 22-point square. The checks of value, chevron and border that
    // follow apply to boxed faces alone.
    if (!button->boxed()) {
        QCOMPARE(button->width(), 22);
        return;
    }
    // The value as written and an up-and-down chevron 6 points after it, on white in a grey box.
    const qreal chevron = Kit::symbolSize("chevron.up.chevron.down", 8).width();
    // For the box beside a search field that is 24 + text + 6 + chevron, for the one in a form row
    // 20 + text + 6 + chevron.
    QCOMPARE(button->width(),
             int(std::ceil(2 * inset + Kit::textWidth(Kit::font(13, QFont::Medium), value) + 6 +
                           chevron)));
    // Half the inset, 6 or 5 points in, lies between the border and the first letter.
    KIT_COMPARE_COLOR(kittest::at(image, inset / 2, height / 2.0), QColor(Qt::white));
    KIT_COMPARE_COLOR(kittest::at(image, 0.25, height / 2.0), HL::lineStrong);
    // Disabled it is drawn at 0.4 and opens nothing.
    button->setEnabled(false);
    KIT_COMPARE_COLOR(kittest::at(kittest::render(button.get()), 0.25, height / 2.0),
                      kittest::over(QColor::fromRgbF(HL::lineStrong.redF(), HL::lineStrong.greenF(),
                                                     HL::lineStrong.blueF(), 0.4)));
    bool built = false;
    // The builder fills the menu when it opens, so one that has not run shows that the click
    // opened nothing.
    button->setBuilder([&built](QMenu*) { built = true; });
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QVERIFY(!built);
}

void TestControls::menuOpensWithTheStateOfTheMoment() {
    QString type = QStringLiteral("All types");
    MenuButton button(type, MenuButton::kFilterBox, QStringLiteral("Filter by record type"));
    // The builder runs anew for each opening, so the check mark is set from `type` as it is then.
    // It refers to `type` and `button`, which must outlive the menu; `entry` is copied into the
    // handler because the loop variable is gone by the time an item is chosen.
    button.setBuilder([&](QMenu* menu) {
        for (const QString& entry :
             {QStringLiteral("All types"), QStringLiteral("A"), QStringLiteral("R&D")})
            Kit::addMenuItem(menu, entry, entry == type, [&, entry] {
                type = entry;
                button.setValue(entry);
            });
    });
    kittest::layOut(&button);
    // The click returns while the menu is still up, so opening must not block; otherwise the test
    // could not go on to look at the items.
    QTest::mouseClick(&button, Qt::LeftButton); // a click opens it
    QPointer<QMenu> menu = button.findChild<QMenu*>();
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 3);
    // Menus read a single `&` as the mark of a shortcut letter, so it has to be doubled in the
    // action's text to be shown once.
    QCOMPARE(items[2]->text(), QStringLiteral("R&&D")); // shown as written, no shortcut letter
    QVERIFY(!items[0]->icon().isNull());                // the check mark on the current choice
    QVERIFY(items[1]->icon().isNull());
    // Runs the item's handler without a pointer. The menu stays as it is until closed, which is
    // why it is closed separately below.
    items[2]->trigger();
    QCOMPARE(type, QStringLiteral("R&D"));
    QCOMPARE(button.value(), QStringLiteral("R&D"));
    menu->close();
    // The closed menu is deleted through a deferred event, which has to be delivered by hand as no
    // event loop runs here. If closed menus stayed, each opening would leave another child on the
    // button.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(menu.isNull()); // a closed menu goes away
    // Opened again, it shows the new state.
    QPointer<QMenu> again = button.open();
    // The mark has moved from the first entry to the third, although the button itself was not
    // rebuilt.
    QVERIFY(again->actions()[0]->icon().isNull());
    QVERIFY(!again->actions()[2]->icon().isNull());
    again->close();
}

void TestControls::focusRingOnlyForTheKeyboard_data() {
    // `inside` tells where the ring is drawn: a row lies in a card and has it within its own
    // edges, the other controls have it around them.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inside");
    QTest::newRow("icon button") << "icon" << false;
    QTest::newRow("button") << "button" << false;
    QTest::newRow("primary button") << "primary" << false;
    QTest::newRow("row") << "row" << true;
    QTest::newRow("switch") << "switch" << false;
    QTest::newRow("segment") << "segment" << false;
    QTest::newRow("search field") << "search" << false;
    QTest::newRow("menu") << "menu" << false;
    QTest::newRow("text button") << "text" << false;
}

// One walk for every kind of control: Tab in, leave and enter as with the mouse, then Backtab in
// from the other side. The control stands between two line edits so that it can be reached from
// both directions, and the window is drawn with and without the ring to compare the pixels.
void TestControls::focusRingOnlyForTheKeyboard() {
    QFETCH(QString, kind);
    QFETCH(bool, inside);
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    // The margin leaves room for a ring outside the control and for the sample 5 points away from
    // it.
    box->setContentsMargins(20, 20, 20, 20);
    auto* before = new QLineEdit;
    box->addWidget(before);
    // `focusable` receives the focus from Tab, while `ringed` is the widget the ring is drawn
    // around. They are the same except in the search field.
    QWidget* focusable = nullptr;
    QWidget* ringed = nullptr;
    QWidget* last = nullptr; // reached first with Backtab, when not the control itself
    if (kind == QLatin1String("icon"))
        focusable = new IconButton("plus", QStringLiteral("Add record"), false, [] {});
    else if (kind == QLatin1String("button") || kind == QLatin1String("primary"))
        focusable =
            new HLButton(QStringLiteral("Save"), {.primary = kind == QLatin1String("primary")});
    else if (kind == QLatin1String("switch"))
        focusable = new HLSwitch(Kit::Binding<bool>::stored(true), false, QStringLiteral("Proxy"));
    else if (kind == QLatin1String("menu"))
        focusable =
            new MenuButton(QStringLiteral("Auto"), MenuButton::kFieldBox, QStringLiteral("TTL"));
    else if (kind == QLatin1String("text"))
        focusable = new TextButton("plus", QStringLiteral("Add another token"), [] {});
    if (focusable) {
        box->addWidget(focusable, 0, Qt::AlignLeft);
    } else if (kind == QLatin1String("row")) {
        auto* group = new HLGroup;
        auto* row = new HLRow(44, [] {});
        row->add(new RowText(QStringLiteral("example.com")));
        group->add(row);
        box->addWidget(group);
        focusable = row;
    } else if (kind == QLatin1String("segment")) {
        auto* seg = new Seg({QStringLiteral("24h"), QStringLiteral("7d")}, 1, true, [](int) {});
        box->addWidget(seg, 0, Qt::AlignLeft);
        // Each segment takes the focus by itself, so Tab from above reaches the first and Backtab
        // from below reaches the second.
        focusable = seg->segments()[0];
        last = seg->segments()[1];
    } else {
        auto* field = new SearchField(QStringLiteral("Filter"), Kit::Binding<QString>::stored({}));
        box->addWidget(field);
        // The inner edit has the focus, but the ring goes around the whole field.
        focusable = field->edit();
        ringed = field;
    }
    ringed = ringed ? ringed : focusable;
    last = last ? last : focusable;
    auto* after = new QLineEdit;
    box->addWidget(after);
    QVERIFY(activate(&window, QSize(320, 200)));

    // Reached with Tab: the ring shows.
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), focusable);
    QCOMPARE(Kit::focusRingTarget(), ringed);
    const QImage withRing = kittest::render(&window);
    // Focus leaves by a click elsewhere: gone. Clicked into: none.
    before->setFocus(Qt::MouseFocusReason);
    QVERIFY(!Kit::focusRingTarget());
    // The same window without a ring; it supplies the ground colours for the comparison at the
    // end.
    const QImage plain = kittest::render(&window);
    focusable->setFocus(Qt::MouseFocusReason);
    QVERIFY(focusable->hasFocus());
    QVERIFY(!Kit::focusRingTarget());
    // Gives the focus up, so that the Backtab below has to bring it to the control anew.
    focusable->clearFocus();
    // Reached backwards, with Backtab: shown again.
    after->setFocus(Qt::OtherFocusReason);
    // Qt expects Backtab together with Shift, as a real keyboard sends it.
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), last);
    // The segments are the one case where Backtab lands on a different widget than Tab did, and
    // there the ring surrounds that widget itself.
    QCOMPARE(Kit::focusRingTarget(), last == focusable ? ringed : last);

    // The ring is ink at low opacity over what lies there, just off the control's outline.
    const QPoint at = ringed->mapTo(&window, QPoint(0, ringed->height() / 2));
    // 1.5 points from the left edge at half height: outside the control, or inside it for a row.
    const qreal x = at.x() + (inside ? 1.5 : -1.5);
    const QColor ground = kittest::at(plain, x, at.y());
    const QColor ring = kittest::at(withRing, x, at.y());
    // The wider tolerance of 6 leaves room for small differences in how the thin ring is blended
    // at its edges.
    QVERIFY2(
        kittest::near(ring,
                      kittest::over(QColor::fromRgbF(HL::ink.redF(), HL::ink.greenF(),
                                                     HL::ink.blueF(), Kit::FocusRingStyle::opacity),
                                    ground),
                      6),
        qPrintable(ring.name() + QStringLiteral(" over ") + ground.name()));
    // Further off, nothing.
    const qreal off = at.x() + (inside ? 5 : -5);
    KIT_COMPARE_COLOR(kittest::at(withRing, off, at.y()), kittest::at(plain, off, at.y()));
}

void TestControls::focusRingFollowsItsControl() {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* spacer = new QWidget;
    spacer->setFixedHeight(10);
    auto* button = new HLButton(QStringLiteral("Save"));
    box->addWidget(before);
    box->addWidget(spacer);
    box->addWidget(button, 0, Qt::AlignLeft);
    // The stretch takes up the spare height, so enlarging the spacer from 10 to 60 moves the
    // button down by exactly 50.
    box->addStretch(1);
    QVERIFY(activate(&window, QSize(300, 200)));
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(Kit::focusRingTarget(), button);
    // The button's place is looked up on each call, so the same check works before and after the
    // move. The bare ground is white, so a red below 250 means that the ring covers this point.
    const auto ringAt = [&](const QImage& image) {
        const QPoint at = button->mapTo(&window, QPoint(0, button->height() / 2));
        return kittest::at(image, at.x() - 1.5, at.y()).red() < 250;
    };
    QVERIFY(ringAt(kittest::render(&window)));
    // The button moves down: the ring goes with it.
    spacer->setFixedHeight(60);
    // Delivers the pending layout request at once; without it the button would still be in its old
    // place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Above the button lie the line edit, two gaps of the layout's spacing and the 60-point
    // spacer.
    QCOMPARE(button->mapTo(&window, QPoint(0, 0)).y(),
             before->geometry().bottom() + 1 + 2 * box->spacing() + 60);
    QVERIFY(ringAt(kittest::render(&window)));
    // The button goes away: so does the ring, and nothing is left pointing at it.
    delete button;
    QVERIFY(!Kit::focusRingTarget());
    // Drawing once more after the deletion would bring out a ring that still refers to the button.
    kittest::render(&window);
}

// A click that changes the screen hides the focused control, and Qt moves focus on to the next
// one with the Tab reason: that is not the keyboard's doing, and no ring shows. A Tab key after
// it does show one.
void TestControls::noRingAfterAClick() {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* oldScreen = new QWidget;
    auto* oldBox = new QVBoxLayout(oldScreen);
    auto* focused = new HLButton(QStringLiteral("Refresh"));
    oldBox->addWidget(focused);
    auto* group = new HLGroup;
    // The click hides the parent of both the row and the focused button, so the row vanishes while
    // handling its own click.
    auto* row = new HLRow(44, [oldScreen] { oldScreen->hide(); });
    row->add(new RowText(QStringLiteral("example.com")));
    group->add(row);
    oldBox->addWidget(group);
    box->addWidget(oldScreen);
    auto* back = new IconButton("chevron.left", QStringLiteral("Back"), false, [] {});
    box->addWidget(back);
    auto* after = new QLineEdit;
    box->addWidget(after);
    QVERIFY(activate(&window, QSize(300, 240)));
    // Gives the focus the way an activated window does, which is not the keyboard's doing, so the
    // test starts without a ring.
    focused->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(!Kit::focusRingTarget());

    QTest::mouseClick(row, Qt::LeftButton);
    QVERIFY(oldScreen->isHidden());
    // Hiding the old screen leaves the Back button as the next widget that can take the focus, so
    // Qt moves it there.
    QCOMPARE(QApplication::focusWidget(), back);
    QVERIFY(!Kit::focusRingTarget());
    // The focus reason alone does not decide: after a click even the Tab reason is not taken for
    // the keyboard.
    QVERIFY(!Kit::isKeyboardFocus(Qt::TabFocusReason));

    // Tab goes on to the line edit and Backtab returns, so the focus ends on the same button as
    // after the click, this time through keys and with a ring.
    QTest::keyClick(back, Qt::Key_Tab);
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), back);
    QCOMPARE(Kit::focusRingTarget(), back);
}

// Creates the QApplication and runs the slots in their declared order. The moc file has to follow,
// as the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
