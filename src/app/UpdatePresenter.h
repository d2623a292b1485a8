#pragma once

#include <QString>
#include <QUrl>

// How the update front end speaks to the user. The program shows message boxes and opens pages
// in the browser; tests record what would have been shown and answer for the user.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;

    // A notice with one button; returns when it is dismissed.
    virtual void inform(const QString& message, const QString& detail) = 0;
    // A newer release is out; true when the user wants to see its page.
    virtual bool offer(const QString& message, const QString& detail) = 0;
    // Opens a release page (always an https address) in the user's browser.
    virtual void openPage(const QUrl& page) = 0;
};

// The program's presenter: modal message boxes and the desktop's browser.
class MessageBoxPresenter : public UpdatePresenter {
public:
    void inform(const QString& message, const QString& detail) override;
    bool offer(const QString& message, const QString& detail) override;
    void openPage(const QUrl& page) override;
};
