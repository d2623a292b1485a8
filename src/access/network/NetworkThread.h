#pragma once

// Qt (6.4) does the HTTP work of a QNetworkAccessManager on a thread of its own, which it stops
// when the manager is deleted or its connection cache cleared. Stopped at the wrong moment, that
// thread loses work, and on a loaded machine the moment is often wrong:
// - When a request ends, the thread queues the deletion of its own objects for that request as
//   calls to itself. Qt ends the thread's loop without running calls still queued, so a thread
//   that had not got round to them when it was stopped leaves those objects behind.
// - OpenSSL frees a thread's own state (error queue, random generators) only as the thread exits,
//   after Qt has already reported the thread finished. A process that ends in between runs
//   OpenSSL's exit handler first, which drops that hook: the state is lost.
// Qt gives no access to the thread, so these functions find it among the process's threads by
// the name Qt gives it.

#include <QDeadlineTimer>

namespace http {

// Waits until the manager's thread has nothing left to do: asleep in its event loop (or gone).
// Returns false when the deadline passed first.
bool awaitNetworkThreadIdle(QDeadlineTimer deadline);

// Waits until the manager's thread has exited, its exit handlers included. Returns false when
// the deadline passed first.
bool awaitNetworkThreadGone(QDeadlineTimer deadline);

} // namespace http
