// Orvex's entry: the screenshot mode when asked for, else the tray application. Start-up runs in
// this order: the screenshot check, fontconfig's start on a thread of its own, the update front
// end, the store (preferences saved on change), the kit's default font, the popover and the tray
// icon, and the store's bootstrap. The bootstrap reads the keyring on a worker thread, which loads
// the secret store's library and opens a bus connection of its own: it starts once the window has
// drawn its first frame (in the tray, or while the program waits for a tray to start, a turn of
// the event loop later), so that frame does not share the processor with it.

#include "app/AppDelegate.h"
#include "app/FileExportSink.h"
#include "app/FirstFrame.h"
#include "app/FontPreload.h"
#include "app/QuitSignals.h"
#include "app/SessionPlatform.h"
#include "app/Shutdown.h"
#include "app/Snapshot.h"
#include "app/popover/Popover.h"
#include "app/updates/UpdateChecker.h"
#include "app/updates/UpdateConfiguration.h"
#include "core/AppStore.h"
#include "core/Detached.h"
#include "kit/Fonts.h"
#include "platform/DesktopId.h"

#include <QApplication>
#include <QProcessEnvironment>

#include <vector>

namespace {

// How long to wait for a tray at start: ORVEX_TRAY_WAIT_MS when it holds a whole number of
// milliseconds up to a minute (the benchmarks set 0 to time the window itself), else the default.
std::chrono::milliseconds trayWait() {
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("ORVEX_TRAY_WAIT_MS", &ok);
    if (ok && given >= 0 && given <= 60000)
        return std::chrono::milliseconds(given);
    return AppDelegate::trayWait;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything else: the screenshot mode neither reads the preferences nor touches the
    // keyring, and it chooses its own platform.
    if (qEnvironmentVariableIsSet(Snapshot::variable))
        return Snapshot::run(argc, argv, qEnvironmentVariable(Snapshot::variable));

    FontPreload fonts;

    // The platform is chosen before the application exists; the extra arguments, and the strings
    // they point to, live as long as it does.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    std::vector<QByteArray> extra;
    for (const QString& argument :
         SessionPlatform::extraArguments(QProcessEnvironment::systemEnvironment(), given))
        extra.push_back(argument.toLocal8Bit());
    std::vector<char*> arguments(argv, argv + argc);
    for (QByteArray& argument : extra)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    int count = argc + int(extra.size());

    QApplication app(count, arguments.data());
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
        fonts.wait(); // the popover measures its texts from here on
        Kit::useAsDefaultFont();
        shell.launchWhenTrayKnown(trayWait());
        Popover* shown = shell.popover()->isVisible() ? shell.popover() : nullptr;
        afterFirstFrame(shown, &store,
                        [&store] { detach(store.bootstrap(), QStringLiteral("Start-up")); });

        status = QApplication::exec();
    }
    // The shell, the store and the checker are gone; what they started still ends cleanly.
    finishPendingWork(std::chrono::seconds(5));
    return status;
}
