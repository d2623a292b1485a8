#pragma once

// The click that closed the popover, remembered so that the tray's report of that same click on
// its icon does not open the popover again. A press outside the popover closes it; a tray reports
// the click on its icon later: on the press, on the release (after however long the button was
// held), on the second click of a double click, and later still when the machine is busy. So the
// pairing goes by the presses, not by the time: the report belongs to the click that closed the
// popover until another click begins, a press at the same place soon after the release (the
// second half of a double click) being part of the same click. A close on focus loss, where no
// press was seen (a desktop that tells its own surfaces' clicks to no one else, or a key), pairs
// with a report that comes within a double click's time and no press before it: a click that
// takes the focus away is heard before the focus goes.

#include <QPoint>
#include <QRect>

#include <functional>

class DismissingClick {
public:
    // Milliseconds on a steady clock; the default is the process's monotonic clock.
    using Clock = std::function<qint64()>;
    DismissingClick(int doubleClickMs, Clock clock = {});

    // The popover closed on a press of `button` at `at`.
    void closedByPress(int button, QPoint at);
    // The popover closed because it lost the focus, with no press seen.
    void closedByFocusLoss();
    // A press or a release of a button anywhere, while the popover is closed.
    void pressed(int button, QPoint at);
    void released(int button);

    // Whether a report of a click on the icon at `anchor` (empty when the tray does not say
    // where) is the click that closed the popover. Forgets that click either way.
    bool take(const QRect& anchor);
    // Whether a click that closed the popover is remembered: presses and releases matter.
    bool isPending() const { return m_cause != Cause::none; }
    void forget() { m_cause = Cause::none; }

    // How far from the press the tray may say its icon was clicked (a panel's icon size).
    static constexpr int nearPress = 24;
    // After a close on focus loss, how long a report still belongs to it, beyond a double
    // click's time.
    static constexpr qint64 focusSlackMs = 300;

private:
    enum class Cause { none, press, focus };
    bool near(QPoint a, QPoint b) const;

    int m_doubleClickMs;
    Clock m_clock;
    Cause m_cause = Cause::none;
    int m_button = 0;
    QPoint m_at;
    bool m_down = false;     // the press's button is still down
    qint64 m_releasedAt = 0; // when it went up
    qint64 m_closedAt = 0;   // when focus loss closed the popover
};
