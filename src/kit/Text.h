#pragma once

// Text views. Every text shown here is plain: labels never read markup, whatever the string
// holds, because texts from the API or the user go through them.
//
// `TextLine` is one line, cut at its end with "…" when the space is short (optionally after
// first shrinking down to a minimum scale); `TextFlow` wraps over as many lines as it needs
// and may mix faces and colours in runs. A middle dot between spaces (as in "Zone · DNS ·
// Edit") stays on the line of the words around it.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QList>

#include <memory>
#include <optional>

namespace Kit {

class TextLine : public QLabel {
    Q_OBJECT
public:
    TextLine(const QString& text, const QFont& font, const QColor& color,
             QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Takes all the width offered (and pushes what follows to the trailing side).
    void setExpanding(bool expanding);
    // Shrinks down to this share of its size before it cuts the text.
    void setMinimumScale(qreal scale);
    // Draws every digit in a cell as wide as the widest digit.
    void setTabularDigits(bool tabular);
    // Where a text too long for the line is cut: at its end (the default) or in its middle.
    void setElideMode(Qt::TextElideMode mode);

    // The text as drawn in a width: shrunk font and cut text.
    struct Fit {
        QFont font;
        QString text;
    };
    Fit fit(qreal width) const;
    // The natural width of a text in a font, tabular digits included.
    qreal naturalWidth(const QFont& font, const QString& text) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawRun(QPainter& painter, const QFont& font, const QString& text, QPointF at) const;

    QColor m_color;
    qreal m_minimumScale = 1;
    bool m_tabular = false;
    Qt::TextElideMode m_elide = Qt::ElideRight;
};

// One piece of a wrapping text, in its own face or colour when given.
struct TextRun {
    QString text;
    std::optional<QFont> font;
    std::optional<QColor> color;
};

class TextFlow : public QLabel {
    Q_OBJECT
public:
    TextFlow(const QList<TextRun>& runs, const QFont& font, const QColor& color,
             QWidget* parent = nullptr);
    TextFlow(const QString& text, const QFont& font, const QColor& color,
             QWidget* parent = nullptr);
    ~TextFlow() override;

    void setRuns(const QList<TextRun>& runs);
    void setPlainText(const QString& text);
    const QList<TextRun>& runs() const { return m_runs; }
    // Takes at most this many lines, the last one ending in "…" when it is cut; 0: as many as
    // the text needs.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maxLines; }

    // The text of each line as laid out in `width`.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid;
    void forgetSizes();
    // The runs laid out in `width`, limited to the maximum lines: the one kept when it is for
    // that width, else a new one, then kept.
    const Laid& laidOut(int width) const;

    QList<TextRun> m_runs;
    QColor m_color;
    int m_maxLines = 0;
    // Layouts ask for the same heights over and over while they settle, and each answer shapes
    // the whole text: the answers are kept until the text, the limit or the font changes.
    mutable QHash<int, int> m_heights;
    mutable std::optional<QSize> m_sizeHint;
    // The last layout made, which the paint that follows the layouts' questions draws.
    mutable std::unique_ptr<Laid> m_laid;
};

} // namespace Kit
