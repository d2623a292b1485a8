// The accounts a token can see and which of them the active profile works with.

#include "core/AppStore.h"

#include <algorithm>

std::optional<Account> AppStore::account() const {
    if (m_accounts.empty())
        return std::nullopt;
    if (const std::optional<TokenProfile> profile = activeProfile(); profile && profile->accountID)
        for (const Account& a : m_accounts)
            if (a.id == *profile->accountID)
                return a;
    return m_accounts.front();
}

void AppStore::setSelectedAccountID(std::optional<QString> id) {
    if (!activeProfile())
        return;
    updatePrefs([&id](Prefs& prefs) {
        for (TokenProfile& p : prefs.profiles) {
            if (p.id == prefs.activeProfileID) {
                p.accountID = id;
                return;
            }
        }
    });
}

QCoro::Task<> AppStore::loadAccounts(CFClient client) {
    QPointer<AppStore> self(this);
    const qint64 session = m_session;
    // The list belongs to this profile's token; it is written into this profile only.
    const std::optional<QString> profileID = m_prefs.activeProfileID;
    const CFClient::Query query{{QStringLiteral("per_page"), QStringLiteral("50")}};
    std::vector<Account> list;
    try {
        list = co_await client.get<std::vector<Account>>(QStringLiteral("/accounts"), query);
    } catch (...) {
        co_return; // the refresh cycle derives the accounts from the zones instead
    }
    if (!self || list.empty() || m_session != session || m_prefs.activeProfileID != profileID)
        co_return;
    setAccounts(list);
    const std::optional<TokenProfile> profile = activeProfile();
    const bool listed = profile && profile->accountID &&
                        std::any_of(list.cbegin(), list.cend(), [&profile](const Account& a) {
                            return a.id == *profile->accountID;
                        });
    if (!listed)
        setSelectedAccountID(list.front().id);
    if (profile && profile->name.isEmpty())
        renameProfile(profile->id, list.front().name);
}

void AppStore::clearAccountData() {
    setZones({});
    setSpark({});
    setReq24({});
    setCerts({});
    setZoneSettings({});
    setStats({});
    setDns({});
    setDnsEditMap({});
    setR2({});
    setWorkers({});
}

void AppStore::selectAccount(const Account& account) {
    // A menu still open from before a profile switch offers the previous token's accounts, which
    // must not land in the new profile: nothing is chosen while the new token is being read (the
    // old one is dropped, the new one not yet applied), and only an account of the list the
    // store holds can be chosen (a new token's list is empty until it loads).
    const bool switching = m_hasToken && !m_client;
    const bool listed = std::any_of(m_accounts.cbegin(), m_accounts.cend(),
                                    [&account](const Account& a) { return a.id == account.id; });
    if (switching || !listed)
        return;
    const std::optional<TokenProfile> profile = activeProfile();
    if (profile && profile->accountID == account.id)
        return;
    setSelectedAccountID(account.id);
    clearAccountData();
    setRoute(route::Domains{});
    // A refresh that is running finishes with the previous account; one more follows it, so the
    // new account's zones do not wait for the next timer tick.
    if (m_loading)
        m_refreshAgain = true;
    else
        startRefresh();
}

std::vector<Account> AppStore::accounts(const std::vector<Zone>& zones) {
    std::vector<Account> result;
    for (const Zone& z : zones) {
        if (!z.account)
            continue;
        const bool seen = std::any_of(result.cbegin(), result.cend(),
                                      [&z](const Account& a) { return a.id == z.account->id; });
        if (!seen)
            result.push_back(*z.account);
    }
    return result;
}
