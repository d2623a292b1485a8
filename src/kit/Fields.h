#pragma once

// The input fields of the token forms (onboarding and settings): `InputField`, a symbol and a
// plain line edit on a white 30-point field with a grey border, and its secret form
// `TokenField`, whose text is an API token.
//
// A token is only ever typed or pasted in. The field shows it masked, always; copy, cut and
// dragging it out do nothing (so it never reaches the clipboard or the primary selection); it
// has no tooltip, and a screen reader hears the field's name, never its text.

#include "kit/Symbols.h"

#include <QLineEdit>
#include <QWidget>

class QMenu;

// A symbol, 8 points before a plain line edit, inset 10 at the sides, on a white field of
// radius 8 with a 1-point `HL.lineStrong` border. A click anywhere in the field, its padding
// and symbol included, puts the cursor in the edit; Return in it emits `submitted`. An edit
// without an accessible name of its own is named by its placeholder.
class InputField : public QWidget {
    Q_OBJECT
public:
    // Takes `edit` in; a null edit makes a plain one.
    InputField(Kit::Symbol icon, const QString& placeholder, QLineEdit* edit = nullptr,
               QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void clear() { m_edit->clear(); }
    // Changes the placeholder (compares before it writes).
    void setPlaceholder(const QString& placeholder);

Q_SIGNALS:
    // Return or Enter was pressed in the edit.
    void submitted();
    // The user changed the text (typing, pasting, deleting).
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLineEdit* m_edit;
    bool m_namedByPlaceholder;
};

namespace Kit {

// A line edit for a secret: masked, in the monospaced face; paste works (keys, the context
// menu, a middle click), copy, cut and drag-out do not; its accessible name is fixed.
class SecretEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SecretEdit(const QString& accessibleName, QWidget* parent = nullptr);

    // The context menu as shown: Paste, Delete and Select All (no Copy, no Cut).
    QMenu* makeContextMenu();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace Kit

// The API token field of the token forms: the lock symbol and a `Kit::SecretEdit` named
// "API token".
class TokenField : public InputField {
    Q_OBJECT
public:
    explicit TokenField(const QString& placeholder, QWidget* parent = nullptr);
};
