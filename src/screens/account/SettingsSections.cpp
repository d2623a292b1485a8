// The settings screen's sections after the tokens: what the token may do, the refresh interval,
// updates and the general switches. Each control shows the store (or the updater) as it is and
// writes back only what the user changed, and only when it differs: showing the screen writes
// nothing.

#include "screens/account/SettingsView.h"

#include "core/AppStore.h"
#include "core/Updater.h"
#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Slider.h"

#include <QBoxLayout>

#include <algorithm>

namespace {

// Builds four sections of the screen once and afterwards refreshes their widgets in place. The
// build functions store the created widgets in members, and applySections writes the values of a
// look into them, so each build function has to run before the first apply. Changes by the user go
// the other way: a switch's binding or the slider's signal hands the new value to the store or the
// updater. Rows are matched to the look by position, so the order in which they are built matters.
constexpr int kFewestMinutes = int(Prefs::kFewestRefreshMinutes);
constexpr int kMostMinutes = int(Prefs::kMostRefreshMinutes);

} // namespace

// `text` hands the caption part back to callers that rewrite the subtitle later, as the automatic
// update check does. The general switches leave it null because their subtitles are fixed.
HLRow* SettingsView::toggleRow(const QString& title, const QString& subtitle, HLSwitch* toggle,
                               RowText** text) {
    auto* row = new HLRow(44);
    auto* texts = new RowText(title, subtitle);
    row->add(texts, 1);
    row->add(toggle);
    if (text)
        *text = texts;
    return row;
}

// The pointer to member lets one function serve each boolean preference. The switch is also
// appended to m_general, so the order of calls decides the order of generalSwitches() and of the
// syncs in applySections.
HLSwitch* SettingsView::preferenceSwitch(const QString& title, bool Prefs::*field) {
    // Both lambdas live as long as the switch and hold a QPointer, not a reference. Once the store
    // is destroyed, the getter yields false and the setter does nothing.
    const QPointer<AppStore> target = storePointer();
    Kit::Binding<bool> binding{[target, field] { return target && target->prefs().*field; },
                               [target, field](bool on) {
                                   if (target && target->prefs().*field != on)
                                       target->updatePrefs(
                                           [field, on](Prefs& prefs) { prefs.*field = on; });
                               }};
    auto* toggle = new HLSwitch(std::move(binding), false, title);
    m_general.push_back(toggle);
    return toggle;
}

// ---- Permissions ----------------------------------------------------------------------------

QWidget* SettingsView::buildPermissions() {
    auto* group = new HLGroup;
    const std::shared_ptr<const Seams> seams = context().seams;
    // Rows are made for the capabilities the store lists now. applySections pairs row i with
    // look.permissions[i], and a capability that appeared later would get no row.
    for (const Capability& cap : store().caps()) {
        // The clock captures its own shared pointer to the seams, so they stay alive as long as
        // the row can ask for the time.
        m_permissions.push_back(new PermissionRow(cap.title, [seams] { return seams->now(); }));
        group->add(m_permissions.back());
    }
    return sectionOf({new SectionLabel(QStringLiteral("What this token can do")), group});
}

// ---- Refresh --------------------------------------------------------------------------------

QWidget* SettingsView::buildRefresh() {
    m_refreshCaption = new CaptionLine(0);
    m_slider =
        new HLSlider(kFewestMinutes, kMostMinutes, QStringLiteral("Refresh interval in minutes"));
    const QPointer<AppStore> target = storePointer();
    // Only a move of the user's reaches here: the screen reflects the store without signals.
    connect(m_slider, &QAbstractSlider::valueChanged, this, [target](int minutes) {
        // The lambda tests the pointer first because the store can go before the slider does. With
        // 5 minutes stored, a move to 5 writes nothing and a move to 6 writes once.
        if (target && target->prefs().refreshMinutes != minutes)
            target->updatePrefs([minutes](Prefs& prefs) { prefs.refreshMinutes = minutes; });
    });

    auto* ends = new QHBoxLayout;
    ends->setContentsMargins(0, 0, 0, 0);
    const QFont endFont = Kit::font(11, QFont::Normal, Kit::Design::mono);
    // Both end labels are fixed text, not derived from kFewestMinutes and kMostMinutes. A change
    // to those bounds has to be made here too.
    ends->addWidget(new Kit::TextLine(QStringLiteral("1 min"), endFont, HL::faint));
    ends->addStretch(1);
    ends->addWidget(new Kit::TextLine(QStringLiteral("15 min"), endFont, HL::faint));

    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(4);
    stack->addWidget(m_slider);
    stack->addLayout(ends);
    auto* group = new HLGroup;
    group->add(inner);
    return sectionOf({m_refreshCaption, group});
}

// ---- Updates --------------------------------------------------------------------------------

QWidget* SettingsView::buildUpdates() {
    // The updater is used without a null check and its plain pointer is captured by the lambdas
    // below, so it must exist when the section is built and outlive these controls.
    Updater* checker = context().updater;
    m_updatesLabel = new SectionLabel(QStringLiteral("Updates"));
    Kit::Binding<bool> automatic{[checker] { return checker->automaticallyChecks(); },
                                 [checker](bool on) {
                                     // A disabled updater is never written to, even if the
                                     // switch's binding is called while the switch is greyed out.
                                     if (checker->isEnabled())
                                         checker->setAutomaticallyChecks(on);
                                 }};
    const QString autoTitle = QStringLiteral("Automatically check for updates");
    // The second argument is the disabled state, hence the negation. It holds only for the start:
    // applySections follows `updates.autoEnabled` from then on.
    m_autoCheck = new HLSwitch(std::move(automatic), !checker->isEnabled(), autoTitle);
    auto* group = new HLGroup;
    // The subtitle starts empty because it depends on the updater's state. applySections fills it
    // through m_autoCheckText.
    group->add(toggleRow(autoTitle, QString(), m_autoCheck, &m_autoCheckText));

    auto* check = new HLRow(44);
    check->add(new RowText(QStringLiteral("Check for Updates\u2026"),
                           QStringLiteral("Find a newer release and open its page")),
               1);
    // canCheck() is read once here for the first display, and applySections enables or disables
    // the button when the answer changes.
    m_check =
        new HLButton(QStringLiteral("Check"), {.small = true, .disabled = !checker->canCheck()},
                     [checker] { checker->checkForUpdates(); });
    check->add(m_check);
    group->add(check);
    return sectionOf({m_updatesLabel, group});
}

// ---- General --------------------------------------------------------------------------------

// In the order of `Look::general`.
QWidget* SettingsView::buildGeneral() {
    auto* group = new HLGroup;
    // The title is used twice: as the row's text and as the title passed to the switch, so the two
    // cannot drift apart.
    const auto add = [this, group](const QString& title, const QString& subtitle,
                                   bool Prefs::*field) {
        group->add(toggleRow(title, subtitle, preferenceSwitch(title, field)));
    };
    // `Look::general` is an array of four, one entry for each call below. A fifth switch needs a
    // larger array and the same position in both.
    add(QStringLiteral("Open at login"), QStringLiteral("Start in the tray when you log in"),
        &Prefs::openAtLogin);
    add(QStringLiteral("Certificate expiry alerts"),
        QStringLiteral("Notify 14 days before a cert expires"), &Prefs::sslAlerts);
    add(QStringLiteral("Traffic spike alerts"), QStringLiteral("Notify when requests jump 3x"),
        &Prefs::spikeAlerts);
    add(QStringLiteral("Warn about unproxied records"),
        QStringLiteral("Flag DNS records exposing origin IPs"), &Prefs::warnUnproxied);
    return sectionOf({new SectionLabel(QStringLiteral("General")), group});
}

// ---- Apply ----------------------------------------------------------------------------------

void SettingsView::applySections(const Look& look) {
    // The store's rows never change in number or order.
    for (std::size_t i = 0; i < std::min(look.permissions.size(), m_permissions.size()); ++i)
        m_permissions[i]->setLook(look.permissions[i]);

    // A CaptionLine shows its texts as written, so the capitals have to be in the string itself.
    m_refreshCaption->setTexts(QStringLiteral("REFRESH"), look.interval);
    // Never under the user's hand.
    if (!m_slider->isSliderDown() && m_slider->value() != look.slider)
        m_slider->reflect(look.slider);

    const UpdatesLook& updates = look.updates;
    m_updatesLabel->setTexts(QStringLiteral("Updates"), updates.version);
    m_autoCheckText->setSubtitle(updates.autoCheck);
    if (m_autoCheck->isEnabled() != updates.autoEnabled)
        m_autoCheck->setEnabled(updates.autoEnabled);
    m_autoCheck->sync(); // its binding reads the same state as `updates.automatic`
    if (m_check->isEnabled() != updates.canCheck)
        m_check->setEnabled(updates.canCheck);

    for (HLSwitch* toggle : m_general)
        toggle->sync(); // their bindings read the same preferences as `look.general`
}
