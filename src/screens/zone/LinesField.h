#pragma once

// The purge screen's editor of items, one per line: a white box 96 points high with a grey
// inner border, holding a plain multi-line editor in the monospaced face and, while it is
// empty, a faint placeholder in the same place as the text. When the lines are more than the
// box shows, a thin bar at its trailing edge tells how much there is and where the view is.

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
    // The scroll bar's thin mark; shown only while the text is taller than the box.
    QWidget* scrollMark() const { return m_mark; }

Q_SIGNALS:
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncMark();

    QPlainTextEdit* m_editor;
    QWidget* m_mark;
};
