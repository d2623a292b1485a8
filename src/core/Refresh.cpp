// Start-up, the refresh timer, the refresh on opening the popover and the refresh cycle.

#include "core/AppStore.h"

#include "core/Describe.h"
#include "core/Detached.h"
#include "core/Permission.h"
#include "platform/Keychain.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 zonePageSize = 50;
constexpr qint64 zonePages = 4;
constexpr qint64 staleAfterMs = 30'000;

// Ends a refresh cycle, whichever way it ends: `loading` is cleared only while the token the
// cycle started with is still applied (a token change has cleared it already, and a cycle for
// the new token may be running). A refresh asked for by an account switch meanwhile follows.
struct CycleGuard {
    QPointer<AppStore> store;
    std::function<void()> finish;
    ~CycleGuard() {
        if (store)
            finish();
    }
};

} // namespace

// ---- Start-up ------------------------------------------------------------------------------

QCoro::Task<> AppStore::bootstrap() {
    QPointer<AppStore> self(this);
    // A profile chosen while start-up waits for the keyring (from the tray's menu, say) has the
    // last word: its switch moves the session on and applies its own token, so start-up ends
    // there, wherever it waits, and applies nothing.
    const qint64 started = m_session;
    const std::optional<QString> unusable = co_await restoreTokenProfiles();
    if (!self || m_session != started)
        co_return;
    std::optional<QString> keyring;
    if (unusable)
        keyring = QStringLiteral("Tokens are kept in the system keyring, which can't be used. ") +
                  *unusable;
    co_await migrateLegacyToken();
    if (!self || m_session != started)
        co_return;
    if (!activeProfile()) {
        std::optional<QString> first;
        if (!m_prefs.profiles.empty())
            first = m_prefs.profiles.front().id;
        updatePrefs([&first](Prefs& prefs) { prefs.activeProfileID = first; });
    }
    std::optional<QString> token;
    if (const std::optional<TokenProfile> profile = activeProfile()) {
        const TokenRead read =
            co_await loadToken(QString::fromLatin1(Keychain::accountPrefix) + profile->id);
        if (!self || m_session != started)
            co_return;
        token = read.token;
        if (read.failure)
            keyring = unreadableText(*read.failure);
    }
    applyToken(token);
    setKeyringError(m_hasToken ? std::nullopt : keyring);
    if (!m_hasToken)
        co_return;
    requestNotificationAuth();
    startRefresh();
    restartTimer();
}

void AppStore::popoverOpened() {
    if (!m_hasToken)
        return;
    if (!m_lastUpdated || m_lastUpdated->msecsTo(now()) > staleAfterMs)
        startRefresh();
}

void AppStore::startRefresh() {
    QTimer::singleShot(0, this, [this] { detach(refreshAll(), QStringLiteral("Refresh")); });
}

// ---- Timer ---------------------------------------------------------------------------------
// The interval is slept one timer minute at a time. Timers run on a clock that stops while the
// machine sleeps, so each step also compares the wall clock with the time the interval is due: a
// refresh that fell due during a suspend runs within a minute of waking, not a whole interval
// late. The next interval starts only when the refresh it ends has returned.

void AppStore::restartTimer() {
    cancelTimer();
    if (!m_hasToken)
        return;
    m_timerOn = true;
    m_timerMinutes = std::max<qint64>(1, m_prefs.refreshMinutes);
    startInterval();
}

void AppStore::cancelTimer() {
    ++m_timerGen;
    m_timerOn = false;
    m_timer->stop();
}

void AppStore::startInterval() {
    // Beyond a century the wall-clock time is of no use; the steps still count the interval.
    constexpr qint64 century = 100LL * 366 * 24 * 60;
    m_timerLeft = m_timerMinutes;
    m_timerDue = now().addSecs(std::min(m_timerMinutes, century) * 60);
    armTimer();
}

void AppStore::armTimer() {
    m_timer->start(std::chrono::milliseconds(std::max<qint64>(1, m_env.minute.count())));
}

void AppStore::timerFired() {
    --m_timerLeft;
    if (m_timerLeft > 0 && now() < m_timerDue) {
        armTimer();
        return;
    }
    detach(timerRefresh(m_timerGen), QStringLiteral("Refresh"));
}

QCoro::Task<> AppStore::timerRefresh(quint64 generation) {
    QPointer<AppStore> self(this);
    try {
        co_await refreshAll();
    } catch (...) {
        // A cycle reports through the store's state; the timer goes on whatever happened.
    }
    if (!self || m_timerGen != generation)
        co_return;
    startInterval();
}

// ---- The refresh cycle ---------------------------------------------------------------------

QCoro::Task<> AppStore::refreshAll() {
    if (!m_client || m_loading)
        co_return;
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;
    const qint64 session = m_session;
    setLoading(true);
    CycleGuard guard{self, [this, session] {
                         if (m_session != session)
                             return;
                         setLoading(false);
                         if (m_refreshAgain) {
                             m_refreshAgain = false;
                             startRefresh();
                         }
                     }};
    setError(std::nullopt);

    if (m_accounts.empty()) {
        co_await loadAccounts(client);
        if (!self || m_session != session)
            co_return;
    }

    // The account the zones are asked for. The cycle's results belong to it: after a switch of
    // account (which keeps the session) they are dropped, and the refresh the switch asked for
    // brings the new account's.
    const std::optional<QString> asked = scope().accountID;
    CFClient::Query query{{QStringLiteral("per_page"), QString::number(zonePageSize)}};
    if (asked)
        query.insert(QStringLiteral("account.id"), *asked);
    std::optional<PagedList<Zone>> list;
    std::exception_ptr failure;
    try {
        list =
            co_await client.getAll<Zone>(QStringLiteral("/zones"), query, zonePageSize, zonePages);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_session != session || (asked && scope().accountID != asked))
        co_return;

    if (list) {
        setZoneList(list->items);
        setTokenValid(true);
        setCap(QStringLiteral("Zones, DNS, SSL"), CapState::read);
        if (m_accounts.empty())
            setAccounts(accounts(list->items));
        // The scope of what follows, with the account these zones gave when none was known.
        const Scope cycle = scope();
        // Sparklines and certificates fill different maps and neither reads the other's:
        // both fan out at once.
        QCoro::Task<> sparklines = loadSparklines(client);
        QCoro::Task<> certificates = loadCerts(client);
        co_await std::move(sparklines);
        if (!self)
            co_return;
        co_await std::move(certificates);
        if (!self)
            co_return;
        // The probe uses the store's current client: after a token change it would test the
        // old token's zone with the new token and record the answer under the new one.
        if (!isCurrent(cycle))
            co_return;
        if (!list->items.empty()) {
            co_await probeDNSEdit(list->items.front().id);
            if (!self)
                co_return;
        }
        if (!isCurrent(cycle))
            co_return;
        setLastUpdated(now());
        runAlerts();
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const CFAPIError& e) {
            if (lacksPermission(e)) {
                setTokenValid(false);
                setCap(QStringLiteral("Zones, DNS, SSL"), CapState::none);
            }
            setError(e.message());
        } catch (const std::exception& e) {
            setError(describe(e));
        } catch (...) {
            setError(describe(std::current_exception()));
        }
    }

    // R2 and Workers side by side; each drops its own stale results.
    QCoro::Task<> r2 = loadR2(false);
    QCoro::Task<> workers = loadWorkers(false);
    co_await std::move(r2);
    co_await std::move(workers);
    if (!self)
        co_return;
    co_await refreshCurrent();
}

namespace {

QCoro::Task<> nothing() {
    co_return;
}

} // namespace

// What each route reloads after the refresh of the account; a new route does not compile
// without its case.
QCoro::Task<> AppStore::refreshCurrent() {
    QCoro::Task<> reload = std::visit(
        Overloaded{
            [this](const route::Overview& r) { return loadOverview(r.zone, true); },
            [this](const route::DNS& r) { return loadDNS(r.zone, true); },
            [this](const route::Traffic& r) { return loadStats(r.zone, StatRange::h24, true); },
            [this](const route::R2&) { return loadR2(true); },
            [this](const route::Workers&) { return loadWorkers(true); },
            [](const route::Domains&) { return nothing(); },
            [](const route::Settings&) { return nothing(); },
            [](const route::Purge&) { return nothing(); },
            [](const route::DNSRecord&) { return nothing(); },
            [](const route::Bucket&) { return nothing(); },
        },
        m_route);
    co_await std::move(reload);
}
