#pragma once

// The update front end. Builds whose channel is not "live" (development copies) never check: the
// menu item stays enabled and shows a notice instead. The live channel has a small updater of
// its own: it reads the release feed (see ReleaseFeed.h) over https, compares the version with
// this build's, and when a newer release exists offers to open its page in the browser. It never
// downloads or runs anything. Automatic checks run at most once a day; the time of the last check
// is kept in the preferences file, so it holds across runs.

#include "app/updates/UpdatePresenter.h"
#include "core/Updater.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class QTimer;

// What one check found.
struct UpdateOutcome {
    enum class Kind {
        available, // the feed names a newer version
        upToDate,  // the feed's version is this one or older
        failed,    // the feed could not be reached or read; `message` says why
        notRun,    // updates are off, or a check could not start now
    };
    Kind kind = Kind::notRun;
    QString version; // the feed's version (available, upToDate)
    QUrl page;       // the release page (available)
    QString message; // the reason (failed)
};

class UpdateChecker : public Updater {
    Q_OBJECT
public:
    // What the checker reaches outside itself. The program takes the build settings; tests pass
    // a local feed, their own clock, settings file and presenter.
    struct Environment {
        bool enabled = false;
        QString version = QStringLiteral("1.0");
        QUrl feed; // empty or not usable: updates cannot check
        // Tests only: accept a plain-http feed on the loopback address.
        bool allowLoopbackHttp = false;
        std::function<QDateTime()> now;             // absent: the system clock
        std::optional<QString> settingsPath;        // absent: the user's preferences file
        std::shared_ptr<UpdatePresenter> presenter; // absent: message boxes
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
        // How long after start-up an automatic check that is due waits.
        std::chrono::milliseconds firstCheckDelay = std::chrono::seconds(10);
    };

    // The build's settings (UpdateConfiguration).
    static Environment buildEnvironment();

    // The interval between automatic checks.
    static constexpr qint64 checkEverySecs = 24 * 60 * 60;

    explicit UpdateChecker(Environment env, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The program's one checker, registered by main for the whole run; null otherwise.
    static UpdateChecker* shared();
    static void setShared(UpdateChecker* checker);

    bool isEnabled() const override { return m_env.enabled; }
    // Whether a check can start now: always true when updates are off; with updates on, true
    // when the feed address is usable and no check is running.
    bool canCheck() const override;
    // Whether checks run by themselves; always false when updates are off or cannot check.
    bool automaticallyChecks() const override;
    // Dropped when updates are off or cannot check; otherwise remembered across runs.
    void setAutomaticallyChecks(bool on) override;
    QString version() const override { return m_env.version; }
    // When the next automatic check is due; nothing when automatic checks are off.
    std::optional<QDateTime> nextAutomaticCheck() const;
    // The time of the last check, as remembered; nothing when there was none.
    std::optional<QDateTime> lastCheck() const;

    // A check asked for by the user: with updates off it shows the notice; otherwise it starts
    // a check, unless one is running, and shows what it found.
    void checkForUpdates() override;
    // One check, shown to the user: a newer release always; the other outcomes only when the
    // user asked. Throws nothing.
    QCoro::Task<UpdateOutcome> check(bool userInitiated);

    // True when the address may serve as the feed: https with a host and no user information
    // (plain http on the loopback address only when `allowLoopbackHttp`).
    static bool usableFeed(const QUrl& feed, bool allowLoopbackHttp);

private:
    QDateTime now() const;
    Defaults& settings();
    void setChecking(bool on);
    void schedule(std::chrono::milliseconds atLeast);
    void timerFired();
    QCoro::Task<UpdateOutcome> fetchOutcome();
    void present(const UpdateOutcome& outcome, bool userInitiated);

    Environment m_env;
    std::shared_ptr<UpdatePresenter> m_presenter;
    std::unique_ptr<Defaults> m_settings; // made only when updates are on
    bool m_feedUsable = false;
    bool m_checking = false;
    bool m_automatic = false;
    QTimer* m_timer = nullptr;
};
