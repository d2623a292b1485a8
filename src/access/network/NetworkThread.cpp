#include "access/network/NetworkThread.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace http {

namespace {

// Qt names the thread "QNetworkAccessManager thread"; the kernel keeps 15 bytes of a name.
constexpr char kThreadName[] = "QNetworkAccessM";

QByteArray readTaskFile(const QString& task, const char* file) {
    QFile f(QStringLiteral("/proc/self/task/%1/%2").arg(task, QLatin1String(file)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True for a thread blocked in poll(), where Qt's event loop waits when nothing is queued: a
// queued event wakes it before it would sleep. A thread asleep anywhere else (a lock) is busy.
bool sleepsInEventLoop(const QString& task) {
    const QByteArray stat = readTaskFile(task, "stat");
    // "tid (name) S ...": the state follows the name, which may hold spaces and parentheses.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size() || stat.at(close + 2) != 'S')
        return false;
    // The kernel function it sleeps in names the call, also once a signal has restarted it.
    const QByteArray wchan = readTaskFile(task, "wchan");
    if (!wchan.isEmpty() && wchan != "0")
        return wchan.contains("poll");
    const QByteArray call = readTaskFile(task, "syscall");
    if (call.isEmpty())
        return true; // neither can be read here; the sleep is all there is to go on
    bool ok = false;
    const long number = call.left(call.indexOf(' ')).toLong(&ok);
#ifdef SYS_poll
    if (ok && number == SYS_poll)
        return true;
#endif
    return ok && (number == SYS_ppoll || number == SYS_restart_syscall);
}

// The ids of the manager's threads that are still running.
QStringList networkThreads() {
    QStringList found;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks)
        if (readTaskFile(task, "comm").trimmed() == kThreadName)
            found << task;
    return found;
}

template <class Done> bool pollUntil(QDeadlineTimer deadline, Done done) {
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

bool awaitNetworkThreadIdle(QDeadlineTimer deadline) {
    return pollUntil(deadline, [] {
        const QStringList threads = networkThreads();
        return std::all_of(threads.begin(), threads.end(), sleepsInEventLoop);
    });
}

bool awaitNetworkThreadGone(QDeadlineTimer deadline) {
    return pollUntil(deadline, [] { return networkThreads().isEmpty(); });
}

} // namespace http
