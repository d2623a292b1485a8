#pragma once

// The panel that shows the screens: 380 × 604, frameless, above other windows. With a tray it
// opens next to the icon (or the cursor when the tray does not say where the icon is) and hides
// when it loses focus or a click lands outside it, except while a window of its own (a dialog,
// a menu) is open. It stays out of task bars and pagers, shows on every desktop, and a minimize
// closes it. Without a tray it is an ordinary window, and closing it ends the program; it can
// become the tray's panel later, when a tray appears.
//
// It is a frameless window, not a Qt::Popup: a popup closes as soon as one of its own dialogs
// opens. Nor is it a Qt::Tool: on X11 a tool window without a parent names an unmapped window
// of Qt's as the one it belongs to, which window managers refuse.

#include "app/popover/DismissingClick.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

class DesktopClicks;
class OutsideClicks;
class QTimer;

class Popover : public QWidget {
    Q_OBJECT
public:
    enum class Kind { tray, window };

    static constexpr QSize panelSize{380, 604};

    // The popover takes the content widget as its child.
    Popover(Kind kind, QWidget* content, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // Turns the popover into the other form; it is hidden afterwards.
    void setKind(Kind kind);
    // Shown and not minimized: what a click on the tray icon closes.
    bool isOpen() const;
    QWidget* content() const { return m_content; }

    // Places the popover next to the icon when its geometry is known (not empty), else next to
    // the cursor, inside the available area of the screen it opens on, and shows it. The icon may
    // be a single pixel: the point a tray gave for it.
    void showNear(const QRect& icon, const QPoint& cursor);

    // Whether a window of its own (a dialog, a menu) is open.
    bool ownsOpenWindow() const;

    // Whether the popover hid because it lost focus or a click landed outside it, and the click
    // on the tray icon that may have done that has not been reported yet: that click should not
    // open it again.
    bool closedByAClick() const { return m_click.isPending(); }
    // Takes in the presses the X server told of before now. A tray's report of a click reaches
    // the program by another way than the click's press, and may overtake it when the program
    // is busy: call this before acting on a report.
    void catchUpWithClicks();
    // The tray reported a click on its icon while the popover is closed: it opens next to the
    // icon, unless the report is of the click that closed it (see DismissingClick). Where that is
    // left open until the tray's next report, it is decided a moment later.
    void iconClicked(const DismissingClick::Report& report);
    // The tray answered a click on its icon by opening its own menu (see DismissingClick).
    void trayMenuOpened();

    // Where the popover opens next to the icon (not empty), else next to the cursor.
    QRect frameNear(const QRect& icon, const QPoint& cursor) const;

    // The edge of the screen whose panel holds the anchor: the side of `available` the anchor
    // lies beyond, or, inside it (a panel that leaves the area whole), the nearest edge of
    // `screen`; a tie goes to the top, then the bottom, the left, the right.
    enum class Edge { top, bottom, left, right };
    static Edge panelEdge(QPoint anchor, const QRect& screen, const QRect& available);

    // Where a popover of `popover` size opens next to the anchor (the icon, or a point as a
    // one-pixel rect) on a screen with that full and available geometry: under it for a top
    // panel, above it for a bottom one, centred on it; beside it for a side panel, centred on it
    // vertically; then moved to lie inside `available`.
    static QRect placement(QSize popover, const QRect& anchor, const QRect& screen,
                           const QRect& available);

Q_SIGNALS:
    // The popover became visible.
    void shown();
    // The window form was closed by the user.
    void closed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Hides the tray form unless it is active again or a window of its own is open.
    void hideIfUnfocused();
    void buttonPressed(const PointerPress& press);
    void buttonReleased(int button, quint32 time, std::optional<QPoint> at);
    // Hides the popover as focus loss does: the click on the tray icon that caused it must not
    // open it again. `press` is the press that caused it, when known.
    void dismiss(const std::optional<PointerPress>& press = std::nullopt);
    // Presses and releases are heard while the popover shows and while the click that closed it
    // may still be reported.
    void listenToClicks(bool shown);
    // Does what the tray's reports of clicks on the icon come to.
    void follow(const DismissingClick::Verdict& verdict);

    Kind m_kind;
    QWidget* m_content;
    DismissingClick m_click;
    OutsideClicks* m_outside;
    DesktopClicks* m_desktop;
    quint64 m_shows = 0; // how many times it was shown
    QTimer* m_decide;    // a moment after a report that the tray's next one may explain
};
