#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the event loop cleanly on SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal), so
// the program quits as if "Quit Orvex" had been chosen. The handler only writes a byte to a pipe;
// the main thread reads it and emits `received`.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers. Signals that arrive before the event loop runs wait in the pipe.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};
