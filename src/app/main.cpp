// Orvex's entry: the screenshot mode when asked for, else the tray application. Start-up runs in
// this order: the screenshot check, the update front end, the store (preferences saved on change),
// the popover and the tray icon, and, once the event loop runs, the store's bootstrap. The
// bootstrap reads the keyring on a worker thread, which loads the secret store's library and
// opens a bus connection of its own: that waits until the window (or the tray icon) is up, so
// the first frame does not share the processor with it.

#include "app/AppDelegate.h"
#include "app/FileExportSink.h"
#include "app/QuitSignals.h"
#include "app/Shutdown.h"
#include "app/Snapshot.h"
#include "app/UpdateChecker.h"
#include "app/UpdateConfiguration.h"
#include "core/AppStore.h"
#include "core/Detached.h"
#include "platform/DesktopId.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char* argv[]) {
    // Before anything else: the screenshot mode neither reads the preferences nor touches the
    // keyring, and it chooses its own platform.
    if (qEnvironmentVariableIsSet(Snapshot::variable))
        return Snapshot::run(argc, argv, qEnvironmentVariable(Snapshot::variable));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvex"));
    QApplication::setApplicationVersion(UpdateConfiguration::version());
    QApplication::setDesktopFileName(desktopId());
    // The popover hides and dialogs close without ending the program; only Quit ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &app, &QApplication::quit);

    int status = 0;
    {
        UpdateChecker updates(UpdateChecker::buildEnvironment());
        UpdateChecker::setShared(&updates);

        StoreEnvironment environment;
        environment.exportSink = std::make_shared<FileExportSink>();
        AppStore store(true, environment);

        AppDelegate shell(store, updates);
        QObject::connect(&shell, &AppDelegate::quitRequested, &app, &QApplication::quit,
                         Qt::QueuedConnection);
        shell.launch(QSystemTrayIcon::isSystemTrayAvailable());
        QTimer::singleShot(0, &store,
                           [&store] { detach(store.bootstrap(), QStringLiteral("Start-up")); });

        status = QApplication::exec();
    }
    // The shell, the store and the checker are gone; what they started still ends cleanly.
    finishPendingWork(std::chrono::seconds(5));
    return status;
}
