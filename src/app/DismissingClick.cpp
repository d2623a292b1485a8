#include "app/DismissingClick.h"

#include <QElapsedTimer>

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

void DismissingClick::closedByPress(int button, QPoint at) {
    m_cause = Cause::press;
    m_button = button;
    m_at = at;
    m_down = true;
}

void DismissingClick::closedByFocusLoss() {
    m_cause = Cause::focus;
    m_closedAt = m_clock();
}

void DismissingClick::pressed(int button, QPoint at) {
    switch (m_cause) {
    case Cause::none:
        return;
    case Cause::focus:
        // A click that takes the focus away is heard before the focus goes: a press after a
        // close on focus loss is a click of its own.
        forget();
        return;
    case Cause::press:
        if (m_down)
            return; // another button during the same click
        // The second half of a double click on the same spot.
        if (button == m_button && m_clock() - m_releasedAt <= m_doubleClickMs && near(at, m_at)) {
            m_down = true;
            return;
        }
        forget(); // a new click
        return;
    }
}

void DismissingClick::released(int button) {
    if (m_cause != Cause::press || !m_down || button != m_button)
        return;
    m_down = false;
    m_releasedAt = m_clock();
}

bool DismissingClick::take(const QRect& anchor) {
    bool same = false;
    switch (m_cause) {
    case Cause::none:
        break;
    case Cause::focus:
        same = m_clock() - m_closedAt <= m_doubleClickMs + focusSlackMs;
        break;
    case Cause::press:
        same = anchor.isEmpty() ||
               anchor.adjusted(-nearPress, -nearPress, nearPress, nearPress).contains(m_at);
        break;
    }
    forget();
    return same;
}
