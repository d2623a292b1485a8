#include "app/Snapshot.h"

#include "app/updates/UpdateConfiguration.h"
#include "core/Updater.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "screens/RootView.h"
#include "screens/Sample.h"
#include "screens/ScreenTable.h"
#include "screens/Seams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace Snapshot {

namespace {

// The pictures of the table of screens in the order they are drawn: the table's order, with the
// pictures without a token (which leave the store without one) last.
std::vector<ScreenShot> shots() {
    std::vector<ScreenShot> list;
    std::vector<ScreenShot> signedOut;
    for (const ScreenRow& row : screenTable())
        for (const ScreenShot& shot : row.shots)
            (shot.token == ScreenShot::Token::none ? signedOut : list).push_back(shot);
    list.insert(list.end(), signedOut.begin(), signedOut.end());
    return list;
}

QLocale runLocale() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Seams that show nothing and always tell the same time: the pictures are drawn without anyone
// looking, and no screen asks anything while it is only drawn.
Seams quietSeams(const QDateTime& now) {
    Seams seams;
    seams.ask = [](QWidget*, const Alert& alert) { return alert.cancelIndex(); };
    seams.saveFileName = [](QWidget*, const SaveRequest&) -> std::optional<QString> {
        return std::nullopt;
    };
    seams.execMenu = [](QMenu*, const QPoint&) -> QAction* { return nullptr; };
    seams.copyText = [](const QString&) {};
    seams.openUrl = [](const QUrl&) {};
    seams.now = [now] { return now; };
    seams.locale = runLocale();
    seams.timeZone = QTimeZone::utc();
    return seams;
}

// Writes the picture as <folder>/<name>.png, replacing a file of that name whole or not at all.
void write(const QString& folder, const QString& name, const QImage& image) {
    QSaveFile file(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// Draws the store's current screen in a root of its own, as the popover would first show it.
void shoot(AppStore& store, Updater& updater, const Seams& seams, const QString& folder,
           const QString& name) {
    auto root = std::make_unique<RootView>(store, updater, seams);
    const QImage image = picture(*root);
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    write(folder, name, image);
}

} // namespace

QStringList names() {
    QStringList list;
    for (const ScreenShot& shot : shots())
        list.append(QString::fromLatin1(shot.name));
    return list;
}

QImage picture(RootView& root) {
    // What building the screen posted (layout requests) runs before it is drawn; the root is
    // never shown, so nothing reacts to hover, focus or appearance.
    QCoreApplication::sendPostedEvents();
    QImage image(root.size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    root.render(&image);
    return image;
}

void render(const QString& folder, const Options& options) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    Kit::_flat = true;
    // Grouped figures follow the default locale; dates and ages come through the seams.
    QLocale::setDefault(runLocale());

    StoreEnvironment environment = options.store;
    environment.prefs = Prefs{}; // the defaults: the user's file is never opened
    const QDateTime now = options.now;
    environment.now = [now] { return now; };
    AppStore store(false, environment);
    Sample::fill(store, now);

    const Seams seams = quietSeams(now);
    InertUpdater standIn;
    Updater& updater = options.updater ? *options.updater : standIn;
    const QString zone = QStringLiteral("1"); // the sample zone the pictures show
    for (const ScreenShot& shot : shots()) {
        if (shot.token == ScreenShot::Token::none) {
            store.setHasToken(false); // the onboarding screen, whatever the route
        } else {
            store.setRoute(shot.route());
            const bool edits = shot.token == ScreenShot::Token::editsDNS;
            store.setDNSEdit(zone, edits);
            store.setCap(QStringLiteral("DNS editing"), edits ? CapState::edit : CapState::none);
        }
        shoot(store, updater, seams, folder, QString::fromLatin1(shot.name));
    }
}

QDateTime moment(const QDateTime& clock) {
    return QDateTime(clock.toUTC().date(), QTime(0, 0), QTimeZone::utc());
}

int run(int& argc, char** argv, const QString& outputDir) {
    // An empty value names no folder; a missing folder is not created.
    if (outputDir.isEmpty() || !QFileInfo(outputDir).isDir())
        return 0;
    // Drawn off screen whatever the desktop: nothing appears, no platform theme or input method
    // talks to the session bus, and the pictures do not depend on the display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qputenv("TZ", "UTC");
    ::tzset();
    // Qt looks into the runtime folder when it starts; without XDG_RUNTIME_DIR it would create
    // <temporary folder>/runtime-<user> and leave it behind. A private one stands in for it and
    // goes when the run ends.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace(QDir::tempPath() + QStringLiteral("/orvex-snapshot-XXXXXX"));
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    QApplication app(argc, argv);
    Kit::useAsDefaultFont(); // as the program does

    InertUpdater updater(UpdateConfiguration::isEnabled(), UpdateConfiguration::version());
    Options options;
    options.now = moment(QDateTime::currentDateTimeUtc());
    options.updater = &updater;
    render(outputDir, options);
    return 0;
}

} // namespace Snapshot
