// Token profiles: adding and replacing a token after validating it, making a profile active,
// renaming, removing, signing out, and rebuilding the profiles from the secret store at start-up.

#include "core/AppStore.h"

#include "core/Describe.h"
#include "core/OffThread.h"
#include "platform/Keychain.h"

#include <QUuid>

namespace {

QString trimmed(const QString& text) {
    return text.trimmed();
}

QString tailOf(const QString& token) {
    return token.right(4);
}

QString accountFor(const QString& profileID) {
    return QString::fromLatin1(Keychain::accountPrefix) + profileID;
}

QString newProfileID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool isSample(const TokenProfile& p) {
    return (p.id == QLatin1String("p1") && p.name == QLatin1String("Acme Studio")) ||
           (p.id == QLatin1String("p2") && p.name == QStringLiteral("Client · Fernbrook"));
}

// Clears a flag when the operation ends, whichever way it ends, unless the store is gone.
struct SavingGuard {
    QPointer<AppStore> store;
    ~SavingGuard() {
        if (store)
            store->setSavingToken(false);
    }
};

} // namespace

std::optional<TokenProfile> AppStore::activeProfile() const {
    if (!m_prefs.activeProfileID)
        return std::nullopt;
    for (const TokenProfile& p : m_prefs.profiles)
        if (p.id == *m_prefs.activeProfileID)
            return p;
    return std::nullopt;
}

// ---- The secret store ----------------------------------------------------------------------

QCoro::Task<AppStore::TokenRead> AppStore::loadToken(QString account) {
    // Named, not a temporary: GCC 12 destroys a temporary awaiter's captures twice.
    auto job = offThread(m_env.keyringWorker, [account] {
        try {
            return TokenRead{Keychain::read(account), std::nullopt};
        } catch (const KeychainError& e) {
            return TokenRead{std::nullopt, e.message()};
        }
    });
    co_return co_await job;
}

QString AppStore::unreadableText(const QString& why) {
    return QStringLiteral("Couldn't read the active token from the system keyring. ") + why;
}

QCoro::Task<> AppStore::storeToken(QString token, QString account) {
    if (!m_persist)
        co_return; // a store that persists nothing keeps its tokens in memory only
    // The worker hands back the refusal; it is thrown here, on the main thread.
    auto job = offThread(m_env.keyringWorker, [token, account]() -> std::optional<QString> {
        try {
            Keychain::save(token, account);
        } catch (const KeychainError& e) {
            return e.message();
        }
        return std::nullopt;
    });
    const std::optional<QString> refused = co_await job;
    if (refused)
        throw Failure(*refused);
}

QCoro::Task<QStringList> AppStore::removeTokens(QStringList accounts) {
    QPointer<AppStore> self(this);
    m_removalError.clear();
    if (!m_persist)
        co_return QStringList(); // nothing of this store is in the secret store
    // What is left is listed afterwards (a listing reads attributes only, which works while
    // locked). When the store cannot be listed, nothing is known to be gone.
    auto job = offThread(m_env.keyringWorker, [accounts] {
        QString why;
        for (const QString& account : accounts) {
            try {
                Keychain::erase(account);
            } catch (const KeychainError& e) {
                if (why.isEmpty())
                    why = e.message();
            }
        }
        QStringList left;
        try {
            const QStringList stored = Keychain::listAccounts();
            for (const QString& account : accounts)
                if (stored.contains(account))
                    left.append(account);
        } catch (const KeychainError& e) {
            left = accounts;
            if (why.isEmpty())
                why = e.message();
        }
        return std::make_pair(left, why);
    });
    const std::pair<QStringList, QString> removal = co_await job;
    if (self && !removal.first.isEmpty())
        m_removalError = removal.second;
    co_return removal.first;
}

// ---- Adding and replacing a token ----------------------------------------------------------

QCoro::Task<bool> AppStore::saveToken(QString token, QString name,
                                      std::optional<QString> replacing) {
    QPointer<AppStore> self(this);
    // One save at a time, whatever the screens do: a second one, while the first waits for the
    // secret store or the API, is refused without a word (the first one's outcome will follow).
    if (m_savingToken)
        co_return false;
    const QString cleaned = trimmed(token);
    if (cleaned.isEmpty()) {
        setTokenError(QStringLiteral("Paste an API token first."));
        co_return false;
    }
    // Set before the first wait, so that no second save can begin in it.
    setSavingToken(true);
    SavingGuard guard{self};
    if (!replacing) {
        // A token a profile holds already applies that profile: after a failed read of the
        // active token, pasting it again is how to go on.
        std::optional<QString> holder;
        const std::vector<TokenProfile> profiles = m_prefs.profiles;
        for (const TokenProfile& p : profiles) {
            const TokenRead stored = co_await loadToken(accountFor(p.id));
            if (!self)
                co_return false;
            if (stored.token == cleaned) {
                holder = p.id;
                break;
            }
        }
        if (holder) {
            setTokenError(std::nullopt);
            if (!hasProfile(*holder))
                co_return false; // removed while its token was compared
            if (m_prefs.activeProfileID != holder || !m_hasToken) {
                co_await activate(*holder, true);
                if (!self)
                    co_return false;
            }
            co_return true;
        }
    }

    setTokenError(std::nullopt);

    const std::optional<std::vector<Account>> accounts = co_await validate(cleaned);
    if (!self || !accounts)
        co_return false;

    TokenProfile profile;
    bool found = false;
    if (replacing) {
        for (const TokenProfile& p : m_prefs.profiles) {
            if (p.id == *replacing) {
                profile = p;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        profile.id = newProfileID();
        if (!accounts->empty())
            profile.accountID = accounts->front().id;
    }
    profile.tail = tailOf(cleaned);
    const QString typed = trimmed(name);
    if (!typed.isEmpty())
        profile.name = typed;
    else if (profile.name.isEmpty() && !accounts->empty())
        profile.name = accounts->front().name;

    std::optional<QString> keychainError;
    try {
        co_await storeToken(cleaned, accountFor(profile.id));
    } catch (const std::exception& e) {
        keychainError = describe(e);
    }
    if (!self)
        co_return false;
    if (keychainError) {
        setTokenError(QStringLiteral("Couldn't save to the system keyring. ") + *keychainError);
        co_return false;
    }

    updatePrefs([&profile](Prefs& prefs) {
        for (TokenProfile& p : prefs.profiles) {
            if (p.id == profile.id) {
                p = profile;
                return;
            }
        }
        prefs.profiles.push_back(profile);
    });

    if (!replacing || m_prefs.activeProfileID == replacing) {
        co_await activate(profile.id, true);
        if (!self)
            co_return false;
    }
    requestNotificationAuth();
    co_return true;
}

QCoro::Task<std::optional<std::vector<Account>>> AppStore::validate(QString token) {
    QPointer<AppStore> self(this);
    const CFClient client = makeClient(token);
    const CFClient::Query one{{QStringLiteral("per_page"), QStringLiteral("1")}};
    const CFClient::Query fifty{{QStringLiteral("per_page"), QStringLiteral("50")}};

    std::optional<CFAPIError> apiFailure;
    std::optional<QString> otherFailure;
    try {
        co_await client.get<std::vector<Zone>>(QStringLiteral("/zones"), one);
    } catch (const CFAPIError& e) {
        apiFailure = e;
    } catch (const std::exception& e) {
        otherFailure = describe(e);
    }
    if (!self)
        co_return std::nullopt;

    if (!apiFailure && !otherFailure) {
        std::vector<Account> accounts;
        try {
            accounts =
                co_await client.get<std::vector<Account>>(QStringLiteral("/accounts"), fifty);
        } catch (...) {
            // The token may read zones but not accounts: it is accepted without them.
            accounts.clear();
        }
        co_return accounts;
    }
    if (otherFailure) {
        setTokenError(*otherFailure);
        co_return std::nullopt;
    }

    const CFAPIError& failure = *apiFailure;
    const int status = failure.status();
    const std::optional<qint64> code = failure.code();
    bool reject = false;
    bool probeAccounts = false;
    if (status == 401)
        reject = true;
    else if (status == 403)
        (code == 10000 ? probeAccounts : reject) = true;
    else if (code == 9109)
        reject = true;
    else if (code == 10000)
        probeAccounts = true;

    if (reject) {
        setTokenError(QStringLiteral("Cloudflare rejected this token. ") + failure.message());
        co_return std::nullopt;
    }
    if (!probeAccounts) {
        setTokenError(failure.message());
        co_return std::nullopt;
    }
    std::optional<std::vector<Account>> accounts;
    try {
        accounts = co_await client.get<std::vector<Account>>(QStringLiteral("/accounts"), fifty);
    } catch (...) {
        accounts.reset();
    }
    if (!self)
        co_return std::nullopt;
    if (!accounts)
        setTokenError(QStringLiteral("This token can't read zones or accounts. ") +
                      failure.message());
    co_return accounts;
}

// ---- Switching, renaming, removing ---------------------------------------------------------

QCoro::Task<> AppStore::activate(QString id, bool force) {
    QPointer<AppStore> self(this);
    // The active profile again: its token is read again only when the last read failed (the
    // keyring was locked, say) and no read runs.
    const bool retry = m_keyringError && !m_hasToken && !m_loading;
    if (!force && m_prefs.activeProfileID == id && !retry)
        co_return;
    if (!hasProfile(id))
        co_return;
    // The previous profile's work ends here, before the token is read: whatever it still waits
    // for is dropped, and nothing starts with its token meanwhile. Its data go too, so nothing
    // of it shows under the new profile's name while the keyring is asked (an unlock prompt may
    // stay open for long): the screens say they are loading.
    dropToken();
    const qint64 switching = m_session;
    updatePrefs([&id](Prefs& prefs) { prefs.activeProfileID = id; });
    resetData();
    setLoading(true);

    const TokenRead read = co_await loadToken(accountFor(id));
    // Another switch (activation, removal, sign-out) that began while the token was read has
    // the last word: each begins by dropping the token, which moves the session on.
    if (!self || m_session != switching)
        co_return;
    installToken(read.token);
    setKeyringError(read.failure ? std::optional(unreadableText(*read.failure)) : std::nullopt);
    if (!std::holds_alternative<route::Settings>(m_route))
        setRoute(route::Domains{});
    m_settingsReturn = route::Domains{};
    restartTimer();
    setLoading(false);
    // Started here and now rather than from the event loop, so that `loading` stays set.
    if (m_hasToken)
        refreshAll();
}

void AppStore::dropToken() {
    ++m_session;
    m_refreshAgain = false;
    m_client.reset();
    setLoading(false);
}

void AppStore::applyToken(std::optional<QString> token) {
    dropToken();
    installToken(std::move(token));
}

void AppStore::installToken(std::optional<QString> token) {
    if (token && !token->isEmpty()) {
        m_client = makeClient(*token);
        setHasToken(true);
        setTokenTail(tailOf(*token));
    } else {
        m_client.reset();
        setHasToken(false);
        setTokenTail(QString());
    }
    setTokenKnown(true);
}

CFClient AppStore::makeClient(const QString& token) const {
    return CFClient(token, m_env.restBase, m_env.requestTimeout, m_env.caCertificates);
}

void AppStore::resetData() {
    setAccounts({});
    clearAccountData();
    setLastUpdated(std::nullopt);
    setBrowse({});
    ++m_browseGen;
    m_s3Cache->reset();
    setPurgeState(PurgeState::idle());
    setCaps(defaultCaps());
    setTokenValid(std::nullopt);
    setError(std::nullopt);
}

void AppStore::renameProfile(const QString& id, const QString& name) {
    const QString cleaned = trimmed(name);
    if (cleaned.isEmpty())
        return;
    const auto it = std::find_if(m_prefs.profiles.cbegin(), m_prefs.profiles.cend(),
                                 [&id](const TokenProfile& p) { return p.id == id; });
    if (it == m_prefs.profiles.cend())
        return;
    updatePrefs([&id, &cleaned](Prefs& prefs) {
        for (TokenProfile& p : prefs.profiles) {
            if (p.id == id) {
                p.name = cleaned;
                return;
            }
        }
    });
}

QCoro::Task<bool> AppStore::removeProfile(QString id) {
    QPointer<AppStore> self(this);
    if (!hasProfile(id))
        co_return true;
    const QString account = accountFor(id);
    const QString legacy = QString::fromLatin1(Keychain::legacyAccount);
    QStringList accounts{account};
    if (m_prefs.profiles.size() == 1)
        accounts.append(legacy); // the last one: nothing may bring a token back at the next start
    QStringList left = co_await removeTokens(accounts);
    if (!self)
        co_return false;
    // A profile whose token is still stored stays: it would come back at the next start.
    if (left.contains(account) || !hasProfile(id))
        co_return left.isEmpty();
    updatePrefs([&id](Prefs& prefs) {
        std::erase_if(prefs.profiles, [&id](const TokenProfile& p) { return p.id == id; });
    });
    if (m_prefs.profiles.empty() && !accounts.contains(legacy)) {
        // Another profile went while this one was being removed.
        const QStringList legacyOnly(legacy);
        left = co_await removeTokens(legacyOnly);
        if (!self)
            co_return false;
    }
    if (m_prefs.activeProfileID != id)
        co_return left.isEmpty();
    if (!m_prefs.profiles.empty()) {
        co_await activate(m_prefs.profiles.front().id, true);
        co_return left.isEmpty();
    }
    updatePrefs([](Prefs& prefs) { prefs.activeProfileID.reset(); });
    signedOut();
    co_return left.isEmpty();
}

QCoro::Task<bool> AppStore::signOut() {
    QPointer<AppStore> self(this);
    QStringList accounts;
    for (const TokenProfile& p : m_prefs.profiles)
        accounts.append(accountFor(p.id));
    accounts.append(QString::fromLatin1(Keychain::legacyAccount));
    const QStringList left = co_await removeTokens(accounts);
    if (!self)
        co_return false;
    // The profiles whose tokens are gone go; one whose token is still stored stays, or it would
    // come back at the next start while the user believes it deleted.
    updatePrefs([&accounts, &left](Prefs& prefs) {
        std::erase_if(prefs.profiles, [&accounts, &left](const TokenProfile& p) {
            const QString account = accountFor(p.id);
            return accounts.contains(account) && !left.contains(account);
        });
    });
    if (m_prefs.profiles.empty()) {
        updatePrefs([](Prefs& prefs) { prefs.activeProfileID.reset(); });
        signedOut();
    } else if (!activeProfile()) {
        co_await activate(m_prefs.profiles.front().id, true);
    }
    co_return left.isEmpty();
}

bool AppStore::hasProfile(const QString& id) const {
    return std::any_of(m_prefs.profiles.cbegin(), m_prefs.profiles.cend(),
                       [&id](const TokenProfile& p) { return p.id == id; });
}

void AppStore::signedOut() {
    applyToken(std::nullopt);
    setKeyringError(std::nullopt);
    cancelTimer();
    resetData();
    setRoute(route::Domains{});
}

// ---- Start-up ------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AppStore::restoreTokenProfiles() {
    QPointer<AppStore> self(this);
    // Every item's name and token, read in one go off the main thread.
    using Found = std::pair<std::vector<TokenProfile>, std::optional<QString>>;
    auto job = offThread(m_env.keyringWorker, []() -> Found {
        std::vector<TokenProfile> found;
        const QString prefix = QString::fromLatin1(Keychain::accountPrefix);
        QStringList accounts;
        try {
            accounts = Keychain::listAccounts();
        } catch (const KeychainError& e) {
            return {found, e.message()};
        }
        std::optional<QString> unreadable;
        for (const QString& account : accounts) {
            if (!account.startsWith(prefix))
                continue;
            const QString id = account.mid(prefix.size());
            if (id.isEmpty())
                continue;
            std::optional<QString> token;
            try {
                token = Keychain::read(account);
            } catch (const KeychainError& e) {
                unreadable = e.message(); // a locked item: its profile comes once it can be read
            }
            if (!token || token->isEmpty())
                continue;
            found.push_back(TokenProfile{id, QString(), tailOf(*token), std::nullopt});
        }
        return {found, unreadable};
    });
    const auto [candidates, failure] = co_await job;
    if (!self || candidates.empty())
        co_return failure;
    updatePrefs([](Prefs& prefs) { std::erase_if(prefs.profiles, isSample); });
    for (const TokenProfile& candidate : candidates) {
        const bool present =
            std::any_of(m_prefs.profiles.cbegin(), m_prefs.profiles.cend(),
                        [&candidate](const TokenProfile& p) { return p.id == candidate.id; });
        if (!present)
            updatePrefs([&candidate](Prefs& prefs) { prefs.profiles.push_back(candidate); });
    }
    co_return failure;
}

QCoro::Task<> AppStore::migrateLegacyToken() {
    QPointer<AppStore> self(this);
    if (!m_prefs.profiles.empty())
        co_return;
    const std::optional<QString> token =
        (co_await loadToken(QString::fromLatin1(Keychain::legacyAccount))).token;
    if (!self || !token || token->isEmpty() || !m_prefs.profiles.empty())
        co_return;
    const TokenProfile profile{newProfileID(), QString(), tailOf(*token), m_prefs.accountID};
    bool stored = true;
    try {
        co_await storeToken(*token, accountFor(profile.id));
    } catch (...) {
        stored = false; // the legacy token stays where it is; nothing changes
    }
    if (!self || !stored)
        co_return;
    updatePrefs([&profile](Prefs& prefs) { prefs.profiles = {profile}; });
    updatePrefs([&profile](Prefs& prefs) { prefs.activeProfileID = profile.id; });
}
