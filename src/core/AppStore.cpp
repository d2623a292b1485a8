// The store's state: construction, the preferences and their observer, the login item and the
// lookups the screens use.

#include "core/AppStore.h"

#include "access/Fmt.h"
#include "platform/Defaults.h"
#include "platform/LoginItem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {

Capability row(const char* title) {
    return Capability{QString::fromUtf8(title), CapState::unknown};
}

} // namespace

// Rows are found by their exact title: setCap, tokenLabel and canPurge each spell it out again, so
// a title changed here must change there too.
const std::vector<Capability>& AppStore::defaultCaps() {
    static const std::vector<Capability> caps{row("Zones, DNS, SSL"), row("DNS editing"),
                                              row("Analytics"), row("R2, Workers, Pages, Tunnels"),
                                              row("Cache purge")};
    return caps;
}

AppStore::AppStore(bool persistPreferences, Environment env, QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_persist(persistPreferences)
    , m_caps(defaultCaps()) {
    // Reads m_env, not env: the parameter was moved from in the initialiser list.
    m_s3Cache =
        std::make_unique<R2Credentials>(m_env.restBase, m_env.r2Endpoint, m_env.requestTimeout);
    m_timer = new QTimer(this);
    // Fires once per start, so a further tick needs the timer started again.
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &AppStore::timerFired);
    // Loading the preferences here does not run the observer.
    m_prefs = m_env.prefs ? *m_env.prefs : Prefs::load(defaults());
}

AppStore::~AppStore() = default;

// Opened on first use and kept. A store given its preferences by the environment does not open it
// during construction.
Defaults& AppStore::defaults() {
    if (!m_defaults)
        m_defaults = m_env.prefsPath ? std::make_unique<Defaults>(*m_env.prefsPath)
                                     : std::make_unique<Defaults>();
    return *m_defaults;
}

// The environment's clock, when set, replaces the system's; either way the result is in UTC.
QDateTime AppStore::now() const {
    return m_env.now ? m_env.now().toUTC() : QDateTime::currentDateTimeUtc();
}

QString AppStore::statsKey(const QString& zoneID, StatRange range) {
    return zoneID + QLatin1Char('|') + QString::number(rawValue(range));
}

// The new value is in place before changed() goes out, so slots read it. Setting equal preferences
// emits nothing, yet still reaches prefsChanged, which saves them again if the store persists.
void AppStore::setPrefs(Prefs v) {
    const Prefs previous = m_prefs;
    m_prefs = std::move(v);
    if (!(m_prefs == previous))
        Q_EMIT changed();
    prefsChanged(previous);
}

// The change is made on a copy, because setPrefs needs the untouched m_prefs to tell what differs.
void AppStore::updatePrefs(const std::function<void(Prefs&)>& change) {
    Prefs next = m_prefs;
    change(next);
    setPrefs(std::move(next));
}

void AppStore::prefsChanged(const Prefs& previous) {
    // A store that does not persist also skips the side effects below: no timer restart, login
    // item or notifier.
    if (!m_persist)
        return;
    m_prefs.save(defaults());
    if (m_prefs.refreshMinutes != previous.refreshMinutes)
        restartTimer();
    if (m_prefs.openAtLogin != previous.openAtLogin)
        applyLoginItem();
    if (m_prefs.spikeAlerts != previous.spikeAlerts || m_prefs.sslAlerts != previous.sslAlerts)
        requestNotificationAuth();
}

void AppStore::applyLoginItem() {
    const QString executable =
        m_env.executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_env.executable;
    const QString dir = m_env.autostartDir.value_or(LoginItem::standardDirectory());
    try {
        if (m_prefs.openAtLogin)
            LoginItem::install(dir, executable);
        else
            LoginItem::uninstall(dir);
    } catch (const Failure& failure) {
        // A failure is only logged; the preference keeps its new value.
        qWarning().noquote() << QStringLiteral("Login item change failed: ") + failure.message();
    }
}

std::optional<Zone> AppStore::zone(const QString& id) const {
    for (const Zone& z : m_zones)
        if (z.id == id)
            return z;
    return std::nullopt;
}

// Loads take this before they wait and compare it afterwards, to drop answers meant for another
// token or account.
AppStore::Scope AppStore::scope() const {
    const std::optional<Account> current = account();
    return Scope{m_session, current ? std::optional<QString>(current->id) : std::nullopt};
}

// A later claim on the same entry replaces the earlier one. If load A holds 1 and load B then
// takes 2, A's release finds 2 and returns false, while B's returns true and removes the entry.
// The counter is shared by all entries and only grows, so an old claim cannot match a new one.
quint64 AppStore::claimLoad(const QString& entry) {
    m_loadClaims.insert(entry, ++m_lastClaim);
    return m_lastClaim;
}

bool AppStore::releaseLoad(const QString& entry, quint64 claim) {
    const auto it = m_loadClaims.constFind(entry);
    if (it == m_loadClaims.cend() || *it != claim)
        return false;
    m_loadClaims.erase(it);
    return true;
}

// A title that matches no row leaves the states as they were.
void AppStore::setCap(const QString& title, CapState state) {
    std::vector<Capability> caps = m_caps;
    for (Capability& cap : caps) {
        if (cap.title == title) {
            cap.state = state;
            break;
        }
    }
    publish(m_caps, std::move(caps));
}

void AppStore::setDNSEdit(const QString& zoneID, bool editable) {
    QHash<QString, bool> map = m_dnsEdit;
    map.insert(zoneID, editable);
    // One editable zone is enough for the whole token: {a: true, b: false} gives edit, and once a
    // turns false it gives none. This is worked out before the map is moved away below.
    const bool any = std::any_of(map.cbegin(), map.cend(), [](bool v) { return v; });
    publish(m_dnsEdit, std::move(map));
    setCap(QStringLiteral("DNS editing"), any ? CapState::edit : CapState::none);
}

qint64 AppStore::activeCount() const {
    qint64 n = 0;
    for (const Zone& z : m_zones)
        if (z.status == QLatin1String("active") && z.paused != true)
            ++n;
    return n;
}

double AppStore::totalRequests24() const {
    double sum = 0;
    for (double v : m_req24)
        sum += v;
    return sum;
}

namespace {

// The state of the first row with the title, if any.
std::optional<CapState> firstState(const std::vector<Capability>& caps, QLatin1String title) {
    for (const Capability& cap : caps)
        if (cap.title == title)
            return cap.state;
    return std::nullopt;
}

} // namespace

QString AppStore::tokenLabel() const {
    // Only a known edit state counts here, so a token whose rights are still unknown is labelled
    // read-only.
    const bool purge = firstState(m_caps, QLatin1String("Cache purge")) == CapState::edit;
    const bool dns = firstState(m_caps, QLatin1String("DNS editing")) == CapState::edit;
    if (purge && dns)
        return QStringLiteral("Purge + DNS edit");
    if (purge)
        return QStringLiteral("Purge enabled");
    if (dns)
        return QStringLiteral("DNS edit enabled");
    return QStringLiteral("Read-only token");
}

bool AppStore::canPurge() const {
    // Anything but a definite none allows purging, including unknown: unlike the label, this does
    // not wait for proof.
    return firstState(m_caps, QLatin1String("Cache purge")) != CapState::none;
}

bool AppStore::canEditDNS(const QString& zoneID) const {
    // A zone with no recorded answer counts as not editable.
    return m_dnsEdit.value(zoneID, false);
}

QString AppStore::fqdn(const QString& name, const QString& zoneName) {
    // Blanks and tabs are trimmed at both ends; line breaks of any kind (also vertical tab, form
    // feed, next line and the Unicode line and paragraph separators) are kept.
    QString n = Fmt::trimBlanks(name).toLower();
    while (n.startsWith(u'.'))
        n.remove(0, 1);
    while (n.endsWith(u'.'))
        n.chop(1);
    if (n.isEmpty() || n == QLatin1String("@"))
        return zoneName;
    // The dot in the suffix matters: "myexample.com" merely ends like example.com, so it is taken
    // as a relative name and becomes "myexample.com.example.com".
    if (n == zoneName || n.endsWith(QLatin1Char('.') + zoneName))
        return n;
    return n + QLatin1Char('.') + zoneName;
}

void AppStore::requestNotificationAuth() {
    // The desktop's notification service asks for no permission: there is nothing to request.
    // The notifier is made here, so it follows the service from now on and knows whether one is
    // there by the time the first alert is due.
    notifier();
}
