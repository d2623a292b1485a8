#pragma once

// The input an API token is pasted into, and the boxed field the token forms put their inputs in.
//
// `TokenField` always masks its text: it is a line edit in Password mode, set once and never
// changed. Pasting works every way (the keys, the context menu, a middle click); copying,
// cutting and dragging the text out do not, so a token never leaves through the clipboard or the
// selection. Its text is exactly what was pasted, spaces and line breaks included: the store
// trims it. Its tooltip is empty and its accessible name is the placeholder, never the text.

#include "kit/Symbols.h"

#include <QLineEdit>
#include <QWidget>

class TokenField : public QLineEdit {
    Q_OBJECT
public:
    explicit TokenField(const QString& placeholder, QWidget* parent = nullptr);

    // The placeholder, which is also the field's accessible name.
    void setPlaceholder(const QString& placeholder);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A form's field: a symbol (11 points, `HL.inkSoft`) and the input 8 points apart, inset 10 at
// the sides, 30 points high, on white in a rounded box (radius 8) with a 1-point `HL.lineStrong`
// border. A click anywhere in the box puts the cursor in the input.
class FieldFrame : public QWidget {
    Q_OBJECT
public:
    FieldFrame(Kit::Symbol icon, QLineEdit* input, QWidget* parent = nullptr);

    QLineEdit* input() const { return m_input; }

    // A line edit without chrome of its own for a field: the text at 13 points, regular, in
    // `HL.ink`, the placeholder (also its accessible name) in `HL.faint`.
    static QLineEdit* plainInput(const QString& placeholder, bool mono);
    // Makes an input plain like `plainInput` does.
    static void makePlain(QLineEdit* input, const QString& placeholder, bool mono);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLineEdit* m_input;
};
