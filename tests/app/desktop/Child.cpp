/*
 * Runs a program through QProcess with its output sent straight to files, and holds another
 * process still by signal for the length of a scope. The constructor settles the file names before
 * the start, and the reading methods open those files afresh on each call, so they work during the
 * run as well as after it.
 */
#include "Child.h"

#include <QFile>
#include <QThread>

#include <csignal>

namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Child::Child(QString logBase, bool separateErrors)
    : m_logBase(std::move(logBase))
    , m_separateErrors(separateErrors) {
    m_process.setStandardOutputFile(m_logBase + QStringLiteral(".log"), QIODevice::Append);
    if (m_separateErrors)
        m_process.setStandardErrorFile(m_logBase + QStringLiteral(".err"), QIODevice::Append);
    else
        m_process.setProcessChannelMode(QProcess::MergedChannels);
}

Child::~Child() {
    if (isRunning())
        kill();
}

void Child::setEnvironmentVariable(const QString& name, const QString& value) {
    QProcessEnvironment environment = m_process.processEnvironment();
    // An empty environment means that the child inherits the test's own. Inserting into it
    // directly would leave the child with this one variable alone, so the system's is copied
    // first; later calls add to that copy.
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(name, value);
    m_process.setProcessEnvironment(environment);
}

bool Child::start(const QString& program, const QStringList& arguments) {
    m_process.start(program, arguments);
    return m_process.waitForStarted(30000);
}

bool Child::terminate(int timeoutMs) {
    if (!isRunning())
        return true;
    m_process.terminate();
    return m_process.waitForFinished(timeoutMs);
}

void Child::kill() {
    m_process.kill();
    m_process.waitForFinished(30000);
}

bool Child::endedCleanly() const {
    return !isRunning() && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

QByteArray Child::output() const {
    return contentsOf(m_logBase + QStringLiteral(".log"));
}

QByteArray Child::errors() const {
    return m_separateErrors ? contentsOf(m_logBase + QStringLiteral(".err")) : QByteArray();
}

Stopped::Stopped(qint64 pid) {
    if (pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0)
        return;
    m_pid = pid_t(pid);
    // The signal takes a moment to land: wait until the process is seen stopped ("T" after the
    // command's name in /proc/<pid>/stat).
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    for (int tries = 0; tries < 1000; ++tries) {
        const QByteArray line = contentsOf(stat);
        // The search runs from the end because a command's name may itself hold a bracket. In "41
        // (trayer) T 1" the last one is at 10 and the state at 12. No bracket means the process is
        // gone.
        const qsizetype name = line.lastIndexOf(')');
        if (name < 0 || line.mid(name + 2, 1) == "T")
            return;
        QThread::usleep(1000);
    }
}

void Stopped::resume() {
    if (m_pid != 0)
        ::kill(m_pid, SIGCONT);
    // Forgetting the pid makes a second call harmless, such as the destructor's after an explicit
    // resume.
    m_pid = 0;
}
