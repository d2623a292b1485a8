#pragma once

// Whether the desktop has a tray, and which: a StatusNotifierWatcher on the session bus (the
// panels of today host items over D-Bus) or an X tray manager (XEmbed). Both are followed, so
// that the program can wait for a tray that starts with it and move to one that starts later.

#include "app/tray/XEmbedTray.h"

#include <QObject>

class QDBusServiceWatcher;

class TrayPresence : public QObject {
    Q_OBJECT
public:
    explicit TrayPresence(QObject* parent = nullptr);

    bool hasWatcher() const { return m_watcher; }
    bool hasXTray() const { return m_xTray.manager() != 0; }
    bool any() const { return hasWatcher() || hasXTray(); }
    // False when neither kind of tray can appear: no session bus and no X display.
    bool canAppear() const;

    XEmbedTray& xTray() { return m_xTray; }

Q_SIGNALS:
    // A watcher started or ended.
    void watcherChanged();
    // An X tray started or ended.
    void xTrayChanged();

private:
    XEmbedTray m_xTray;
    QDBusServiceWatcher* m_watch = nullptr;
    bool m_watcher = false;
    bool m_bus = false;
};
