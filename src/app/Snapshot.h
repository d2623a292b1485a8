#pragma once

// The screenshot mode, started when the environment holds ORVEX_SNAPSHOT (any value, even empty;
// the value is the output folder). It runs instead of the program, before anything else: no
// tray icon, no window on screen, no preferences read or written, no keyring, bus, notification,
// login item or network request. It draws every screen of the popover with the sample account
// (screens/Sample.h) off screen and writes one PNG per screen, 760 × 1208 (the popover at device
// pixel ratio 2), into the folder: the pictures of the table of screens (screens/ScreenTable.h),
// "domains", "overview", "dns", "dns-readonly", "traffic", "purge", "dns-edit", "dns-add", "r2",
// "workers", "settings" and last "onboarding". Each file is replaced whole or not at all; a file
// that cannot be written is skipped. The folder is never created: when it does not exist, or the
// value is empty, nothing is written.

#include "core/AppStore.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

class RootView;
class Updater;

namespace Snapshot {

inline constexpr char variable[] = "ORVEX_SNAPSHOT";

// The program's entry into the mode: makes its own application on the offscreen platform, in
// UTC and the en_US locale, renders and returns the exit status, which is always 0.
int run(int& argc, char** argv, const QString& outputDir);

// What a run draws with. The program passes the build's update settings through an updater
// that starts nothing, the day the run began (`moment`) and the real services (which nothing
// reaches, as the sample store holds no token); tests pass their own.
struct Options {
    QDateTime now;              // the run's one moment: sample dates and every age come from it
    Updater* updater = nullptr; // handed to the settings screen; never asked to check
    StoreEnvironment store; // the sample store's services; its preferences are always the defaults
};

// The moment a run started at `clock` draws at: the start of that UTC day. The pictures show only
// ages and times of day, so every run draws the same bytes, whenever it runs.
QDateTime moment(const QDateTime& clock);

// The pictures' names, in the order they are drawn.
QStringList names();

// Draws the pictures into the folder; needs a QApplication. Sets the kit flat and the default
// locale to en_US for the rest of the process.
void render(const QString& folder, const Options& options);

// The root as drawn: 760 × 1208 pixels, opaque, at device pixel ratio 2.
QImage picture(RootView& root);

} // namespace Snapshot
