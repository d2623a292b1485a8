/*
 * Turns pixels, window lists, bus entries and logs into findings about a tray icon and its
 * popover. Icons are found by colour: clouds gathers orange blobs, panelStrips limits the search
 * to the margins around the work area, and the icon finders build on both. The functions that wait
 * poll these through QTest::qWaitFor. Finders give an empty list or nullopt when there is nothing,
 * while the problem functions give text, with an empty string for success.
 */
#include "TrayChecks.h"

#include "TrayBus.h"

#include <QRegularExpression>
#include <QtTest>

#include <cstdlib>

namespace TrayChecks {

namespace {

// The cloud's body (#F38020) and its antialiased edge against a dark panel.
bool isOrange(QRgb pixel) {
    // The body colour is (243, 128, 32), with r - g = 115. Blended over black it still counts down
    // to about 70% of its strength, where red reaches 170. Yellow fails on too much green, pure
    // red on too little.
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return r >= 170 && g >= 60 && g <= 170 && b <= 90 && r - g >= 60;
}

// Fewer pixels than this are specks (a cursor's edge, text), not an icon.
constexpr int smallestCloud = 25;

} // namespace

// Blobs come in the order a row-by-row scan first meets them, in screen coordinates. A null image
// has no width or height, so it gives an empty list.
QList<QRect> clouds(const QImage& image, QPoint origin) {
    const int w = image.width(), h = image.height();
    std::vector<char> seen(size_t(w) * size_t(h), 0);
    auto orangeAt = [&](int x, int y) { return isOrange(image.pixel(x, y)); };
    QList<QRect> found;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen[size_t(y) * w + x] || !orangeAt(x, y))
                continue;
            // Everything orange that touches it, corners included.
            QRect box(x, y, 1, 1);
            int pixels = 0;
            std::vector<QPoint> stack{QPoint(x, y)};
            // A pixel is marked when it is pushed, not when it is popped. Otherwise several
            // neighbours could push it, and it would be counted more than once against
            // smallestCloud.
            seen[size_t(y) * w + x] = 1;
            while (!stack.empty()) {
                const QPoint at = stack.back();
                stack.pop_back();
                ++pixels;
                box |= QRect(at, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = at.x() + dx, ny = at.y() + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[size_t(ny) * w + nx])
                            continue;
                        if (!orangeAt(nx, ny))
                            continue;
                        seen[size_t(ny) * w + nx] = 1;
                        stack.push_back(QPoint(nx, ny));
                    }
                }
            }
            // Counts the orange pixels, not the box: a thin diagonal of 24 pixels is dropped
            // although its box is large.
            if (pixels >= smallestCloud)
                found.append(box.translated(origin));
        }
    }
    return found;
}

// The strips do not overlap, so no cloud is counted twice: the side strips span only the work
// area's height and leave the corners to the top and bottom ones. A work area as large as the
// screen gives no strips.
QList<QRect> panelStrips(X11Screen& screen) {
    const QRect all = screen.geometry();
    const QRect work = screen.workArea();
    QList<QRect> strips;
    if (work.top() > all.top())
        strips.append(QRect(all.left(), all.top(), all.width(), work.top() - all.top()));
    // QRect::bottom() is the last row inside. On a 1080-row screen with a work area of rows 0 to
    // 1039 the strip starts at 1040 and is 1079 - 1039 = 40 high.
    if (work.bottom() < all.bottom())
        strips.append(
            QRect(all.left(), work.bottom() + 1, all.width(), all.bottom() - work.bottom()));
    if (work.left() > all.left())
        strips.append(QRect(all.left(), work.top(), work.left() - all.left(), work.height()));
    if (work.right() < all.right())
        strips.append(
            QRect(work.right() + 1, work.top(), all.right() - work.right(), work.height()));
    return strips;
}

QList<QRect> cloudsOnPanels(X11Screen& screen) {
    QList<QRect> found;
    for (const QRect& strip : panelStrips(screen))
        found += clouds(screen.grab(strip), strip.topLeft());
    return found;
}

std::optional<QRect> cloudInXTray(X11Screen& screen, uint32_t pid) {
    const QList<QRect> shown = cloudsOnPanels(screen);
    // A cloud alone is no proof, as a D-Bus tray draws one too; it has to overlap a window of the
    // program. A window of the popover's size is left out, since it is not the icon even where it
    // reaches over a panel.
    for (const WindowInfo& window : screen.viewableWindowsOf(pid, orvexClass))
        for (const QRect& cloud : shown)
            if (window.geometry.size() != popoverSize && cloud.intersects(window.geometry))
                return cloud;
    return std::nullopt;
}

std::optional<WindowInfo> popover(X11Screen& screen, uint32_t pid, QSize size) {
    for (const WindowInfo& window : screen.viewableWindowsOf(pid))
        if (window.geometry.size() == size)
            return window;
    return std::nullopt;
}

std::optional<WindowInfo> waitForPopover(X11Screen& screen, uint32_t pid, bool shown, int timeoutMs,
                                         QSize size) {
    std::optional<WindowInfo> found;
    (void)QTest::qWaitFor(
        [&] {
            // Every poll overwrites the result, so the caller gets the last state seen. When
            // waiting for the popover to go, a value returned means that it was still there at the
            // timeout.
            found = popover(screen, pid, size);
            return found.has_value() == shown;
        },
        timeoutMs);
    return found;
}

QPoint awayFrom(const QRect& window, const QRect& work) {
    // 40 pixels in from the far side, at mid-height. With a work area of columns 0 to 1919 and a
    // window centred at 1700, x is 40.
    const int x = window.center().x() > work.center().x() ? work.left() + 40 : work.right() - 40;
    return QPoint(x, work.center().y());
}

QString placementProblem(const QRect& popover, const QRect& icon, const QRect& screen, Edge edge,
                         int slack) {
    QStringList problems;
    if (!screen.contains(popover))
        problems << QStringLiteral("not inside the screen");
    // Just beside the icon: the gap to the icon's near edge is the panel's padding at most.
    constexpr int widestGap = 24;
    // The + 1 turns QRect's inclusive bottom into the first row below it. A popover whose last row
    // is 1039 above an icon that starts at 1045 has a gap of 5; a negative gap means that they
    // overlap.
    const int gap = edge == Edge::bottom ? icon.top() - (popover.bottom() + 1)
                                         : popover.top() - (icon.bottom() + 1);
    if (gap < 0 || gap > widestGap)
        problems << QStringLiteral("%1 px from the icon's %2 edge")
                        .arg(gap)
                        .arg(edge == Edge::bottom ? QStringLiteral("top")
                                                  : QStringLiteral("bottom"));
    // Centred on the icon across, unless that would cross the screen's edge.
    const int centred = icon.center().x() - popover.width() / 2;
    // For a popover 380 wide on columns 0 to 1919, an icon centred at 960 gives 770. One centred
    // at 1900 gives 1710, which is held at 1920 - 380 = 1540. std::clamp needs the lower bound not
    // above the upper one, so the popover must be no wider than the screen.
    const int expected = std::clamp(centred, screen.left(), screen.right() + 1 - popover.width());
    if (std::abs(popover.left() - expected) > slack)
        problems << QStringLiteral("left edge at %1, not %2").arg(popover.left()).arg(expected);
    if (problems.isEmpty())
        return QString();
    auto text = [](const QRect& r) {
        return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    return QStringLiteral("popover %1 beside the icon %2: %3")
        .arg(text(popover), text(icon), problems.join(QStringLiteral(", ")));
}

std::optional<QRect> waitForIcon(X11Screen& screen, uint32_t pid, int timeoutMs) {
    QList<QRect> shown;
    const bool found = QTest::qWaitFor(
        [&] {
            // The bus entry is asked for first, so the panels are grabbed only once the item is
            // listed. If several clouds show, the result is the first in the order of panelStrips:
            // top, bottom, left, right.
            if (TrayBus::itemsOf(pid).isEmpty())
                return false;
            shown = cloudsOnPanels(screen);
            return !shown.isEmpty();
        },
        timeoutMs);
    return found ? std::optional<QRect>(shown.first()) : std::nullopt;
}

QString oneItemProblem(X11Screen& screen, uint32_t pid) {
    const QStringList own = TrayBus::itemsOf(pid);
    if (own.isEmpty())
        return QStringLiteral("no item of the program is listed");
    // Whatever the bus told the program it has acted on; what it then registers registers now.
    if (!TrayBus::roundTrip(TrayBus::serviceOf(own.first())))
        return QStringLiteral("the program's item does not answer");
    QString problem;
    // An item that follows late shows within the next moments; watch them (the wait ends early
    // on a problem).
    (void)QTest::qWaitFor(
        [&] {
            // The condition waited for is a problem, so a tray that is right costs the full
            // settleMs, and the timeout is the good outcome.
            const QStringList listed = TrayBus::items();
            const QList<QRect> shown = cloudsOnPanels(screen);
            // Two tests, because a single listed item may belong to another program, and the
            // program's own item may be listed beside a foreign one.
            if (listed.size() != 1 || TrayBus::itemsOf(pid).size() != 1)
                problem = QStringLiteral("listed: %1").arg(listed.join(QStringLiteral(", ")));
            else if (shown.size() != 1)
                problem = QStringLiteral("%1 clouds on the panels").arg(shown.size());
            return !problem.isEmpty();
        },
        settleMs);
    return problem;
}

QList<WindowId> windowsOfferedToTrays(X11Events& events, uint32_t client) {
    const QList<WindowEvent> heard = events.events();
    // Gathered in a pass of its own, since a window is mapped after it is created: at the created
    // event it is not yet known whether a map follows.
    QList<WindowId> mapped;
    for (const WindowEvent& event : heard)
        if (event.kind == WindowEvent::Kind::mapped)
            mapped.append(event.window);
    QList<WindowId> offered;
    for (const WindowEvent& event : heard)
        if (event.kind == WindowEvent::Kind::created && event.parent == events.root() &&
            event.overrideRedirect && events.clientOf(event.window) == client &&
            !mapped.contains(event.window))
            offered.append(event.window);
    return offered;
}

QList<WindowEvent> shownOnTheirOwn(X11Events& events, const QSet<uint32_t>& clients) {
    QList<WindowEvent> shown = events.events();
    shown.removeIf([&](const WindowEvent& event) {
        // A managed window counts by its move into the frame. Its own map then happens below the
        // frame, where a watch on the root's children does not hear it, and the frame's map
        // belongs to the window manager's client.
        const bool onRoot = event.kind == WindowEvent::Kind::mapped ||
                            (event.kind == WindowEvent::Kind::reparented &&
                             event.parent != events.root()); // not given back at a withdraw
        return !onRoot || event.overrideRedirect ||
               !clients.contains(events.clientOf(event.window));
    });
    return shown;
}

QList<WindowInfo> besideIcon(X11Screen& screen, WindowId icon) {
    // One snapshot serves all the lookups, so the icon, its holder and the siblings are from the
    // same walk of the tree.
    const QList<WindowInfo> all = screen.windows();
    const auto find = [&all](WindowId id) {
        return std::find_if(all.cbegin(), all.cend(),
                            [id](const WindowInfo& window) { return window.id == id; });
    };
    const auto iconAt = find(icon);
    if (iconAt == all.cend())
        return {};
    // The root is not in the list from windows(), so an icon that sits directly on the root has no
    // holder here and the answer is empty.
    const auto holder = find(iconAt->parent);
    if (holder == all.cend())
        return {};
    // Its siblings that show: a tray's own hidden helpers sit off screen or unmapped.
    QList<WindowInfo> found;
    for (const WindowInfo& window : all)
        if (window.parent == holder->parent && window.id != holder->id && window.viewable &&
            screen.geometry().contains(window.geometry))
            found.append(window);
    return found;
}

QStringList linesNaming(const QByteArray& log, const QSet<WindowId>& windows) {
    QStringList alternatives;
    for (const WindowId window : windows) {
        // Window 0x1a00007 is found as "0x1a00007", "0x01a00007" or decimal "27262983". The \b at
        // the end keeps 0x1a000071 from matching.
        alternatives << QStringLiteral("0x0*%1\\b").arg(window, 0, 16);
        alternatives << QStringLiteral("\\b%1\\b").arg(window);
    }
    // An empty pattern would match every line of the log.
    if (alternatives.isEmpty())
        return {};
    const QRegularExpression named(alternatives.join(QLatin1Char('|')),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QByteArray& line : log.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (named.match(text).hasMatch())
            found << text;
    }
    return found;
}

} // namespace TrayChecks
