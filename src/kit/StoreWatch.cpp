/*
 * Turns bursts of store changes into single refreshes: the first signal queues a call, and later
 * ones are dropped until it runs.
 */
#include "kit/StoreWatch.h"

#include "core/AppStore.h"

namespace Kit {

StoreWatch::StoreWatch(AppStore* store, QObject* owner, std::function<void()> refresh)
    : QObject(owner), m_refresh(std::move(refresh)) {
    connect(store, &AppStore::changed, this, &StoreWatch::schedule);
}

void StoreWatch::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a change made during the refresh queues another.
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}

} // namespace Kit
