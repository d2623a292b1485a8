#include "app/DismissingClick.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>

DismissingClick::DismissingClick(int doubleClickMs, Clock clock)
    : m_doubleClickMs(doubleClickMs)
    , m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] {
            QElapsedTimer steady;
            steady.start();
            return steady.msecsSinceReference();
        };
}

bool DismissingClick::near(QPoint a, QPoint b) const {
    return std::abs(a.x() - b.x()) <= nearPress && std::abs(a.y() - b.y()) <= nearPress;
}

void DismissingClick::forget() {
    m_cause = Cause::none;
    m_clicks.clear();
}

void DismissingClick::closedByPress(const PointerPress& press) {
    forget();
    m_cause = Cause::press;
    m_clicks.push_back({press.button, press.at, {press.time}});
}

void DismissingClick::closedByFocusLoss() {
    forget();
    m_cause = Cause::focus;
    m_closedAt = m_clock();
}

bool DismissingClick::heard(const PointerPress& press) const {
    return std::any_of(m_clicks.cbegin(), m_clicks.cend(), [&press](const Click& click) {
        return click.button == press.button &&
               std::find(click.presses.cbegin(), click.presses.cend(), press.time) !=
                   click.presses.cend();
    });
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
    if (heard(press))
        return;
    Click& last = m_clicks.back();
    if (last.down)
        return; // another button during the same click
    // The second half of a double click on the same spot.
    if (press.button == last.button &&
        serverMsSince(last.releasedAt, press.time) <= m_doubleClickMs && near(press.at, last.at)) {
        last.down = true;
        last.presses.push_back(press.time);
        return;
    }
    m_clicks.push_back({press.button, press.at, {press.time}});
    // The click that closed the popover stays; of the others, the latest.
    if (m_clicks.size() > remembered)
        m_clicks.erase(m_clicks.begin() + 1);
}

void DismissingClick::released(int button, quint32 time) {
    if (m_cause != Cause::press)
        return;
    Click& last = m_clicks.back();
    if (!last.down || button != last.button)
        return;
    last.down = false;
    last.releasedAt = time;
}

void DismissingClick::answeredByMenu() {
    if (m_cause != Cause::press)
        return;
    const auto unanswered = std::find_if(m_clicks.begin(), m_clicks.end(),
                                         [](const Click& click) { return !click.menu; });
    if (unanswered != m_clicks.end())
        unanswered->menu = true;
}

int DismissingClick::reportedClick(const Report& report) const {
    const int count = int(m_clicks.size());
    if (report.time != 0) {
        for (int i = 0; i < count; ++i) {
            const std::vector<quint32>& presses = m_clicks[std::size_t(i)].presses;
            if (std::find(presses.cbegin(), presses.cend(), report.time) != presses.cend())
                return i;
        }
        return -1;
    }
    // The clicks of that button where the tray says its icon is, oldest first.
    std::vector<int> onIcon;
    for (int i = 0; i < count; ++i) {
        const Click& click = m_clicks[std::size_t(i)];
        const bool answered = click.menu && click.presses.size() == 1;
        if (!answered && click.button == report.button &&
            (report.anchor.isEmpty() ||
             report.anchor.adjusted(-nearPress, -nearPress, nearPress, nearPress)
                 .contains(click.at)))
            onIcon.push_back(i);
    }
    // A tray that reports only double clicks never reports a single one: a double click's report
    // passes over the single clicks before it.
    const auto firstDouble = std::find_if(onIcon.cbegin(), onIcon.cend(), [this](int i) {
        return m_clicks[std::size_t(i)].presses.size() > 1;
    });
    if (firstDouble != onIcon.cend())
        return *firstDouble;
    return onIcon.empty() ? -1 : onIcon.front();
}

bool DismissingClick::take(const Report& report) {
    bool same = false;
    switch (m_cause) {
    case Cause::none:
        break;
    case Cause::focus:
        same = m_clock() - m_closedAt <= m_doubleClickMs + focusSlackMs;
        break;
    case Cause::press:
        same = reportedClick(report) == 0;
        break;
    }
    forget();
    return same;
}
