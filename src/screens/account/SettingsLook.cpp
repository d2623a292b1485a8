// What the settings screen shows, as values: computed from the store's values, the updater's
// state and the open form's inputs, without a store, so that tests read them as data.

#include "screens/account/SettingsView.h"

#include "access/Fmt.h"
#include "kit/Headers.h"
#include "kit/Palette.h"

#include <algorithm>

QString SettingsView::statusText(std::optional<bool> tokenValid) {
    if (!tokenValid)
        return QStringLiteral("Checking");
    return *tokenValid ? QStringLiteral("Valid") : QStringLiteral("Invalid");
}

QString SettingsView::intervalText(qint64 minutes) {
    if (minutes == 1)
        return QStringLiteral("every minute");
    return QStringLiteral("every %1 min").arg(minutes);
}

QString SettingsView::replacePlaceholder(const TokenProfile& profile) {
    return QStringLiteral("Paste new token for ") + Kit::profileLabel(profile);
}

bool SettingsView::canSave(const Draft& draft) {
    if (draft.editing.kind == Editing::Kind::rename)
        return !Fmt::trimBlanks(draft.name).isEmpty();
    return !draft.token.isEmpty();
}

std::optional<SettingsView::FormLook>
SettingsView::formLook(const std::optional<Draft>& draft, const std::vector<TokenProfile>& profiles,
                       const std::optional<QString>& tokenError) {
    if (!draft)
        return std::nullopt;
    FormLook look;
    look.error = tokenError;
    look.saving = draft->saving;
    look.saveEnabled = canSave(*draft) && !draft->saving;
    // The profile may have been renamed while its form is open.
    if (draft->editing.kind == Editing::Kind::replace) {
        const auto profile =
            std::find_if(profiles.begin(), profiles.end(),
                         [&draft](const TokenProfile& p) { return p.id == draft->editing.id; });
        if (profile != profiles.end())
            look.placeholder = replacePlaceholder(*profile);
    }
    return look;
}

SettingsView::Look SettingsView::look(const Prefs& prefs, std::optional<bool> tokenValid,
                                      const std::optional<QString>& tokenError,
                                      const std::vector<Capability>& caps, bool busy,
                                      const UpdaterState& updater,
                                      const std::optional<Draft>& draft) {
    Look look;
    const bool several = prefs.profiles.size() >= 2;

    TokensLook& tokens = look.tokens;
    tokens.caption = several ? QStringLiteral("API TOKENS") : QStringLiteral("API TOKEN");
    tokens.status = statusText(tokenValid);
    tokens.statusColor = tokenValid == false ? HL::red : HL::inkSoft;
    for (const TokenProfile& profile : prefs.profiles)
        tokens.rows.push_back(
            ProfileRow::look(profile, prefs.activeProfileID == profile.id, tokenValid));
    tokens.form = formLook(draft, prefs.profiles, tokenError);

    // A right not known yet shows the checking pill while a probe or refresh may find it out.
    for (const Capability& cap : caps)
        look.permissions.push_back(
            PermissionRow::look(cap.state, cap.state == CapState::unknown && busy));

    look.interval = intervalText(prefs.refreshMinutes);
    // A stored value outside the range is shown at its end (and left as it is).
    look.slider = int(
        std::clamp(prefs.refreshMinutes, Prefs::kFewestRefreshMinutes, Prefs::kMostRefreshMinutes));

    UpdatesLook& updates = look.updates;
    updates.version = QStringLiteral("v") + updater.version;
    updates.autoCheck = updater.enabled ? QStringLiteral("Check for new versions every day")
                                        : QStringLiteral("Off in test builds");
    updates.autoEnabled = updater.enabled;
    updates.automatic = updater.automatic;
    updates.canCheck = updater.canCheck;

    look.general = {prefs.openAtLogin, prefs.sslAlerts, prefs.spikeAlerts, prefs.warnUnproxied};
    look.signOut = several ? QStringLiteral("Remove all") : QStringLiteral("Sign out");
    return look;
}
