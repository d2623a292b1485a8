#pragma once

// The click that closed the popover, remembered so that the tray's report of that same click on
// its icon does not open the popover again. A press outside the popover closes it; a tray reports
// the click on its icon later: on the press, on the release (after however long the button was
// held), on the second click of a double click, and later still when the tray is busy, after
// clicks that came since. So the pairing goes by what the X server said of the presses (which
// button, where, at what time), never by when the program got round to them: a report belongs
// to the oldest click on the icon not yet reported. A press at the same place soon after the
// release is the second half of a double click, part of the same click; a single click that a
// double click at the same place followed is passed over, since a tray that reports only double
// clicks never reports it. A report that carries its press's time (the X tray icon's) belongs to
// the click with that press. A click the tray answered by opening its own menu (a right click; a
// long press on some trays, a single click on others) gets no other report, unless it becomes a
// double click. A close on focus loss, where no press was seen (a desktop that tells
// its own surfaces' clicks to no one else, or a key), pairs with a report that comes within a
// double click's time and no press before it: a click that takes the focus away is heard before
// the focus goes.

#include "app/PointerPress.h"

#include <QRect>

#include <functional>
#include <vector>

class DismissingClick {
public:
    // Milliseconds on a steady clock, for the close on focus loss; the default is the process's
    // monotonic clock.
    using Clock = std::function<qint64()>;
    DismissingClick(int doubleClickMs, Clock clock = {});

    // The popover closed on this press.
    void closedByPress(const PointerPress& press);
    // The popover closed because it lost the focus, with no press seen.
    void closedByFocusLoss();
    // A press or a release of a button anywhere, while the popover is closed. The same press
    // heard twice (from two listeners) counts once.
    void pressed(const PointerPress& press);
    void released(int button, quint32 time);

    // A tray's report of a click on its icon: the button, where the tray says the icon is (empty
    // when it does not say) and, when it says, the server time of the click's press (else 0).
    struct Report {
        int button = 1;
        QRect anchor;
        quint32 time = 0;
    };
    // The tray opened its own menu: its answer to the oldest click not yet answered.
    void answeredByMenu();
    // Whether the report is of the click that closed the popover. A report ends the pairing
    // either way: the popover stays closed, or the report opens it.
    bool take(const Report& report);
    // Whether a click that closed the popover is remembered: presses and releases matter.
    bool isPending() const { return m_cause != Cause::none; }
    void forget();

    // How far from the press the tray may say its icon was clicked (a panel's icon size).
    static constexpr int nearPress = 24;
    // After a close on focus loss, how long a report still belongs to it, beyond a double
    // click's time.
    static constexpr qint64 focusSlackMs = 300;
    // How many clicks since the closing one are remembered.
    static constexpr std::size_t remembered = 16;

private:
    enum class Cause { none, press, focus };
    struct Click {
        int button = 0;
        QPoint at;
        std::vector<quint32> presses; // the server times of its presses
        bool down = true;
        quint32 releasedAt = 0;
        bool menu = false; // the tray answered it with its menu
    };
    bool near(QPoint a, QPoint b) const;
    bool heard(const PointerPress& press) const;
    // The click a report is of; -1 when none of those remembered.
    int reportedClick(const Report& report) const;

    int m_doubleClickMs;
    Clock m_clock;
    Cause m_cause = Cause::none;
    std::vector<Click> m_clicks; // the click that closed the popover first, then those since
    qint64 m_closedAt = 0;       // when focus loss closed the popover
};
