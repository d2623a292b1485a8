// The settings screen's frame: header, sections, footer; the add request from the header's menu;
// the permission probe while shown; and sign-out with its confirmation.

#include "screens/account/SettingsView.h"

#include "core/AppStore.h"
#include "core/Updater.h"
#include "kit/Buttons.h"
#include "kit/Headers.h"
#include "kit/Screen.h"

#include <QTimer>

SettingsView::SettingsView(ScreenContext context, QWidget* parent)
    : ScreenView(std::move(context), parent)
    , m_gate(new SaveGate(&store(), this)) {
    connect(m_gate, &SaveGate::changed, this, [this] { syncForm(); });
    auto* header = new SubHeader(QStringLiteral("Connection "), QStringLiteral("settings"),
                                 std::nullopt, false, [this] { goBack(); });
    Screen* frame = setScaffold(header, nullptr);
    frame->addContent(buildTokenSection());
    frame->addContent(buildPermissions());
    frame->addContent(buildRefresh());
    frame->addContent(buildUpdates());
    frame->addContent(buildGeneral());

    m_signOut =
        new HLButton(QStringLiteral("Sign out"), {.small = true}, [this] { signOutAsked(); });
    m_done = new HLButton(QStringLiteral("Done"), {.primary = true, .small = true},
                          [this] { goBack(); });
    frame->addFooter(m_signOut);
    frame->addFooterStretch();
    frame->addFooter(m_done);
}

QString SettingsView::removalFailedText(const QString& why) {
    const QString text = QStringLiteral("Couldn't remove the token from the keyring.");
    return why.isEmpty() ? text : text + QLatin1Char(' ') + why;
}

void SettingsView::goBack() {
    writableStore().setRoute(store().settingsReturn());
}

void SettingsView::sync() {
    apply(look(store().prefs(), store().tokenValid(), store().tokenError(), store().caps(),
               store().probing() || store().loading(), updaterState(), draft()));
    if (store().addingToken())
        queueAddRequest();
    startProbe();
}

void SettingsView::apply(const Look& look) {
    applyTokens(look.tokens);
    applySections(look);
    m_signOut->setTitle(look.signOut);
}

SettingsView::UpdaterState SettingsView::updaterState() const {
    const Updater& checker = updater();
    return {checker.version(), checker.isEnabled(), checker.canCheck(),
            checker.automaticallyChecks()};
}

void SettingsView::appeared() {
    queueAddRequest();
    startProbe();
}

// ---- The add request ------------------------------------------------------------------------

// The header's "Add API token…" leaves a request in the store. It is taken when the screen comes
// on screen and whenever it is raised while shown; a turn later, never inside a sync or the
// store's own change.
void SettingsView::queueAddRequest() {
    if (m_addQueued)
        return;
    m_addQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_addQueued = false;
        takeAddRequest();
    });
}

void SettingsView::takeAddRequest() {
    if (!onScreen() || !store().addingToken())
        return;
    writableStore().setAddingToken(false);
    openForm(Editing{Editing::Kind::add, {}});
}

// ---- The permission probe -------------------------------------------------------------------

// The active profile and the first zone: a switch of token, or zones arriving, probe again.
QString SettingsView::probeKey() const {
    const std::optional<TokenProfile> active = store().activeProfile();
    const std::vector<Zone>& zones = store().zones();
    return (active ? active->id : QString()) + QLatin1Char('|') +
           (zones.empty() ? QString() : zones.front().id);
}

void SettingsView::startProbe() {
    startKeyed(QStringLiteral("probe"), probeKey(), [this] {
        // A new key, or the screen going away, ends the running probe at its next request.
        const quint64 serial = ++m_probeSerial;
        const QPointer<SettingsView> self(this);
        const auto wanted = [self, serial] {
            return self && self->onScreen() && self->m_probeSerial == serial;
        };
        run(writableStore().probeCapabilities(wanted),
            QStringLiteral("Probing the token's permissions"));
    });
}

// ---- Sign-out -------------------------------------------------------------------------------

Alert SettingsView::signOutAlert(std::size_t profiles) {
    Alert alert;
    alert.message = profiles < 2 ? QStringLiteral("Sign out?")
                                 : QStringLiteral("Remove all %1 tokens?").arg(profiles);
    alert.details = QStringLiteral("They'll be deleted from the system keyring. Cloudflare won't "
                                   "show a token again, so you'll need a new one to reconnect.");
    alert.buttons = {QStringLiteral("Remove"), QStringLiteral("Cancel")};
    alert.destructiveButton = 0;
    alert.cancelButton = 1;
    // Nothing can bring the tokens back: Return, like Escape, cancels.
    alert.defaultButton = 1;
    return alert;
}

void SettingsView::signOutAsked() {
    if (m_removing)
        return;
    if (ask(signOutAlert(store().prefs().profiles.size())) != 0 || !onScreen() || m_removing)
        return;
    m_removing = true;
    showRemovalFailed(false);
    run(signOutTask(guard(this)), QStringLiteral("Signing out"));
}

QCoro::Task<> SettingsView::signOutTask(TaskGuard<SettingsView> self) {
    const QPointer<AppStore> store = self.store;
    const bool removed = co_await store->signOut();
    // Signed out: the onboarding screen has taken this one's place.
    if (!self)
        co_return;
    self->m_removing = false;
    self->showRemovalFailed(!removed);
}
