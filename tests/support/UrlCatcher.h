#pragma once

// Stands in for the desktop's browser in tests that register it with
// QDesktopServices::setUrlHandler(scheme, catcher, "open"): every address of that scheme the
// program asks to open is kept here instead of being opened.

#include <QList>
#include <QObject>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};
