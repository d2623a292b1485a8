#include "screens/zone/RecordField.h"

#include "kit/Cards.h"
#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/Shapes.h"
#include "kit/Text.h"
#include "kit/TypedText.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kInsetX = 10;
constexpr int kInsetY = 7;     // at most: around a line of the monospaced face, less
constexpr int kMinHeight = 30; // one line, as high as every other input
constexpr qreal kRadius = 8;

// The white box with its grey border that a field's text sits in.
class FieldBox : public QWidget {
public:
    FieldBox() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Kit::fillRounded(painter, QRectF(rect()), kRadius, HL::white, HL::lineStrong);
    }
};

// The text with every line break left out: what one line can hold.
QString withoutLineBreaks(QString text) {
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x0085 ||
               u == QChar::LineSeparator || u == QChar::ParagraphSeparator;
    });
    return text;
}

} // namespace

// ---- FieldEdit ------------------------------------------------------------------------------

FieldEdit::FieldEdit(QWidget* parent)
    : QPlainTextEdit(parent) {
    setFont(Kit::font(13, QFont::Normal, Kit::Design::mono));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, HL::ink);
    p.setColor(QPalette::PlaceholderText, HL::faint);
    setPalette(p);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fit();
        Q_EMIT edited(text());
    });
}

void FieldEdit::setMultiline(bool multiline) {
    if (multiline == m_multiline)
        return;
    m_multiline = multiline;
    setLineWrapMode(multiline ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    if (!multiline && document()->blockCount() > 1) {
        // One line holds no line break: the lines run on, as one edit the user can undo.
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.insertText(withoutLineBreaks(text()));
    }
    fit();
}

QString FieldEdit::text() const {
    return Kit::typedText(*document());
}

int FieldEdit::lineHeight() const {
    return int(std::ceil(QFontMetricsF(font()).height()));
}

QSize FieldEdit::sizeHint() const {
    // One pixel more than the lines: Qt counts the last line as shown only when the view reaches
    // past its bottom, and would otherwise scroll the first line away to show it.
    return QSize(0, m_lines * lineHeight() + 1);
}

void FieldEdit::fit() {
    // Lines as laid out: the wrapped lines of every block (its blocks alone on one line).
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        lines += m_multiline && layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    lines = std::clamp(lines, 1, kMaxLines);
    if (lines != m_lines) {
        m_lines = lines;
        updateGeometry();
    }
    ensureCursorVisible();
}

void FieldEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fit(); // the wrap width changed
}

void FieldEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!m_multiline || (event->modifiers() & Qt::AltModifier)) {
            event->accept();
            Q_EMIT submitted();
            return;
        }
        // Every other Return makes a new line (never a line separator inside one).
        textCursor().insertBlock();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void FieldEdit::insertFromMimeData(const QMimeData* source) {
    if (m_multiline || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.insertText(withoutLineBreaks(source->text()));
    setTextCursor(cursor);
}

// ---- RecordField ----------------------------------------------------------------------------

RecordField::RecordField(const QString& label, const QString& placeholder, const QString& text,
                         bool multiline, QWidget* parent)
    : QWidget(parent)
    , m_label(new SectionLabel(label))
    , m_box(new FieldBox)
    , m_edit(new FieldEdit)
    , m_hintRow(new QWidget)
    , m_hint(new Kit::TextLine(QString(), Kit::font(11, QFont::Normal, Kit::Design::mono),
                               HL::muted)) {
    m_edit->setPlainText(text);
    m_edit->setMultiline(multiline);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(label);

    auto* inBox = new QVBoxLayout(m_box);
    // The monospaced face's line is taller than the system face's: the insets give way, so that
    // one line is as high as the kit's other inputs.
    // The edit's extra pixel under its last line comes out of the bottom inset.
    const int insetY = std::clamp((kMinHeight - m_edit->lineHeight()) / 2, 0, kInsetY);
    inBox->setContentsMargins(kInsetX, insetY, kInsetX, std::max(0, insetY - 1));
    inBox->setSpacing(0);
    inBox->addWidget(m_edit);
    m_box->setMinimumHeight(kMinHeight);
    m_box->setFocusProxy(m_edit);
    Kit::trackFocusRing(
        m_edit,
        [this] {
            return Kit::RoundedRect{QRectF(m_box->rect()), kRadius};
        },
        false, m_box);

    m_hint->setElideMode(Qt::ElideMiddle);
    m_hint->setExpanding(true);
    auto* hintRow = new QHBoxLayout(m_hintRow);
    hintRow->setContentsMargins(2, 5, 2, 0);
    hintRow->addWidget(m_hint);
    m_hintRow->hide();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_label);
    stack->addWidget(m_box);
    stack->addWidget(m_hintRow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_edit);
}

void RecordField::setLabel(const QString& label) {
    if (m_edit->accessibleName() == label)
        return;
    m_label->setTexts(label, std::nullopt);
    m_edit->setAccessibleName(label);
}

void RecordField::setPlaceholder(const QString& placeholder) {
    if (m_edit->placeholderText() != placeholder)
        m_edit->setPlaceholderText(placeholder);
}

void RecordField::setHint(const std::optional<QString>& hint) {
    if (hint && m_hint->text() != *hint)
        m_hint->setText(*hint);
    if (m_hintRow->isHidden() == hint.has_value())
        m_hintRow->setVisible(hint.has_value());
}
