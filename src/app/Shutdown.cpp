/*
 * Alternates between aborting requests, waiting briefly for pool threads and delivering events,
 * until a round finds nothing busy or the time is up.
 */
#include "app/Shutdown.h"

#include "access/Http.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

void finishPendingWork(std::chrono::milliseconds limit) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QDeadlineTimer deadline(limit);
    QThreadPool* pool = QThreadPool::globalInstance();
    for (;;) {
        bool busy = http::abortRunning();
        if (pool->activeThreadCount() > 0) {
            // Stays set even if the wait empties the pool: what those workers posted may start
            // more work, so another round follows.
            busy = true;
            pool->waitForDone(static_cast<int>(std::min<qint64>(50, deadline.remainingTime())));
        }
        // Resumptions posted by finished workers, replies' signals, deferred deletions.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!busy || deadline.hasExpired())
            return;
    }
}
