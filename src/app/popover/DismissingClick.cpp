#include "app/popover/DismissingClick.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

namespace {

// How far a point lies from a rectangle, along the farther of the two axes; 0 inside it.
int distance(const QRect& rect, QPoint point) {
    const int dx = std::max({rect.left() - point.x(), point.x() - rect.right(), 0});
    const int dy = std::max({rect.top() - point.y(), point.y() - rect.bottom(), 0});
    return std::max(dx, dy);
}

bool near(QPoint a, QPoint b) {
    return distance(QRect(a, QSize(1, 1)), b) <= DismissingClick::nearPress;
}

// A report of a click not remembered costs more than one of any remembered click it fits.
constexpr int notRemembered = 2 * DismissingClick::nearPress + 1;

} // namespace

DismissingClick::DismissingClick(int doubleClickMs, Clock clock, Frame frame)
    : m_doubleClickMs(doubleClickMs)
    , m_clock(std::move(clock))
    , m_frame(std::move(frame)) {
    if (!m_clock)
        m_clock = [] {
            QElapsedTimer steady;
            steady.start();
            return steady.msecsSinceReference();
        };
}

bool DismissingClick::firstHearing(const PointerPress& press) {
    const std::pair<int, quint32> key{press.button, press.time};
    if (press.time != 0 && std::find(m_heard.cbegin(), m_heard.cend(), key) != m_heard.cend())
        return false;
    m_heard.push_back(key);
    if (m_heard.size() > heardPresses)
        m_heard.pop_front();
    return true;
}

void DismissingClick::forget() {
    m_cause = Cause::none;
    m_clicks.clear();
    m_closing = 0;
    m_waiting.clear();
    m_deadline.reset();
}

void DismissingClick::closedByPress(const PointerPress& press) {
    forget();
    m_cause = Cause::press;
    m_clicks.emplace_back(press);
}

void DismissingClick::closedByFocusLoss() {
    forget();
    m_cause = Cause::focus;
    m_closedAt = m_clock();
}

void DismissingClick::pressed(const PointerPress& press) {
    switch (m_cause) {
    case Cause::none:
        return;
    case Cause::focus:
        // A click that takes the focus away is heard before the focus goes: a press after a
        // close on focus loss is a click of its own.
        forget();
        return;
    case Cause::press:
        break;
    }
    if (!m_clicks.empty()) {
        Click& last = m_clicks.back();
        if (last.down)
            return; // another button during the same click
        // The second half of a double click on the same spot.
        if (press.button == last.button &&
            serverMsSince(last.releasedAt, press.time) <= m_doubleClickMs && press.at && last.at &&
            near(*press.at, *last.at)) {
            last.down = true;
            last.presses.push_back(press.time);
            return;
        }
    }
    m_clicks.emplace_back(press);
    // The click that closed the popover stays; of the others, the latest.
    if (m_clicks.size() > remembered) {
        const int dropped = m_closing == 0 ? 1 : 0;
        m_clicks.erase(m_clicks.begin() + dropped);
        if (dropped < m_closing)
            --m_closing;
    }
}

void DismissingClick::released(int button, quint32 time, std::optional<QPoint> at) {
    if (m_cause != Cause::press || m_clicks.empty())
        return;
    Click& last = m_clicks.back();
    if (!last.down || button != last.button)
        return;
    last.down = false;
    last.releasedAt = time;
    last.releasedWhere = at;
}

bool DismissingClick::fits(const Event& event, const Click& click, Taken taken) const {
    // Each press gets one answer at most, the menu or a report, and a click one report: a double
    // click's report may follow the menu that answered its first half.
    if (click.answered + taken.answers >= int(click.presses.size()))
        return false;
    if (!event) {
        // The menu opens for a click on the icon: near where the tray last said a click was.
        if (!m_icon)
            return true;
        const std::optional<QPoint> at = where(click);
        return at && distance(*m_icon, *at) <= 2 * nearPress;
    }
    if (click.reports > 0 || taken.report)
        return false;
    const Report& report = *event;
    if (report.button != click.button)
        return false;
    if (report.time != 0)
        return std::find(click.presses.cbegin(), click.presses.cend(), report.time) !=
               click.presses.cend();
    if (report.anchor.isEmpty())
        return true;
    const std::optional<QPoint> at = where(click);
    return at && distance(report.anchor, *at) <= nearPress;
}

std::optional<QPoint> DismissingClick::where(const Click& click) {
    // Trays report a click on the release, where the pointer is then (after a drag off the icon
    // too, on some trays; others report none), or on the press of a double click's second half.
    return !click.down && click.releasedWhere ? click.releasedWhere : click.at;
}

int DismissingClick::cost(const Event& event, int click) const {
    if (click == int(m_clicks.size()))
        return notRemembered;
    const std::optional<QRect> place = event ? std::optional(event->anchor) : m_icon;
    if ((event && event->time != 0) || !place || place->isEmpty())
        return 0;
    const std::optional<QPoint> at = where(m_clicks[std::size_t(click)]);
    // A pixel or two apart is the same place: trays round their points.
    return at ? std::max(0, distance(*place, *at) - samePlace) : 0;
}

DismissingClick::Pairing DismissingClick::inOrder(std::size_t events) const {
    // Each event to the oldest click it fits, after those before it.
    const int count = int(m_clicks.size());
    Pairing pairing;
    int at = 0;
    Taken taken;
    for (std::size_t i = 0; i < events; ++i) {
        int click = at;
        while (click < count &&
               !fits(m_waiting[i], m_clicks[std::size_t(click)], click == at ? taken : Taken{}))
            ++click;
        taken = (click == at ? taken : Taken{}).after(m_waiting[i]);
        at = click;
        pairing.push_back(click);
    }
    return pairing;
}

DismissingClick::Pairing DismissingClick::nearest(std::size_t events) const {
    // The pairing, in order, with the clicks nearest to where the tray says; of equally near
    // ones, the latest for a report: a click the tray never reported (one its own menu took) is
    // left behind rather than taking the report of every click after it. Events and clicks are a
    // handful: every choice is tried once.
    const int count = int(m_clicks.size());
    using Key = std::tuple<std::size_t, int, int, bool>;
    std::map<Key, std::pair<int, int>> best; // cost, click
    const auto cheapest = [&](const auto& self, std::size_t i, int at, Taken taken) -> int {
        if (i == events)
            return 0;
        const Key key{i, at, taken.answers, taken.report};
        if (const auto known = best.find(key); known != best.end())
            return known->second.first;
        std::pair<int, int> choice{INT_MAX, count};
        for (int click = at; click <= count; ++click) {
            const Taken before = click == at ? taken : Taken{};
            if (click < count && !fits(m_waiting[i], m_clicks[std::size_t(click)], before))
                continue;
            const int total =
                cost(m_waiting[i], click) + self(self, i + 1, click, before.after(m_waiting[i]));
            // The menu opens as its click is pressed: of equally near clicks, the oldest.
            if (total < choice.first || (total == choice.first && m_waiting[i]))
                choice = {total, click};
        }
        best[key] = choice;
        return choice.first;
    };
    cheapest(cheapest, 0, 0, Taken{});
    Pairing pairing;
    int at = 0;
    Taken taken;
    for (std::size_t i = 0; i < events; ++i) {
        const int click = best[Key{i, at, taken.answers, taken.report}].second;
        taken = (click == at ? taken : Taken{}).after(m_waiting[i]);
        at = click;
        pairing.push_back(click);
    }
    return pairing;
}

DismissingClick::Verdict DismissingClick::take(const Report& report) {
    if (!report.anchor.isEmpty())
        m_icon = report.anchor;
    switch (m_cause) {
    case Cause::none:
        return {Outcome::open, report.anchor};
    case Cause::focus: {
        const bool same = m_clock() - m_closedAt <= m_doubleClickMs + focusSlackMs;
        forget();
        return same ? Verdict{} : Verdict{Outcome::open, report.anchor};
    }
    case Cause::press:
        break;
    }
    m_waiting.push_back(report);
    return settle(false);
}

DismissingClick::Verdict DismissingClick::answeredByMenu() {
    if (m_cause != Cause::press)
        return {};
    m_waiting.push_back(std::nullopt);
    // It may settle a report that waits.
    return m_deadline ? settle(false) : Verdict{};
}

DismissingClick::Verdict DismissingClick::decide() {
    if (m_cause != Cause::press || !m_deadline)
        return {};
    return settle(true);
}

std::optional<qint64> DismissingClick::msToDecide() const {
    if (!m_deadline)
        return std::nullopt;
    return std::max<qint64>(0, *m_deadline - m_clock());
}

DismissingClick::Verdict DismissingClick::settle(bool now) {
    // Up to the last report: menus after it wait for the report they come before.
    std::size_t events = m_waiting.size();
    while (events > 0 && !m_waiting[events - 1])
        --events;
    if (events == 0)
        return {};
    const Pairing pairing = nearest(events);
    // Where the oldest clicks that fit are the ones taken, no later report can change that.
    if (now || pairing == inOrder(events))
        return apply(events, pairing);
    if (!m_deadline)
        m_deadline = m_clock() + waitMs;
    return {Outcome::undecided, {}};
}

DismissingClick::Verdict DismissingClick::apply(std::size_t events, const Pairing& pairing) {
    const int count = int(m_clicks.size());
    std::vector<std::vector<Report>> reportsOf(std::size_t(count) + 1);
    for (std::size_t i = 0; i < events; ++i) {
        const int click = pairing[i];
        if (m_waiting[i])
            reportsOf[std::size_t(click)].push_back(*m_waiting[i]);
        else if (click < count)
            ++m_clicks[std::size_t(click)].answered;
    }
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + qsizetype(events));
    m_deadline.reset();

    // The clicks and reports in the order they happened, from the popover closed.
    bool open = false;
    QRect anchor;
    QRect frame;
    int closing = m_closing; // -1: closed by a report
    for (int click = 0; click <= count; ++click) {
        if (click < count && open) {
            // A press outside where the popover opened closes it; one of unknown place does too.
            const std::optional<QPoint>& at = m_clicks[std::size_t(click)].at;
            if (!at || !frame.contains(*at)) {
                open = false;
                closing = click;
            }
        }
        for (const Report& report : reportsOf[std::size_t(click)]) {
            const bool first = click == count || m_clicks[std::size_t(click)].reports == 0;
            if (click < count) {
                Click& of = m_clicks[std::size_t(click)];
                ++of.reports;
                ++of.answered;
            }
            if (open) {
                open = false;
                closing = -1;
            } else if (click != closing || !first) {
                open = true;
                anchor = report.anchor;
                frame = m_frame ? m_frame(anchor) : QRect();
            }
        }
    }
    if (open) {
        forget();
        return {Outcome::open, anchor};
    }
    if (closing < 0) {
        forget();
        return {};
    }
    // A later report may be of the last click paired, or of one after it; the closing click is
    // never before that.
    const int last = pairing[events - 1];
    const int from = std::min(last, closing);
    m_clicks.erase(m_clicks.begin(), m_clicks.begin() + from);
    m_closing = closing - from;
    // Its report came and no click followed: a report now is of a click not remembered.
    if (m_clicks[std::size_t(m_closing)].reports > 0 && m_closing + 1 == int(m_clicks.size()))
        forget();
    return {};
}
