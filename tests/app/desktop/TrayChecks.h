#pragma once

// What the desktop checks look for, on any desktop: the cloud on the panels (orange blobs in the
// strips outside the work area), Orvex's windows and its popover, where the popover sits against
// the icon, and what a desktop's log says about Orvex's windows. Each check returns what is
// wrong, empty when nothing is.

#include "X11Events.h"
#include "X11Screen.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

#include <optional>

namespace TrayChecks {

// The popover's size on screen, for the program at scale 1 (at QT_SCALE_FACTOR=2 it takes twice
// as many of the screen's pixels each way).
constexpr QSize popoverSize(380, 604);
// The program's WM_CLASS, for its windows that do not name its process (its X tray icon's).
inline const QString orvexClass = QStringLiteral("Orvex");

// The orange blobs (the cloud's body) in an image whose top left corner is `origin` on screen.
QList<QRect> clouds(const QImage& image, QPoint origin);
// The parts of the screen outside the work area, where panels sit.
QList<QRect> panelStrips(X11Screen& screen);
// The clouds shown on the panels.
QList<QRect> cloudsOnPanels(X11Screen& screen);
// The cloud the program draws itself in an X tray: one on a panel over a window of the program
// (a D-Bus tray draws an item's cloud in a window of its own).
std::optional<QRect> cloudInXTray(X11Screen& screen, uint32_t pid);

// Orvex's popover when it is on screen: its viewable window of the popover's size.
std::optional<WindowInfo> popover(X11Screen& screen, uint32_t pid, QSize size = popoverSize);

// The icon, once the process's item is listed and a cloud shows on a panel; nothing when that
// did not happen within the time.
std::optional<QRect> waitForIcon(X11Screen& screen, uint32_t pid, int timeoutMs);
// How long a list that looks right is watched for an item or cloud that comes late.
constexpr int settleMs = 1500;
// What is wrong with the tray once the program has handled what the bus told it: a list of other
// than exactly one item, that item not the program's, other than one cloud on the panels.
QString oneItemProblem(X11Screen& screen, uint32_t pid);

// The windows a client made for X trays, in the order it made them: the override-redirect
// top-levels it never mapped itself (the tray maps the window it takes in; one the tray never
// got to is destroyed unmapped). Each stands for one request to dock.
QList<WindowId> windowsOfferedToTrays(X11Events& events, uint32_t client);
// The windows of the clients (X11Events::clientOf) shown as windows of their own, as heard by
// events that watch the root's children, in that order: mapped on the root, or taken in by the
// window manager, which puts a window it manages into a frame as it is mapped. Override-redirect
// windows (a menu, an X tray icon) do not count.
QList<WindowEvent> shownOnTheirOwn(X11Events& events, const QSet<uint32_t>& clients);
// In a tray that gives each icon a window of its own (trayer's sockets): the other windows on
// screen beside the one that holds the icon, such as a socket left empty.
QList<WindowInfo> besideIcon(X11Screen& screen, WindowId icon);

// Waits until the popover is shown (or gone); what there is at the end.
std::optional<WindowInfo> waitForPopover(X11Screen& screen, uint32_t pid, bool shown, int timeoutMs,
                                         QSize size = popoverSize);
// A point on the empty desktop, on the side of the work area away from the window.
QPoint awayFrom(const QRect& window, const QRect& work);

// Which side of the screen the icon's panel is on.
enum class Edge { top, bottom };
// Whether the popover sits just below (top panel) or above (bottom panel) the icon, centred on it
// across unless the screen's edge stops it, and inside the screen. `slack` is how far from centred
// it may be, in the screen's pixels (a program at scale 2 places it in steps of two).
QString placementProblem(const QRect& popover, const QRect& icon, const QRect& screen, Edge edge,
                         int slack = 2);

// The lines of a desktop's log that name one of the windows (in hex or decimal).
QStringList linesNaming(const QByteArray& log, const QSet<WindowId>& windows);

} // namespace TrayChecks
