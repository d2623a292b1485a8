#pragma once

// A presenter for the update front end's tests: it records what would have been shown and
// answers offers as told, so no dialog ever opens.

#include "app/updates/UpdatePresenter.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

class RecordingPresenter : public UpdatePresenter {
public:
    void inform(const QString& message, const QString& detail) override {
        informed.append({message, detail});
    }
    bool offer(const QString& message, const QString& detail) override {
        offered.append({message, detail});
        return acceptOffers;
    }
    void openPage(const QUrl& page) override { opened.append(page); }

    bool acceptOffers = false;
    QList<QPair<QString, QString>> informed;
    QList<QPair<QString, QString>> offered;
    QList<QUrl> opened;
};
