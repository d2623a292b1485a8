/*
 * Runs one update check at a time, started by the user or by a timer, and shows the outcome
 * through the presenter. Both ways lead to check, which marks itself running, stores the start
 * time, awaits fetchOutcome and then calls present. The stored time and the automatic setting
 * decide when schedule arms the timer next. The checker can be destroyed while a fetch or a dialog
 * is pending, so the code after such a point tests a QPointer or uses locals.
 */
#include "app/updates/UpdateChecker.h"

#include "access/Http.h"
#include "app/updates/ReleaseFeed.h"
#include "app/updates/UpdateConfiguration.h"
#include "core/AppStore.h"
#include "core/Detached.h"
#include "platform/Defaults.h"
#include "platform/IpAddress.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

const QString lastCheckKey = QStringLiteral("updates/lastCheck");
const QString automaticKey = QStringLiteral("updates/automaticallyChecks");

// A feed larger than this is not a feed of the form we read.
constexpr qsizetype maxFeedBytes = 64 * 1024;
// The timer never sleeps longer than this before it looks at the clock again, so a suspended
// machine or a changed clock delays a due check by an hour at most.
constexpr auto longestSleep = std::chrono::milliseconds(60min);

UpdateChecker* g_shared = nullptr;

UpdateOutcome failure(QString message) {
    UpdateOutcome outcome;
    outcome.kind = UpdateOutcome::Kind::failed;
    outcome.message = std::move(message);
    return outcome;
}

bool isLoopback(const QString& host) {
    if (host == QLatin1String("localhost"))
        return true;
    return ip::isLoopback(host);
}

// Clears the running flag whichever way the check ends, unless the checker is gone.
struct CheckingGuard {
    // Turns null when the checker is destroyed. The reset function made in check captures the raw
    // checker, so it may run only after this pointer is tested.
    QPointer<UpdateChecker> checker;
    std::function<void()> reset;
    ~CheckingGuard() {
        if (checker)
            reset();
    }
};

} // namespace

UpdateChecker::Environment UpdateChecker::buildEnvironment() {
    Environment env;
    env.enabled = UpdateConfiguration::isEnabled();
    env.version = UpdateConfiguration::version();
    env.feed = UpdateConfiguration::feed();
    return env;
}

UpdateChecker::UpdateChecker(Environment env, QObject* parent)
    : Updater(parent)
    , m_env(std::move(env))
    , m_presenter(m_env.presenter ? m_env.presenter : std::make_shared<MessageBoxPresenter>()) {
    // Both early returns leave m_timer null and m_automatic false, so schedule does nothing and no
    // automatic check is ever due.
    if (!m_env.enabled)
        return; // the updater is never started
    m_feedUsable = usableFeed(m_env.feed, m_env.allowLoopbackHttp);
    if (!m_feedUsable)
        return;
    // This first settings() call creates the store that lastCheck, being const, can only read; it
    // has to come before schedule.
    const std::optional<QVariant> stored = settings().value(automaticKey);
    m_automatic = stored ? stored->toBool() : true;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &UpdateChecker::timerFired);
    schedule(m_env.firstCheckDelay);
}

UpdateChecker::~UpdateChecker() {
    if (g_shared == this)
        g_shared = nullptr;
}

UpdateChecker* UpdateChecker::shared() {
    return g_shared;
}

void UpdateChecker::setShared(UpdateChecker* checker) {
    g_shared = checker;
}

bool UpdateChecker::usableFeed(const QUrl& feed, bool allowLoopbackHttp) {
    if (!feed.isValid() || feed.host().isEmpty() || !feed.userInfo().isEmpty())
        return false;
    if (feed.scheme() == QLatin1String("https"))
        return true;
    return allowLoopbackHttp && feed.scheme() == QLatin1String("http") && isLoopback(feed.host());
}

bool UpdateChecker::canCheck() const {
    // With updates off this stays true, so that a request can still reach check and its notice.
    return !m_env.enabled || (m_feedUsable && !m_checking);
}

bool UpdateChecker::automaticallyChecks() const {
    return m_automatic;
}

void UpdateChecker::setAutomaticallyChecks(bool on) {
    if (!m_env.enabled || !m_feedUsable || on == m_automatic)
        return;
    m_automatic = on;
    settings().setValue(automaticKey, on);
    settings().sync();
    // Turning checks off leaves no due time, so this only stops the timer. Turning them on with a
    // check overdue starts one on a coming turn of the event loop.
    schedule(0ms);
    Q_EMIT changed();
}

QDateTime UpdateChecker::now() const {
    return m_env.now ? m_env.now().toUTC() : QDateTime::currentDateTimeUtc();
}

Defaults& UpdateChecker::settings() {
    if (!m_settings)
        m_settings = m_env.settingsPath ? std::make_unique<Defaults>(*m_env.settingsPath)
                                        : std::make_unique<Defaults>();
    return *m_settings;
}

std::optional<QDateTime> UpdateChecker::lastCheck() const {
    if (!m_settings)
        return std::nullopt;
    const std::optional<QVariant> stored = m_settings->value(lastCheckKey);
    if (!stored)
        return std::nullopt;
    return AppStore::parseIso(stored->toString());
}

std::optional<QDateTime> UpdateChecker::nextAutomaticCheck() const {
    if (!m_automatic)
        return std::nullopt;
    const QDateTime current = now();
    const std::optional<QDateTime> last = lastCheck();
    // A last check in the future means the clock was set back: check now rather than wait.
    if (!last || *last > current)
        return current;
    // A check 30 hours ago was due 6 hours ago and yields the current time; one 4 hours ago yields
    // a time 20 hours ahead.
    return std::max(current, last->addSecs(checkEverySecs));
}

void UpdateChecker::schedule(std::chrono::milliseconds atLeast) {
    if (!m_timer)
        return;
    m_timer->stop();
    const std::optional<QDateTime> due = nextAutomaticCheck();
    if (!due)
        return;
    const auto untilDue = std::chrono::milliseconds(std::max<qint64>(0, now().msecsTo(*due)));
    // A check due in 20 hours sleeps one hour, after which timerFired finds it not yet due and
    // comes back here. One already due at start-up waits for atLeast, 10 seconds by default.
    m_timer->start(std::min(std::max(untilDue, atLeast), longestSleep));
}

void UpdateChecker::timerFired() {
    const std::optional<QDateTime> due = nextAutomaticCheck();
    if (!due)
        return;
    if (*due > now() || !canCheck()) {
        schedule(0ms);
        return;
    }
    detach(check(false), QStringLiteral("Update check"));
}

void UpdateChecker::checkForUpdates() {
    detach(check(true), QStringLiteral("Update check"));
}

void UpdateChecker::setChecking(bool on) {
    if (m_checking == on)
        return;
    m_checking = on;
    Q_EMIT changed();
}

QCoro::Task<UpdateOutcome> UpdateChecker::check(bool userInitiated) {
    // Taken before the first suspension, while the checker still exists; later it tells whether
    // members may be touched.
    QPointer<UpdateChecker> self(this);
    if (!m_env.enabled) {
        if (userInitiated)
            m_presenter->inform(
                QStringLiteral("Updates are off in test builds"),
                QStringLiteral("This development copy never installs release builds. Rebuild it "
                               "to get the latest code."));
        co_return UpdateOutcome{};
    }
    if (!canCheck())
        co_return UpdateOutcome{};

    setChecking(true);
    // Stored before the fetch, so a failed check counts too. Otherwise the schedule call at the
    // end would find the check still due and repeat it at once.
    settings().setValue(lastCheckKey, AppStore::isoFmt(now()));
    settings().sync();
    UpdateOutcome outcome;
    {
        // The guard's block ends before present, so canCheck is true again while a dialog is open.
        // If fetchOutcome throws, the flag is cleared as well.
        CheckingGuard guard{self, [this] { setChecking(false); }};
        outcome = co_await fetchOutcome();
        if (!self)
            co_return outcome;
    }
    present(outcome, userInitiated); // the checker may be gone when a dialog returns
    // Arms the timer from the start time stored above, whoever asked; a user's check thus
    // postpones the automatic one.
    if (self)
        schedule(0ms);
    co_return outcome;
}

QCoro::Task<UpdateOutcome> UpdateChecker::fetchOutcome() {
    http::Request request;
    request.method = "GET";
    request.url = m_env.feed;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = m_env.timeout;
    // Copied before the fetch suspends, since m_env may be gone when this coroutine resumes; from
    // there on only locals are read.
    const QString current = m_env.version;

    http::Reply reply;
    std::optional<QString> unreachable;
    try {
        reply = co_await http::fetch(std::move(request));
    } catch (const std::exception& e) {
        unreachable = describe(e);
    }
    if (unreachable)
        co_return failure(QStringLiteral("The update feed could not be reached: ") + *unreachable);
    if (reply.status != 200)
        co_return failure(
            QStringLiteral("The update feed answered with HTTP status %1.").arg(reply.status));

    // A body of exactly 65536 bytes is still parsed; one byte more counts as unreadable without
    // being parsed.
    const std::optional<Release> release =
        reply.body.size() <= maxFeedBytes ? ReleaseFeed::parse(reply.body) : std::nullopt;
    if (!release)
        co_return failure(QStringLiteral("The update feed could not be read: it does not name a "
                                         "version and an https release page."));
    const std::optional<std::vector<quint32>> ours = ReleaseFeed::versionParts(current);
    if (!ours)
        co_return failure(QStringLiteral("This build's version (%1) cannot be compared with "
                                         "releases.")
                              .arg(current));

    UpdateOutcome outcome;
    outcome.version = release->version;
    // The feed's version can be dereferenced unchecked because Release::decode has already refused
    // one that does not split. Equal versions, such as 1.2 and 1.2.0, count as up to date.
    if (ReleaseFeed::compareVersions(*ReleaseFeed::versionParts(release->version), *ours) > 0) {
        outcome.kind = UpdateOutcome::Kind::available;
        outcome.page = release->page;
    } else {
        outcome.kind = UpdateOutcome::Kind::upToDate;
    }
    co_return outcome;
}

void UpdateChecker::present(const UpdateOutcome& outcome, bool userInitiated) {
    // A dialog runs the event loop, which may delete the checker: after it, only locals are used.
    const std::shared_ptr<UpdatePresenter> presenter = m_presenter;
    switch (outcome.kind) {
    case UpdateOutcome::Kind::available: {
        // Both texts are built from m_env before the dialog opens. The outcome lives in check's
        // coroutine frame, not in the checker, so it is still readable once offer returns.
        const bool open = presenter->offer(
            QStringLiteral("Orvex %1 is available").arg(outcome.version),
            QStringLiteral("You have version %1. Open the release page to get the new version?")
                .arg(m_env.version));
        if (open && ReleaseFeed::isReleasePage(outcome.page))
            presenter->openPage(outcome.page);
        break;
    }
    case UpdateOutcome::Kind::upToDate:
        if (userInitiated)
            presenter->inform(
                QStringLiteral("Orvex is up to date"),
                QStringLiteral("Version %1 is the newest version.").arg(m_env.version));
        break;
    case UpdateOutcome::Kind::failed:
        // A failed automatic check goes to the log and opens no dialog.
        if (userInitiated)
            presenter->inform(QStringLiteral("Couldn't check for updates"), outcome.message);
        else
            qWarning().noquote() << QStringLiteral("Update check failed: ") + outcome.message;
        break;
    case UpdateOutcome::Kind::notRun:
        break;
    }
}
