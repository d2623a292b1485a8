#pragma once

// The modal box an `Alert` is shown in. Its texts are plain and wrap anywhere a long value
// (a DKIM key, a URL) needs to; the details scroll inside the box once they would make it
// taller than the screen allows, so the buttons always stay on the screen. A detailed text
// stands behind a "Show Details…" button, scrolling the same way.
//
// Return, Enter and Space press the button with the focus; Escape chooses the cancel button. The
// box opens with the focus on the default button, and the default ring stays on it while Tab
// moves the focus ring.

#include "screens/Seams.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTextEdit;

class AlertBox : public QDialog {
    Q_OBJECT
public:
    AlertBox(const Alert& alert, QWidget* parent);

    // The index of the button chosen; the cancel button's when the box was closed otherwise.
    int chosen() const { return m_chosen; }

    QTextEdit* messageView() const { return m_message; }
    QTextEdit* detailsView() const { return m_details; }
    QTextEdit* detailedView() const { return m_detailed; }  // null without a detailed text
    QPushButton* detailsButton() const { return m_toggle; } // null without a detailed text
    const QList<QPushButton*>& buttons() const { return m_buttons; }

    // The width of the text column.
    static constexpr int kTextWidth = 340;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitTexts();

    int m_chosen;
    QTextEdit* m_message;
    QTextEdit* m_details;
    QTextEdit* m_detailed = nullptr;
    QPushButton* m_toggle = nullptr;
    QList<QPushButton*> m_buttons;
};
