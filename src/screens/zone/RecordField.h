#pragma once

// One labelled input of the record editor: the upper-case caption, a white box with a
// monospaced text field, and an optional hint line under it (cut in its middle when long).
//
// The text field is one widget in both of its forms, so that switching a field between one line
// and several keeps its text, focus and cursor. On one line, Return (or Enter) submits and
// inserts nothing, and a pasted or dropped line break is left out, as Qt's line edits do; a
// field that turns to one line drops the line breaks it holds. On several lines the field grows
// with its lines up to five, then scrolls; Return inserts a line and Alt+Return submits. Beyond
// that its text is never rewritten by the field: line breaks read back as "\n", every other
// character as typed.

#include <QPlainTextEdit>
#include <QWidget>

#include <optional>

class SectionLabel;

namespace Kit {
class TextLine;
}

class FieldEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5;

    explicit FieldEdit(QWidget* parent = nullptr);

    void setMultiline(bool multiline);
    bool multiline() const { return m_multiline; }
    QString text() const;
    // How many lines the field is tall now (1 to kMaxLines).
    int shownLines() const { return m_lines; }
    // The height of one line of its face.
    int lineHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // Return on one line, Alt+Return on several.
    void submitted();
    // Every change of the text by the user.
    void edited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void fit();

    bool m_multiline = false;
    int m_lines = 1;
};

class RecordField : public QWidget {
    Q_OBJECT
public:
    RecordField(const QString& label, const QString& placeholder, const QString& text,
                bool multiline, QWidget* parent = nullptr);

    FieldEdit* edit() const { return m_edit; }
    QWidget* box() const { return m_box; }
    SectionLabel* label() const { return m_label; }
    Kit::TextLine* hint() const { return m_hint; }

    // Each compares before it writes.
    void setLabel(const QString& label);
    void setPlaceholder(const QString& placeholder);
    void setHint(const std::optional<QString>& hint);
    void setMultiline(bool multiline) { m_edit->setMultiline(multiline); }

private:
    SectionLabel* m_label;
    QWidget* m_box;
    FieldEdit* m_edit;
    QWidget* m_hintRow;
    Kit::TextLine* m_hint;
};
