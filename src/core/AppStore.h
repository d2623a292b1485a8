#pragma once

// The application's one state object. It holds everything the popover shows (navigation, token
// and permission state, the cached account, zone, DNS, analytics, R2 and Workers data, progress
// flags and error texts), the preferences, the current API client and the refresh timer. It
// lives on the main thread; every network wait is a coroutine resumed there, and every result is
// checked before it is stored against what it was begun for: the token (the generation number
// `session`), for account data also the account (a `Scope`), in the bucket browser `browseGen`.
//
// Published state has a getter and a public setter; a setter that changes the value emits
// `changed()` once, which is what the screens redraw from. The implementation is split into a
// file per area: state and preferences (AppStore.cpp), token profiles (Profiles.cpp), accounts
// (Accounts.cpp), start-up, timer and refresh cycle (Refresh.cpp), zone data and actions, and
// account products.

#include "access/CFClient.h"
#include "access/Prefs.h"
#include "access/R2Credentials.h"
#include "access/RestModels.h"
#include "access/Values.h"
#include "core/StoreTypes.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class Defaults;
class QTimer;
class Notifier;
class ExportSink;

// What the store reaches outside itself. The program passes the real services; tests pass a
// local server, their own clock and a short minute.
struct StoreEnvironment {
    QString restBase = CFClient::defaultBase();
    std::optional<QString> r2Endpoint; // absent: the account's own R2 endpoint
    std::function<QDateTime()> now;    // absent: the system clock (UTC)
    std::chrono::milliseconds minute = std::chrono::minutes(1); // one timer minute
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
    // The certificate authorities the API client trusts; absent: the system's.
    std::optional<http::Authorities> caCertificates;
    std::optional<QString> prefsPath; // absent: the user's preferences file
    // The preferences to start from instead of those in the file, which is then not read (it is
    // opened only when the store saves to it).
    std::optional<Prefs> prefs;
    std::optional<QString> autostartDir;    // absent: $XDG_CONFIG_HOME/autostart
    QString executable;                     // what the login item starts; absent: this program
    std::shared_ptr<Notifier> notifier;     // absent: the desktop's notification service
    std::shared_ptr<ExportSink> exportSink; // absent: exports are not offered
    // Starts a call to the secret store (which may wait for the user to unlock it) away from the
    // main thread; absent: on a worker of Qt's global pool. Tests hold calls back with it.
    std::function<void(std::function<void()>)> keyringWorker;
};

class AppStore : public QObject {
    Q_OBJECT
public:
    // ---- Nested value types --------------------------------------------------------------

    enum class PurgeKind { everything, files, hosts, tags };

    // The progress of the latest purge, and the zone it is for: a zone's purge screen shows
    // only its own.
    struct PurgeState {
        enum class Kind { idle, running, done, failed };
        Kind kind = Kind::idle;
        QString message; // for done and failed
        QString zoneID;  // for running, done and failed

        static PurgeState idle() { return {}; }
        static PurgeState running(QString zone) { return {Kind::running, {}, std::move(zone)}; }
        static PurgeState done(QString zone, QString m) {
            return {Kind::done, std::move(m), std::move(zone)};
        }
        static PurgeState failed(QString zone, QString m) {
            return {Kind::failed, std::move(m), std::move(zone)};
        }
        // This state as the purge screen of `zone` sees it: another zone's purge is idle there.
        PurgeState of(const QString& zone) const { return zone == zoneID ? *this : idle(); }
        bool operator==(const PurgeState&) const = default;
    };

    // The DNS record editor's input for one record.
    struct DNSDraft {
        QString type;
        QString name; // as typed: relative, "@", empty or fully qualified
        QString content;
        qint64 ttl = 1; // seconds; 1 means automatic
        bool proxied = false;
        std::optional<qint64> priority;
    };

    // The records of one zone with the total the paged listing reported.
    struct DNSList {
        std::vector<DNSRecord> records;
        qint64 total = 0;

        bool operator==(const DNSList&) const = default;
    };

    // What a piece of work is done for, noted when it starts: the applied token (its session) and
    // the account the store works with. A result is stored only while both are unchanged.
    struct Scope {
        qint64 session = 0;
        std::optional<QString> accountID;

        bool operator==(const Scope&) const = default;
    };

    using Environment = StoreEnvironment;

    static const std::vector<Capability>& defaultCaps();

    explicit AppStore(bool persistPreferences, Environment env = {}, QObject* parent = nullptr);
    ~AppStore() override;

    // ---- Published state -----------------------------------------------------------------

    const Route& route() const { return m_route; }
    void setRoute(Route v) { publish(m_route, std::move(v)); }

    // Where the settings screen goes back to (not published).
    const Route& settingsReturn() const { return m_settingsReturn; }
    void setSettingsReturn(Route v) { m_settingsReturn = std::move(v); }

    bool hasToken() const { return m_hasToken; }
    void setHasToken(bool v) { publish(m_hasToken, v); }
    // Whether `hasToken` is known: false from the program's start until start-up has read the
    // active profile's token from the keyring, found none to read or could not read it (or a
    // profile chosen meanwhile has had its token read); true from then on.
    bool tokenKnown() const { return m_tokenKnown; }
    void setTokenKnown(bool v) { publish(m_tokenKnown, v); }
    const QString& tokenTail() const { return m_tokenTail; }
    void setTokenTail(QString v) { publish(m_tokenTail, std::move(v)); }
    std::optional<bool> tokenValid() const { return m_tokenValid; }
    void setTokenValid(std::optional<bool> v) { publish(m_tokenValid, v); }
    const std::optional<QString>& tokenError() const { return m_tokenError; }
    void setTokenError(std::optional<QString> v) { publish(m_tokenError, std::move(v)); }
    bool savingToken() const { return m_savingToken; }
    void setSavingToken(bool v) { publish(m_savingToken, v); }
    bool addingToken() const { return m_addingToken; }
    void setAddingToken(bool v) { publish(m_addingToken, v); }
    // Why no token is applied although one may be stored: the system keyring could not be used
    // at start-up, or the active profile's token could not be read from it (locked, no keyring
    // service). Absent when the token was read, or simply is not there.
    const std::optional<QString>& keyringError() const { return m_keyringError; }
    void setKeyringError(std::optional<QString> v) { publish(m_keyringError, std::move(v)); }
    // Why the last removal of a profile or sign-out left tokens in the system keyring; empty
    // when nothing was left (not published: the caller reads it when the removal returns false).
    const QString& removalError() const { return m_removalError; }

    const std::vector<Capability>& caps() const { return m_caps; }
    void setCaps(std::vector<Capability> v) { publish(m_caps, std::move(v)); }
    bool probing() const { return m_probing; }
    void setProbing(bool v) { publish(m_probing, v); }

    const Prefs& prefs() const { return m_prefs; }
    // Replaces the preferences and runs the preferences observer, also when nothing changed.
    void setPrefs(Prefs v);
    // Changes one part of the preferences (a binding to one field) and runs the observer.
    void updatePrefs(const std::function<void(Prefs&)>& change);

    const std::vector<Account>& accounts() const { return m_accounts; }
    void setAccounts(std::vector<Account> v) { publish(m_accounts, std::move(v)); }
    const std::vector<Zone>& zones() const { return m_zones; }
    void setZones(std::vector<Zone> v) { publish(m_zones, std::move(v)); }
    const QHash<QString, std::vector<double>>& spark() const { return m_spark; }
    void setSpark(QHash<QString, std::vector<double>> v) { publish(m_spark, std::move(v)); }
    const QHash<QString, double>& req24() const { return m_req24; }
    void setReq24(QHash<QString, double> v) { publish(m_req24, std::move(v)); }
    const QHash<QString, CertInfo>& certs() const { return m_certs; }
    void setCerts(QHash<QString, CertInfo> v) { publish(m_certs, std::move(v)); }
    const std::optional<QDateTime>& lastUpdated() const { return m_lastUpdated; }
    void setLastUpdated(std::optional<QDateTime> v) { publish(m_lastUpdated, std::move(v)); }
    bool loading() const { return m_loading; }
    void setLoading(bool v) { publish(m_loading, v); }
    const std::optional<QString>& error() const { return m_error; }
    void setError(std::optional<QString> v) { publish(m_error, std::move(v)); }

    const QHash<QString, ZoneSettings>& zoneSettings() const { return m_zoneSettings; }
    void setZoneSettings(QHash<QString, ZoneSettings> v) { publish(m_zoneSettings, std::move(v)); }
    const QHash<QString, Loadable<ZoneStats>>& stats() const { return m_stats; }
    void setStats(QHash<QString, Loadable<ZoneStats>> v) { publish(m_stats, std::move(v)); }
    const QHash<QString, Loadable<DNSList>>& dns() const { return m_dns; }
    void setDns(QHash<QString, Loadable<DNSList>> v) { publish(m_dns, std::move(v)); }
    const QHash<QString, bool>& dnsEdit() const { return m_dnsEdit; }
    void setDnsEditMap(QHash<QString, bool> v) { publish(m_dnsEdit, std::move(v)); }
    // Whether a delete of the record runs: until it ends, the record is not deleted again.
    bool deletingDNSRecord(const QString& zoneID, const QString& recordID) const;
    const Loadable<R2Data>& r2() const { return m_r2; }
    void setR2(Loadable<R2Data> v) { publish(m_r2, std::move(v)); }
    const BrowseState& browse() const { return m_browse; }
    void setBrowse(BrowseState v) { publish(m_browse, std::move(v)); }
    const Loadable<WorkersData>& workers() const { return m_workers; }
    void setWorkers(Loadable<WorkersData> v) { publish(m_workers, std::move(v)); }
    const PurgeState& purgeState() const { return m_purgeState; }
    void setPurgeState(PurgeState v) { publish(m_purgeState, std::move(v)); }

    // The key of a zone's statistics for a period: the zone id, "|" and the period's raw value.
    static QString statsKey(const QString& zoneID, StatRange range);

    // ---- Computed values -----------------------------------------------------------------

    std::optional<TokenProfile> activeProfile() const;
    std::optional<Account> account() const;
    std::optional<Zone> zone(const QString& id) const;
    qint64 activeCount() const;
    double totalRequests24() const;
    QString tokenLabel() const;
    bool canPurge() const;
    bool canEditDNS(const QString& zoneID) const;
    static QString fqdn(const QString& name, const QString& zoneName);

    // ---- Dates ---------------------------------------------------------------------------
    // The store's three date forms, always in UTC: 2024-05-01T10:00:00Z,
    // 2024-05-01T10:00:00.123Z and 2024-05-01.
    static QString isoFmt(const QDateTime& date);
    static QString isoFracFmt(const QDateTime& date);
    static QString dayFmt(const QDateTime& date);
    // Each reads only its own form, the whole text; a zone offset ("Z" or "+02:00") is required
    // by the first two. A day gives midnight UTC.
    static std::optional<QDateTime> parseIso(QStringView text);
    static std::optional<QDateTime> parseIsoFrac(QStringView text);
    static std::optional<QDateTime> parseDay(QStringView text);
    // The one rule by which a date text from the APIs is read: the three forms in that order.
    static std::optional<QDateTime> parse(const std::optional<QString>& text);

    // The generation of the applied token; grows by one each time the active profile changes or
    // a token is applied or cleared, at the moment the change begins.
    qint64 session() const { return m_session; }
    // The scope work begun now is done for, and whether it still holds.
    Scope scope() const;
    bool isCurrent(const Scope& scope) const { return scope == this->scope(); }
    qint64 browseGen() const { return m_browseGen; }
    const std::optional<CFClient>& client() const { return m_client; }
    QDateTime now() const;
    // The interval of the refresh timer in minutes; absent while no timer runs.
    std::optional<qint64> timerMinutes() const {
        return m_timerOn ? std::optional<qint64>(m_timerMinutes) : std::nullopt;
    }

    // ---- Token profiles ------------------------------------------------------------------

    QCoro::Task<bool> saveToken(QString token, QString name,
                                std::optional<QString> replacing = std::nullopt);
    // Makes the profile active and applies its token; the refresh it starts is not awaited. The
    // account data are cleared when it starts, and `loading` is set while the token is read.
    // Without `force`, choosing the active profile again does nothing, unless its token could not
    // be read from the keyring (`keyringError`): then it is read again.
    QCoro::Task<> activate(QString id, bool force);
    void renameProfile(const QString& id, const QString& name);
    // Removing a profile, or all of them, deletes their tokens from the secret store first
    // (off the main thread: a locked store may ask the user). A profile whose token is still
    // stored afterwards is kept, since the next start would bring it back; the result is false
    // then (or when the earlier layout's single token is still stored), true otherwise.
    QCoro::Task<bool> removeProfile(QString id);
    QCoro::Task<bool> signOut();

    // ---- Accounts ------------------------------------------------------------------------

    void selectAccount(const Account& account);
    static std::vector<Account> accounts(const std::vector<Zone>& zones);

    // ---- Start-up, timer and refresh -----------------------------------------------------

    // Restores the profiles, applies the active token and starts the first refresh and the timer.
    // A switch of profile (or a sign-out) that takes effect while it waits for the keyring ends it
    // there: the last choice wins.
    QCoro::Task<> bootstrap();
    void popoverOpened();
    void restartTimer();
    QCoro::Task<> refreshAll();
    QCoro::Task<> refreshCurrent();

    // ---- Zone data and actions -----------------------------------------------------------

    QCoro::Task<> loadSparklines(CFClient client);
    QCoro::Task<> loadCerts(CFClient client);
    void runAlerts();
    void requestNotificationAuth();
    void setCap(const QString& title, CapState state);
    void setDNSEdit(const QString& zoneID, bool editable);
    QCoro::Task<> probeDNSEdit(QString zoneID);
    // Runs its steps while `wanted` says so (always, when absent): once it says no, no further
    // request is sent.
    QCoro::Task<> probeCapabilities(std::function<bool()> wanted = {});
    QCoro::Task<> loadOverview(QString zoneID, bool force);
    QCoro::Task<> loadStats(QString zoneID, StatRange range, bool force);
    QCoro::Task<> loadDNS(QString zoneID, bool force);
    QCoro::Task<> saveDNSRecord(Zone zone, std::optional<QString> recordID, DNSDraft draft);
    QCoro::Task<> deleteDNSRecord(Zone zone, DNSRecord record);
    QCoro::Task<> exportZoneFile(Zone zone);
    QCoro::Task<> purge(Zone zone, PurgeKind kind, QStringList items);

    // ---- Account products ----------------------------------------------------------------

    QCoro::Task<> loadR2(bool force);
    QCoro::Task<> loadWorkers(bool force);
    void openBucket(const QString& name);
    void browseInto(const QString& prefix);
    void browseUp();
    QCoro::Task<> loadBrowse(bool more);

Q_SIGNALS:
    // Any published property changed.
    void changed();

private:
    // Stores the value and announces it when it differs (values without equality always do).
    template <class T> void publish(T& member, T value) {
        if constexpr (std::equality_comparable<T>) {
            if (member == value)
                return;
        }
        member = std::move(value);
        Q_EMIT changed();
    }

    // Preferences.
    void prefsChanged(const Prefs& previous);
    void applyLoginItem();
    void setSelectedAccountID(std::optional<QString> id);
    // Empties what belongs to one account: zones and everything loaded for them, R2, Workers.
    void clearAccountData();
    Defaults& defaults();

    // Token state.
    // Ends the applied token's part at once, before anything is awaited: a new session number
    // (every wait on its behalf drops its result), no client (nothing new starts with it),
    // `loading` cleared. `hasToken` and `tokenTail` stay until installToken().
    void dropToken();
    // Applies the token, or none, after dropToken(); the session number stays. The token state
    // is known from then on.
    void installToken(std::optional<QString> token);
    // dropToken() and installToken() at once.
    void applyToken(std::optional<QString> token);
    void resetData();
    QCoro::Task<std::optional<std::vector<Account>>> validate(QString token);
    // Gives why the system keyring could not be listed, or one of its tokens not read.
    QCoro::Task<std::optional<QString>> restoreTokenProfiles();
    QCoro::Task<> migrateLegacyToken();
    // A token read from the secret store: the token when there is one, and why it could not be
    // read when the item is there but unreadable or the store cannot be reached.
    struct TokenRead {
        std::optional<QString> token;
        std::optional<QString> failure;
    };
    // The secret store, reached off the main thread so that an unlock prompt never blocks it.
    QCoro::Task<TokenRead> loadToken(QString account);
    // The keyring message for an active token that could not be read, and why.
    static QString unreadableText(const QString& why);
    QCoro::Task<> storeToken(QString token, QString account);
    // Deletes the items of these accounts and gives those still stored afterwards; when some
    // are, `removalError` says why.
    QCoro::Task<QStringList> removeTokens(QStringList accounts);
    bool hasProfile(const QString& id) const;
    // No token applied, no timer, no data, the domain list: what follows the last profile's end.
    void signedOut();

    // Refresh.
    QCoro::Task<> loadAccounts(CFClient client);
    // Sets the zone list and drops the sparklines, counts and certificates of the zones it no
    // longer lists or that are paused now: nothing refreshes those, and the list shows none.
    void setZoneList(std::vector<Zone> zones);
    // Starts refreshAll() once control is back in the event loop; nobody awaits it.
    void startRefresh();
    void cancelTimer();
    // Starts a new interval: its minutes, and the wall-clock time it is due.
    void startInterval();
    void armTimer();
    void timerFired();
    QCoro::Task<> timerRefresh(quint64 generation);
    CFClient makeClient(const QString& token) const;

    // Loads. The `loading` flag of an entry (a zone's statistics or records, R2, Workers) belongs
    // to the load of it begun last. A load notes its claim when it sets the flag and gives it
    // back when it ends; the answer says whether it was still the latest, so that a load whose
    // result is dropped (the token or account changed) ends the flag it set and none of a later
    // load's.
    quint64 claimLoad(const QString& entry);
    bool releaseLoad(const QString& entry, quint64 claim);
    // The map with the `loading` flag of its entry `key` ended, when it has that entry.
    template <class T>
    static QHash<QString, Loadable<T>> loadEnded(QHash<QString, Loadable<T>> map,
                                                 const QString& key) {
        if (const auto it = map.find(key); it != map.end())
            it->loading = false;
        return map;
    }

    // Zone data and actions.
    // Posts the alert unless its key was alerted on the current UTC day, and records the day.
    void alertOnce(const QString& key, const QString& title, const QString& body);
    void notify(const QString& title, const QString& body);
    Notifier& notifier();

    // Account products.
    QCoro::Task<S3Client> s3Client(QString accountID);
    // Counts the objects of one folder of the bucket (at most five pages) and records the size
    // while the browse generation is still `gen`.
    QCoro::Task<> measure(QString folder, QString bucket, qint64 gen, S3Client s3);

    Environment m_env;
    const bool m_persist;
    std::unique_ptr<Defaults> m_defaults;

    Route m_route;
    Route m_settingsReturn;
    bool m_hasToken = false;
    bool m_tokenKnown = false;
    QString m_tokenTail;
    std::optional<bool> m_tokenValid;
    std::optional<QString> m_tokenError;
    bool m_savingToken = false;
    bool m_addingToken = false;
    std::optional<QString> m_keyringError;
    QString m_removalError;
    std::vector<Capability> m_caps;
    Prefs m_prefs;
    std::vector<Account> m_accounts;
    std::vector<Zone> m_zones;
    QHash<QString, std::vector<double>> m_spark;
    QHash<QString, double> m_req24;
    QHash<QString, CertInfo> m_certs;
    std::optional<QDateTime> m_lastUpdated;
    bool m_loading = false;
    bool m_probing = false;
    qint64 m_probeRuns = 0;
    std::optional<QString> m_error;
    QHash<QString, ZoneSettings> m_zoneSettings;
    QHash<QString, Loadable<ZoneStats>> m_stats;
    QHash<QString, Loadable<DNSList>> m_dns;
    QHash<QString, bool> m_dnsEdit;
    QSet<QString> m_dnsDeletes; // "zone id/record id" of every record whose delete runs
    Loadable<R2Data> m_r2;
    BrowseState m_browse;
    qint64 m_browseGen = 0;
    std::unique_ptr<R2Credentials> m_s3Cache;
    Loadable<WorkersData> m_workers;
    PurgeState m_purgeState;
    std::optional<CFClient> m_client;
    QTimer* m_timer = nullptr; // one step of the refresh interval
    quint64 m_timerGen = 0;    // moves on when the timer is restarted or cancelled
    bool m_timerOn = false;
    qint64 m_timerMinutes = 0;   // the interval of the running timer
    qint64 m_timerLeft = 0;      // timer minutes of the interval not yet slept
    QDateTime m_timerDue;        // when the interval ends by the wall clock
    bool m_refreshAgain = false; // an account switch asked for a refresh while one ran
    qint64 m_session = 0;
    QHash<QString, quint64> m_loadClaims; // the latest load of each entry that still runs
    quint64 m_lastClaim = 0;
};
