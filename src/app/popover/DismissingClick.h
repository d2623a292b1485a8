#pragma once

// What the clicks since the popover closed mean, so that the tray's report of the click on its
// icon that closed the popover does not open it again, and every other click counts.
//
// A press outside the popover closes it; a tray reports a click on its icon later, by another
// way: on the press, on the release (after however long the button was held), on the second press
// of a double click, and later still when the tray or the program is busy, after clicks that came
// since. So the popover remembers the clicks since it closed (which button, where the press and
// the release were, when) and pairs the tray's reports with them, never by when the program got
// round to them:
// - The tray reports its clicks in the order they happened, one report for each press it answers
//   (a double click may get one for each half, or only one for the second); a press it answered
//   by opening its own menu (a right click, a long press, a single click on some trays) gets
//   none.
// - A report that names its press's time (the X tray icon's) is of the click with that press. A
//   report that says where (trays give the pointer's place at the release, or at the press that
//   they answer) can only be of a click near there: a click released off the icon, which most
//   trays do not count, is of no report at the icon, and one whose place is unknown of none at
//   all. The menu answers a click near where the tray last said its icon was clicked.
// - Of the clicks that fit, the reports go to those nearest to where the tray says, in order; of
//   equally near ones, to the latest: a click on the icon that the tray never reported (its own
//   menu took it) is left behind, not paired with the next report and every one after it.
// - Where that is not the oldest click that fits (a click just beside the icon closed the popover,
//   or a busy tray reports two clicks at once), the tray's next report decides; when none comes
//   within a moment, the pairing stands.
// Then the clicks and reports are applied in the order they happened, from the click that closed
// the popover: a report of that click leaves it closed, a report of a later click opens it next to
// the icon, and a later press outside the popover (where it would have opened) closes it again.
// A close on focus loss, where no press was seen (a desktop that tells its own surfaces' clicks to
// no one else, or a key), pairs with a report that comes within a double click's time and no press
// before it: a click that takes the focus away is heard before the focus goes.

#include "app/popover/PointerPress.h"

#include <QRect>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class DismissingClick {
public:
    // Milliseconds on a steady clock; the default is the process's monotonic clock.
    using Clock = std::function<qint64()>;
    // Where the popover opens next to an anchor a tray gave (empty when it gave none).
    using Frame = std::function<QRect(const QRect& anchor)>;
    DismissingClick(int doubleClickMs, Clock clock = {}, Frame frame = {});

    // Whether this is the first time the press is heard: two listeners may tell of the same press,
    // one of them after the popover opened or closed again.
    bool firstHearing(const PointerPress& press);

    // The popover closed on this press.
    void closedByPress(const PointerPress& press);
    // The popover closed because it lost the focus, with no press seen.
    void closedByFocusLoss();
    // A press or a release of a button anywhere, while the popover is closed.
    void pressed(const PointerPress& press);
    void released(int button, quint32 time, std::optional<QPoint> at);

    // A tray's report of a click on its icon: the button, where the tray says the icon is (empty
    // when it does not say) and, when it says, the server time of the click's press (else 0).
    struct Report {
        int button = 1;
        QRect anchor;
        quint32 time = 0;
    };
    // What the popover does now: nothing yet (a moment's wait decides), stay closed, or open next
    // to `anchor`.
    enum class Outcome { undecided, closed, open };
    struct Verdict {
        Outcome outcome = Outcome::closed;
        QRect anchor;
    };
    // A tray's report, while the popover is closed.
    Verdict take(const Report& report);
    // The tray opened its own menu: its answer to a press that gets no other report.
    Verdict answeredByMenu();
    // Decides what waited, once `msToDecide()` has passed.
    Verdict decide();
    // How long the popover may still wait for the tray's next report; nothing when it waits for
    // none.
    std::optional<qint64> msToDecide() const;

    // Whether clicks are remembered: presses and releases matter.
    bool isPending() const { return m_cause != Cause::none; }
    void forget();

    // How far from the place the tray gives a click on its icon may be (a panel's icon size).
    static constexpr int nearPress = 24;
    // After a close on focus loss, how long a report still belongs to it, beyond a double
    // click's time.
    static constexpr qint64 focusSlackMs = 300;
    // How many clicks since the closing one are remembered, and how many presses are known as
    // heard.
    static constexpr std::size_t remembered = 16;
    static constexpr std::size_t heardPresses = 32;
    // The longest wait for the tray's next report.
    static constexpr qint64 waitMs = 150;
    // How far apart two places may be and count as one: trays round their points.
    static constexpr int samePlace = 2;

private:
    enum class Cause { none, press, focus };
    struct Click {
        explicit Click(const PointerPress& press)
            : button(press.button)
            , at(press.at)
            , presses{press.time} {}
        int button = 0;
        std::optional<QPoint> at;     // where its first press was
        std::vector<quint32> presses; // the server times of its presses
        bool down = true;
        quint32 releasedAt = 0;
        std::optional<QPoint> releasedWhere;
        int answered = 0; // presses the tray has answered, with a report or its menu
        int reports = 0;
    };
    // A report, or the menu (no report) when empty.
    using Event = std::optional<Report>;
    // For each event, the index of the click it is of; the clicks' count for a click not
    // remembered (after all of them).
    using Pairing = std::vector<int>;

    // What a pairing gave a click so far.
    struct Taken {
        int answers = 0;
        bool report = false;
        Taken after(const Event& event) const { return {answers + 1, report || event.has_value()}; }
    };
    bool fits(const Event& event, const Click& click, Taken taken) const;
    // Where a tray says a click was: where it was released, or pressed while it is down.
    static std::optional<QPoint> where(const Click& click);
    int cost(const Event& event, int click) const;
    Pairing inOrder(std::size_t events) const;
    Pairing nearest(std::size_t events) const;
    // Pairs what waits, when it can be decided now (or `now` says it must be).
    Verdict settle(bool now);
    Verdict apply(std::size_t events, const Pairing& pairing);

    int m_doubleClickMs;
    Clock m_clock;
    Frame m_frame;
    Cause m_cause = Cause::none;
    std::vector<Click> m_clicks;  // from the first a report may still be of
    int m_closing = 0;            // the click that closed the popover
    std::vector<Event> m_waiting; // the tray's reports and menus not yet paired, in order
    std::optional<qint64> m_deadline;
    qint64 m_closedAt = 0; // when focus loss closed the popover
    std::deque<std::pair<int, quint32>> m_heard;
    std::optional<QRect> m_icon; // where the tray last said a click on its icon was
};
