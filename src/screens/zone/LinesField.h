#pragma once

// The purge screen's editor of items, one per line: a white box 96 points high with a grey
// inner border, holding a plain multi-line editor in the monospaced face and, while it is
// empty, a faint placeholder in the same place as the text.

#include <QWidget>

class QPlainTextEdit;

class LinesField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 96;

    explicit LinesField(QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    QString text() const;
    void setPlaceholder(const QString& placeholder);
    QString placeholder() const;

Q_SIGNALS:
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* m_editor;
};
