#pragma once

#include <QString>
#include <QUrl>

#include <memory>

class QMessageBox;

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

// The program's presenter: modal message boxes and the desktop's browser. The box stands on its
// own (the tray's menu opens it, with no window of ours in front), so it is an ordinary window
// with a task bar button, not a dialog that would name a window it belongs to. One box serves
// every question and is only hidden in between: a task bar may still address the window just
// after it closed. While it is open, another question brings it to the front instead.
class MessageBoxPresenter : public UpdatePresenter {
public:
    MessageBoxPresenter();
    ~MessageBoxPresenter() override;

    void inform(const QString& message, const QString& detail) override;
    bool offer(const QString& message, const QString& detail) override;
    void openPage(const QUrl& page) override;

private:
    // The box set up for a question; null while it shows another.
    QMessageBox* prepare(const QString& message, const QString& detail);

    std::unique_ptr<QMessageBox> m_box;
};
