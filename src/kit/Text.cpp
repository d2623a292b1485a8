/*
 * Measures, fits and paints plain text, on one line or wrapped over several. TextLine keeps no
 * layout: painting asks fit for the font and text that suit the current width, then places them by
 * the same digit-cell rule that measured them. TextFlow cuts its runs to the line limit, shapes
 * them with QTextLayout and keeps the last layout, some heights and the size hint. Size questions
 * and painting share those kept results, so a change to the runs, the limit or the font has to go
 * through forgetSizes before new geometry is requested.
 */
#include "kit/Text.h"

#include "kit/Fonts.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Kit {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");
constexpr qreal kShrinkStep = 0.005; // of the full size, per try

qreal widestDigit(const QFont& font) {
    qreal widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        widest = std::max(widest, textWidth(font, QString(QChar(d))));
    return widest;
}

} // namespace

// ---- TextLine -------------------------------------------------------------------------------

TextLine::TextLine(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(parent)
    , m_color(color) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setColor(const QColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void TextLine::setExpanding(bool expanding) {
    setSizePolicy(expanding ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setMinimumScale(qreal scale) {
    // The lower bound keeps the font size above zero; a scale of 1 turns shrinking off in fit.
    m_minimumScale = std::clamp<qreal>(scale, 0.1, 1);
    update();
}

void TextLine::setTabularDigits(bool tabular) {
    m_tabular = tabular;
    // Digit cells change the natural width, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

void TextLine::setElideMode(Qt::TextElideMode mode) {
    if (mode == m_elide)
        return;
    // sizeHint measures the uncut text, so a new mode needs a repaint but no new geometry.
    m_elide = mode;
    update();
}

qreal TextLine::naturalWidth(const QFont& f, const QString& text) const {
    if (!m_tabular)
        return textWidth(f, text);
    // Each digit in a cell as wide as the widest digit, its spacing included.
    const qreal cell = widestDigit(f);
    // Characters are measured singly because drawRun places them singly. With a cell of 8 and a
    // colon 3 wide, "12:30" measures 4 * 8 + 3 = 35.
    qreal width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? cell : textWidth(f, QString(c));
    return width;
}

// Tries three things in order: the text as it is, a smaller font, then a cut text in the smallest
// font allowed. The 0.01 added to the width in each test absorbs floating-point error, so a text
// exactly as wide as its space is left whole.
TextLine::Fit TextLine::fit(qreal width) const {
    Fit result{font(), text()};
    qreal natural = naturalWidth(result.font, result.text);
    if (natural <= width + 0.01)
        return result;
    if (m_minimumScale < 1) {
        // Widths do not shrink exactly in step with the size (glyph advances are rounded to the
        // font engine's grid), so the proportional guess may still be a hair too wide: go on
        // shrinking in small steps down to the minimum scale before cutting anything.
        qreal scale = std::max(m_minimumScale, width / natural);
        // A text 120 wide in a space of 100 with a minimum of 0.75 starts at 0.833 and goes on to
        // 0.828, 0.823 and so on. In a space of 80 the ratio 0.667 is below the minimum, so 0.75
        // gets the single try. When the loop breaks, result.font is at the minimum scale, and the
        // cut below measures with it.
        for (;;) {
            result.font = font();
            // The font needs a size in points: pointSizeF returns -1 for one set in pixels.
            result.font.setPointSizeF(font().pointSizeF() * scale);
            // Absolute letter spacing does not follow the font size, so it is scaled by the same
            // share.
            if (font().letterSpacing() != 0)
                result.font.setLetterSpacing(QFont::AbsoluteSpacing,
                                             font().letterSpacing() * scale);
            natural = naturalWidth(result.font, result.text);
            if (natural <= width + 0.01)
                return result;
            if (scale <= m_minimumScale)
                break;
            scale = std::max(m_minimumScale, scale - kShrinkStep);
        }
    }
    // Tabular text skips this branch whatever the mode and is cut at its end below, where
    // naturalWidth counts the digit cells.
    if (m_elide != Qt::ElideRight && !m_tabular) {
        result.text = elide(result.font, result.text, width, m_elide);
        return result;
    }
    // Cut whole characters (never half a surrogate pair) until the rest and "…" fit.
    QString cut = result.text;
    while (!cut.isEmpty()) {
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
        // Trimming keeps a space from standing before the ellipsis: "Zone n" chopped to "Zone "
        // gives "Zone…".
        const QString candidate = cut.trimmed() + kEllipsis;
        if (naturalWidth(result.font, candidate) <= width + 0.01) {
            result.text = candidate;
            return result;
        }
    }
    // If not even the ellipsis fits, the text comes back empty and paintEvent draws nothing.
    result.text = naturalWidth(result.font, kEllipsis) <= width + 0.01 ? kEllipsis : QString();
    return result;
}

QSize TextLine::sizeHint() const {
    // Rounding up matters: a natural width of 40.2 asks for 41, while 40 would make fit shrink or
    // cut the text.
    return QSize(int(std::ceil(naturalWidth(font(), text()))),
                 int(std::ceil(lineMetrics(font()).height())));
}

QSize TextLine::minimumSizeHint() const {
    // A minimum width of zero lets a layout squeeze the line below its hint; fit then deals with
    // the shortage.
    return QSize(0, sizeHint().height());
}

// `at` is a copy that serves as the pen position. Its steps must match the widths naturalWidth
// adds up, or centred and right-aligned text would be misplaced.
void TextLine::drawRun(QPainter& painter, const QFont& f, const QString& text, QPointF at) const {
    if (!m_tabular) {
        drawText(painter, at, f, text);
        return;
    }
    const qreal cell = widestDigit(f);
    for (const QChar c : text) {
        const qreal advance = textWidth(f, QString(c));
        if (c.isDigit()) {
            // Centres the digit in its cell: one 5 wide in a cell of 8 starts 1.5 in, and the pen
            // still moves on by 8.
            drawText(painter, at + QPointF((cell - advance) / 2, 0), f, QString(c));
            at.rx() += cell;
        } else {
            drawText(painter, at, f, QString(c));
            at.rx() += advance;
        }
    }
}

void TextLine::paintEvent(QPaintEvent*) {
    const Fit shown = fit(width());
    if (shown.text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    const LineMetrics lm = lineMetrics(shown.font);
    const qreal w = naturalWidth(shown.font, shown.text);
    qreal x = 0;
    if (alignment() & Qt::AlignHCenter)
        x = (width() - w) / 2;
    else if (alignment() & Qt::AlignRight)
        x = width() - w;
    // Centres the line's height in the widget, then goes down to the baseline: with a height of
    // 20, a line height of 16 and an ascent of 12 it lies at 14.
    const qreal baseline = (height() - lm.height()) / 2 + lm.ascent;
    drawRun(painter, shown.font, shown.text, QPointF(x, baseline));
}

void TextLine::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// ---- TextFlow -------------------------------------------------------------------------------

namespace {

// Lays the runs out in `width` and hands back the layout, its lines set.
// The layout works in units `factor` times smaller than a point, so that fractional sizes are
// drawn as asked; heights and widths it reports are in points.
struct FlowLayout {
    QTextLayout layout;
    qreal factor = 1;
    qreal height = 0;
    qreal naturalWidth = 0;
};

void layOut(FlowLayout& flow, const QList<TextRun>& runs, const QFont& font, const QColor& color,
            qreal width) {
    // One font that is not whole, the base font or a run's, enlarges the entire layout, since the
    // runs share one coordinate system.
    bool whole = isWhole(font);
    for (const TextRun& run : runs)
        whole = whole && (!run.font || isWhole(*run.font));
    flow.factor = whole ? 1 : kOversample;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const TextRun& run : runs) {
        QTextLayout::FormatRange range;
        range.start = int(text.size());
        range.length = int(run.text.size());
        range.format.setFont(enlarged(run.font.value_or(font), flow.factor));
        range.format.setForeground(run.color.value_or(color));
        formats.append(range);
        text += run.text;
    }
    // Both replacements keep the text's length, one character for one and three for three. The
    // format ranges above and the offsets limited takes from the layout rely on that to match the
    // runs. QTextLayout breaks a line at a line separator, not at a newline.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // " · " joins the names of a list: the line breaks elsewhere, never beside the dot.
    text.replace(QStringLiteral(" \u00b7 "), QStringLiteral("\u00a0\u00b7\u00a0"));
    flow.layout.setText(text);
    flow.layout.setFont(enlarged(font, flow.factor));
    flow.layout.setFormats(formats);
    QTextOption option;
    // A word longer than the line is broken inside rather than running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    flow.layout.setTextOption(option);
    flow.layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = flow.layout.createLine(); line.isValid();
         line = flow.layout.createLine()) {
        // The width has to be set before the line's height and natural width are read. Positions
        // stay in enlarged units: at a factor of 8, 100 points are 800 units here, and the totals
        // are divided by 8 again.
        line.setLineWidth(width * flow.factor);
        line.setPosition(QPointF(0, y));
        y += line.height();
        flow.naturalWidth = std::max(flow.naturalWidth, line.naturalTextWidth() / flow.factor);
    }
    flow.layout.endLayout();
    flow.height = y / flow.factor;
}

// The runs cut so that they take at most `maxLines` lines in `width`: the last line shown ends
// with "…" when more would follow. In the face of the run the last line starts in.
QList<TextRun> limited(const QList<TextRun>& runs, const QFont& font, const QColor& color,
                       qreal width, int maxLines) {
    if (maxLines <= 0)
        return runs;
    FlowLayout flow;
    layOut(flow, runs, font, color, width);
    if (flow.layout.lineCount() <= maxLines)
        return runs;
    // Splits the runs at the offset where the last permitted line starts. With runs "abc " and
    // "defgh" and a start of 6, the first is kept whole, "de" is kept from the second, and "fgh"
    // begins the tail, to which later runs are added.
    const int start = flow.layout.lineAt(maxLines - 1).textStart();
    QList<TextRun> kept;
    QString tail;
    std::optional<TextRun> tailRun;
    int at = 0;
    for (const TextRun& run : runs) {
        const int end = at + int(run.text.size());
        if (end <= start) {
            kept.append(run);
        } else {
            if (at < start)
                kept.append(TextRun{run.text.left(start - at), run.font, run.color});
            if (!tailRun)
                tailRun = run;
            tail += run.text.mid(std::max(0, start - at));
        }
        at = end;
    }
    // The tail has to fit on one line, so its line breaks become spaces.
    tail.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // tailRun is set here: more lines follow the one at `start`, so at least one run ends beyond
    // that offset.
    tailRun->text = elide(tailRun->font.value_or(font), tail, width);
    kept.append(*tailRun);
    return kept;
}

QString plainOf(const QList<TextRun>& runs) {
    QString text;
    for (const TextRun& run : runs)
        text += run.text;
    return text;
}

} // namespace

// Pairs a layout with the width it was made for, which laidOut compares before using it again.
struct TextFlow::Laid {
    int width = 0;
    FlowLayout flow;
};

TextFlow::TextFlow(const QList<TextRun>& runs, const QFont& font, const QColor& color,
                   QWidget* parent)
    : QLabel(parent)
    , m_color(color) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells layouts to ask heightForWidth, since the height depends on how the text wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setRuns(runs);
}

TextFlow::TextFlow(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : TextFlow(QList<TextRun>{TextRun{text, {}, {}}}, font, color, parent) {}

// Defined here because destroying m_laid needs the complete Laid type, which the header only
// declares.
TextFlow::~TextFlow() = default;

void TextFlow::setRuns(const QList<TextRun>& runs) {
    m_runs = runs;
    forgetSizes();
    // The label's own text is a plain copy for text(); painting works from m_runs.
    setText(plainOf(runs));
    updateGeometry();
    update();
}

void TextFlow::setMaximumLines(int lines) {
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    forgetSizes();
    updateGeometry();
    update();
}

void TextFlow::setPlainText(const QString& text) {
    setRuns({TextRun{text, {}, {}}});
}

QStringList TextFlow::lines(int width) const {
    // Uses a layout of its own, so the one kept for painting survives a question about another
    // width. The strings come from the layout's text and so contain the no-break spaces put around
    // middle dots.
    FlowLayout flow;
    const qreal w = std::max(1, width);
    layOut(flow, limited(m_runs, font(), m_color, w, m_maxLines), font(), m_color, w);
    QStringList texts;
    const QString text = flow.layout.text();
    for (int i = 0; i < flow.layout.lineCount(); ++i) {
        const QTextLine line = flow.layout.lineAt(i);
        texts.append(text.mid(line.textStart(), line.textLength()));
    }
    return texts;
}

// There is one slot: a call with another width replaces the layout, as does the next call after
// forgetSizes. The returned reference must not be held across either.
const TextFlow::Laid& TextFlow::laidOut(int width) const {
    if (!m_laid || m_laid->width != width) {
        m_laid = std::make_unique<Laid>();
        m_laid->width = width;
        layOut(m_laid->flow, limited(m_runs, font(), m_color, width, m_maxLines), font(), m_color,
               width);
    }
    return *m_laid;
}

int TextFlow::heightForWidth(int width) const {
    // The same lower bound as in paintEvent, so both ask laidOut for the same width and can share
    // a layout.
    width = std::max(1, width);
    if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
        return *known;
    const FlowLayout& flow = laidOut(width).flow;
    const int height =
        std::max(int(std::ceil(flow.height)), int(std::ceil(lineMetrics(font()).height())));
    // Bounds the table while a window is being resized: once 16 widths are stored, it starts
    // afresh.
    if (m_heights.size() >= 16)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

QSize TextFlow::sizeHint() const {
    if (!m_sizeHint) {
        FlowLayout flow;
        // At this width the lines end practically only at explicit breaks, so naturalWidth is that
        // of the longest one. The line limit is left out here and comes in through heightForWidth.
        layOut(flow, m_runs, font(), m_color, 1e6);
        const int w = int(std::ceil(flow.naturalWidth));
        m_sizeHint = QSize(w, heightForWidth(w));
    }
    return *m_sizeHint;
}

void TextFlow::forgetSizes() {
    m_heights.clear();
    m_sizeHint.reset();
    m_laid.reset();
}

void TextFlow::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Runs without a font of their own take the widget's, so the kept sizes and layout no
        // longer hold.
        forgetSizes();
        updateGeometry();
    }
}

QSize TextFlow::minimumSizeHint() const {
    return QSize(0, int(std::ceil(lineMetrics(font()).height())));
}

void TextFlow::paintEvent(QPaintEvent*) {
    const FlowLayout& flow = laidOut(std::max(1, width())).flow;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Undoes the enlargement made in layOut, bringing the layout back to the widget's coordinates.
    painter.scale(1 / flow.factor, 1 / flow.factor);
    flow.layout.draw(&painter, QPointF(0, 0));
}

} // namespace Kit
