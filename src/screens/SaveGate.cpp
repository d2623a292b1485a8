/*
 * Tracks a form's own save in one flag that begin() sets and the returned Hold clears when it is
 * destroyed or overwritten, and counts the store's token saves as busy too.
 */
#include "screens/SaveGate.h"

#include "core/AppStore.h"

SaveGate::SaveGate(const AppStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store) {}

bool SaveGate::busy() const {
    return m_running || (m_store && m_store->savingToken());
}

std::optional<SaveGate::Hold> SaveGate::begin() {
    if (busy())
        return std::nullopt;
    m_running = true;
    Q_EMIT changed();
    return Hold(this);
}

void SaveGate::end() {
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT changed();
}

SaveGate::Hold& SaveGate::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // Ends the save held so far first; overwriting m_gate alone would leave that gate busy for
        // good.
        if (m_gate)
            m_gate->end();
        m_gate = std::exchange(other.m_gate, nullptr);
    }
    return *this;
}

SaveGate::Hold::~Hold() {
    if (m_gate)
        m_gate->end();
}
