#pragma once

// A program the desktop checks start beside the one under test (a panel, a window manager, a
// tray) or the program itself, its output kept in files so that it can be read at the end.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class Child {
public:
    // The output goes to `<logBase>.log`; with separate errors, the standard error to
    // `<logBase>.err`.
    explicit Child(QString logBase, bool separateErrors = false);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Adds a variable to the environment the program starts with (the test's own otherwise).
    void setEnvironmentVariable(const QString& name, const QString& value);
    bool start(const QString& program, const QStringList& arguments = {});
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // SIGTERM, and true once it ended within the time.
    bool terminate(int timeoutMs = 60000);
    // SIGKILL, as a crash would end it.
    void kill();
    bool endedCleanly() const;
    QByteArray output() const;
    QByteArray errors() const;

private:
    QProcess m_process;
    QString m_logBase;
    bool m_separateErrors;
};

// Stops a process (SIGSTOP) for as long as it lives, as a machine too busy to run the process
// would, and lets it go on (SIGCONT) when resumed or at the end of the scope: a check that fails
// meanwhile never leaves the process stopped.
class Stopped {
public:
    explicit Stopped(qint64 pid);
    ~Stopped() { resume(); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

    // False when the process could not be stopped.
    bool isStopped() const { return m_pid != 0; }
    void resume();

private:
    pid_t m_pid = 0;
};
