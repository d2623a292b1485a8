// Buttons and inputs: the press scale, icon buttons (hover, spinning, tooltip), text buttons
// (sizes, colours, disabled), the switch and its binding, the segmented control, the search
// field and the dashboard link.

#include "KitRender.h"

#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"

#include <QAccessible>
#include <QLineEdit>
#include <QVariantAnimation>
#include <QtTest>

namespace {

// Runs a widget's animation to its end, as a screenshot needs it.
void finish(QObject* owner) {
    for (auto* animation : owner->findChildren<QVariantAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
}

} // namespace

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
    void switchFlipsItsBinding();
    void disabledSwitchStays();
    void switchFollowsItsOwner();
    void segSelects();
    void segSizes();
    void searchFieldWritesEveryKeystroke();
    void dashboardLinkOpensTheBrowser();
};

void TestControls::pressScale() {
    HLButton button(QStringLiteral("Save"), {}, true);
    kittest::layOut(&button);
    auto* animation = button.press()->findChild<QVariantAnimation*>();
    QVERIFY(animation);
    QCOMPARE(button.press()->scale(), 1.0);
    QTest::mousePress(&button, Qt::LeftButton);
    QVERIFY(button.press()->animating());
    QCOMPARE(animation->duration(), PressStyle::kDurationMs);
    QCOMPARE(animation->duration(), 140);
    QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutCubic);
    finish(&button);
    QCOMPARE(button.press()->scale(), 0.95);
    // Shrunk about its centre: the edge of the pressed button shows the ground.
    const QImage pressed = kittest::render(&button);
    KIT_COMPARE_COLOR(kittest::at(pressed, 0.5, button.height() / 2.0), QColor(Qt::white));
    KIT_COMPARE_COLOR(kittest::at(pressed, 3, button.height() / 2.0), HL::ink);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QVERIFY(button.press()->animating());
    QCOMPARE(animation->startValue().toReal(), 0.95);
    finish(&button);
    QCOMPARE(button.press()->scale(), 1.0);
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&button), 0.5, button.height() / 2.0), HL::ink);
}

void TestControls::iconButton() {
    int runs = 0;
    IconButton button("arrow.clockwise", QStringLiteral("Refresh <all> & more"), false, [&runs] { ++runs; });
    const QImage idle = kittest::layOutAndRender(&button);
    QCOMPARE(button.size(), QSize(28, 28));
    QCOMPARE(button.accessibleName(), QStringLiteral("Refresh <all> & more"));
    QVERIFY(Qt::mightBeRichText(button.toolTip()));
    QVERIFY(button.toolTip().contains(QStringLiteral("Refresh &lt;all&gt; &amp; more")));
    KIT_COMPARE_COLOR(kittest::at(idle, 3, 14), QColor(Qt::white));
    kittest::enter(&button);
    QVERIFY(button.hovered());
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&button), 3, 14), HL::stone);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);
}

void TestControls::iconButtonSpinning() {
    int runs = 0;
    IconButton button("arrow.clockwise", QStringLiteral("Refresh"), true, [&runs] { ++runs; });
    kittest::layOut(&button);
    kittest::enter(&button);
    // The whole label, its fill included, at 0.45.
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&button), 3, 14), kittest::over(QColor::fromRgbF(
        HL::stone.redF(), HL::stone.greenF(), HL::stone.blueF(), 0.45)));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1); // still clickable
    button.setSpinning(false);
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&button), 3, 14), HL::stone);
}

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
    HLButton button(title, icon ? Kit::Symbol("square.and.arrow.down") : Kit::Symbol(), false, small);
    kittest::layOut(&button);
    QCOMPARE(button.height(), height);
    qreal width = 2 * inset + Kit::textWidth(Kit::font(titlePoints, QFont::Medium), title);
    if (icon)
        width += 6 + Kit::symbolSize("square.and.arrow.down", iconPoints).width();
    QCOMPARE(button.width(), int(std::ceil(width)));
}

void TestControls::buttonColours() {
    HLButton normal(QStringLiteral("Cancel"));
    const QImage n = kittest::layOutAndRender(&normal);
    KIT_COMPARE_COLOR(kittest::at(n, 4, 14), QColor(Qt::white));
    KIT_COMPARE_COLOR(kittest::at(n, 0.25, 14), HL::lineStrong);
    HLButton primary(QStringLiteral("Save"), {}, true);
    const QImage p = kittest::layOutAndRender(&primary);
    KIT_COMPARE_COLOR(kittest::at(p, 4, 14), HL::ink);
    KIT_COMPARE_COLOR(kittest::at(p, 0.25, 14), HL::ink); // no border
    QVERIFY(std::abs(primary.shadow().color.alphaF() - 0.2) < 1e-4);
    QVERIFY(std::abs(normal.shadow().color.alphaF() - 0.04) < 1e-4);
    QCOMPARE(normal.shadow().dy, 1.0);
}

void TestControls::disabledButton() {
    int runs = 0;
    HLButton button(QStringLiteral("R&D"), {}, true, false, true, [&runs] { ++runs; });
    const QImage image = kittest::layOutAndRender(&button);
    QVERIFY(!button.isEnabled());
    KIT_COMPARE_COLOR(kittest::at(image, 4, 14),
                      kittest::over(QColor::fromRgbF(HL::ink.redF(), HL::ink.greenF(), HL::ink.blueF(), 0.4)));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 0);
    QCOMPARE(button.accessibleName(), QStringLiteral("R&D")); // "&" is no shortcut mark
    QVERIFY(button.shortcut().isEmpty());
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);
}

void TestControls::switchFlipsItsBinding() {
    bool value = false;
    int writes = 0;
    HLSwitch toggle({[&value] { return value; }, [&](bool v) { value = v; ++writes; }}, false,
                     QStringLiteral("SSL alerts"));
    kittest::layOut(&toggle);
    QCOMPARE(toggle.size(), QSize(36, 20));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&toggle);
    QVERIFY(a11y);
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("SSL alerts"));
    QCOMPARE(a11y->text(QAccessible::Value), QStringLiteral("Off"));
    QImage image = kittest::render(&toggle);
    KIT_COMPARE_COLOR(kittest::at(image, 33, 10), HL::lineStrong);
    KIT_COMPARE_COLOR(kittest::at(image, 10, 10), QColor(Qt::white)); // the knob at the leading end

    QTest::mouseClick(&toggle, Qt::LeftButton);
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
    image = kittest::render(&toggle);
    KIT_COMPARE_COLOR(kittest::at(image, 3, 10), HL::ink);
    KIT_COMPARE_COLOR(kittest::at(image, 26, 10), QColor(Qt::white)); // the knob at the trailing end

    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(!value);
    QCOMPARE(writes, 2);
}

void TestControls::disabledSwitchStays() {
    auto binding = Kit::Binding<bool>::stored(true);
    HLSwitch toggle(binding, true, QStringLiteral("Development mode"));
    const QImage image = kittest::layOutAndRender(&toggle);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(binding.get());
    QVERIFY(toggle.isOn());
    QVERIFY(!toggle.animating());
    KIT_COMPARE_COLOR(kittest::at(image, 3, 10),
                      kittest::over(QColor::fromRgbF(HL::ink.redF(), HL::ink.greenF(), HL::ink.blueF(), 0.4)));
    // A constant binding, enabled, never flips either.
    HLSwitch constant(Kit::Binding<bool>::constant(false), false, QStringLiteral("Fixed"));
    kittest::layOut(&constant);
    QTest::mouseClick(&constant, Qt::LeftButton);
    QVERIFY(!constant.isOn());
}

void TestControls::switchFollowsItsOwner() {
    auto binding = Kit::Binding<bool>::stored(false);
    HLSwitch toggle(binding, false, QStringLiteral("Alerts"));
    binding.set(true); // changed elsewhere
    QVERIFY(!toggle.isOn());
    toggle.sync();
    QVERIFY(toggle.isOn());
    QVERIFY(toggle.animating());
}

void TestControls::segSelects() {
    QList<int> calls;
    Seg seg({QStringLiteral("Domains"), QStringLiteral("R2"), QStringLiteral("Workers")}, 1, false,
            [&calls](int i) { calls.append(i); });
    const QImage image = kittest::layOutAndRender(&seg, QSize(352, 30));
    const QList<QAbstractButton*> segments = seg.segments();
    QCOMPARE(segments.size(), 3);
    // The selected segment lies on white, the others on the stone track.
    KIT_COMPARE_COLOR(kittest::at(image, segments[1]->x() + 4, 15), QColor(Qt::white));
    KIT_COMPARE_COLOR(kittest::at(image, segments[0]->x() + 4, 15), HL::stone);
    QTest::mouseClick(segments[0], Qt::LeftButton);
    QTest::mouseClick(segments[1], Qt::LeftButton);
    QCOMPARE(calls, (QList<int>{0, 1}));
    QCOMPARE(seg.selected(), 1); // the owner moves the selection
    seg.setSelected(0);
    KIT_COMPARE_COLOR(kittest::at(kittest::render(&seg), segments[0]->x() + 4, 15), QColor(Qt::white));
    seg.setSelected(7); // out of range: nothing selected
    const QImage none = kittest::render(&seg);
    for (QAbstractButton* s : segments)
        KIT_COMPARE_COLOR(kittest::at(none, s->x() + 4, 15), HL::stone);
    QCOMPARE(segments[2]->accessibleName(), QStringLiteral("Workers"));
}

void TestControls::segSizes() {
    Seg normal({QStringLiteral("Overview"), QStringLiteral("DNS"), QStringLiteral("Traffic")}, 0, false, [](int) {});
    kittest::layOut(&normal, QSize(352, normal.sizeHint().height()));
    QCOMPARE(normal.height(), 2 + 26 + 2);
    const QList<QAbstractButton*> n = normal.segments();
    QCOMPARE(n[0]->x(), 2);
    QCOMPARE(n[2]->geometry().right() + 1, 352 - 2);
    QVERIFY(std::abs(n[0]->width() - n[1]->width()) <= 1); // they share the width
    QCOMPARE(n[1]->x() - n[0]->geometry().right() - 1, 2);

    Seg small({QStringLiteral("24h"), QStringLiteral("7d"), QStringLiteral("30d")}, 0, true, [](int) {});
    kittest::layOut(&small);
    const QList<QAbstractButton*> s = small.segments();
    QCOMPARE(s[0]->height(), 22);
    QCOMPARE(small.height(), 26);
    const QFont font = Kit::font(11.5, QFont::Medium);
    QCOMPARE(s[1]->width(), int(std::ceil(Kit::textWidth(font, QStringLiteral("7d")) + 20)));
    QCOMPARE(small.width(), 2 + s[0]->width() + 2 + s[1]->width() + 2 + s[2]->width() + 2);
}

void TestControls::searchFieldWritesEveryKeystroke() {
    QStringList seen;
    QString text;
    SearchField field(QStringLiteral("Filter records"),
                      {[&text] { return text; }, [&](QString v) { text = v; seen.append(v); }});
    kittest::layOut(&field, QSize(300, 30));
    QCOMPARE(field.height(), 30);
    QCOMPARE(field.edit()->placeholderText(), QStringLiteral("Filter records"));
    QTest::keyClicks(field.edit(), QStringLiteral("mx<b>"));
    QCOMPARE(seen, (QStringList{QStringLiteral("m"), QStringLiteral("mx"), QStringLiteral("mx<"),
                                QStringLiteral("mx<b"), QStringLiteral("mx<b>")}));
    QCOMPARE(text, QStringLiteral("mx<b>"));
    // Changed by its owner: shown, the cursor kept where it can be.
    field.edit()->setCursorPosition(2);
    text = QStringLiteral("mail");
    field.sync();
    QCOMPARE(field.edit()->text(), QStringLiteral("mail"));
    QCOMPARE(field.edit()->cursorPosition(), 2);
    QCOMPARE(seen.size(), 5); // showing the owner's text writes nothing back
}

void TestControls::dashboardLinkOpensTheBrowser() {
    kittest::Browser browser;
    DashboardLink link(QStringLiteral("Open R2"), QStringLiteral("0123abcd/r2/overview"), true);
    kittest::layOut(&link);
    QCOMPARE(link.height(), 24);
    QVERIFY(!link.primary());
    QTest::mouseClick(&link, Qt::LeftButton);
    link.setPath(QStringLiteral("/0123abcd/example.com/dns/records"));
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(browser.opened(),
             (QList<QUrl>{QUrl(QStringLiteral("https://dash.cloudflare.com/0123abcd/r2/overview")),
                          QUrl(QStringLiteral("https://dash.cloudflare.com/0123abcd/example.com/dns/records"))}));

    // With an opener of its own the link goes through it, not the browser.
    QList<QUrl> opened;
    link.setOpener([&opened](const QUrl& url) { opened.append(url); });
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://dash.cloudflare.com/0123abcd/example.com/dns/records"))});
    QCOMPARE(browser.opened().size(), 2);
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
