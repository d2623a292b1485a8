#include "screens/zone/LinesField.h"

#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/Shapes.h"
#include "kit/TypedText.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>

LinesField::LinesField(QWidget* parent) : QWidget(parent), m_editor(new QPlainTextEdit) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_editor->setFont(Kit::font(12, QFont::Normal, Kit::Design::mono));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setTabChangesFocus(true);
    // No background of its own: the box's white shows through.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    QPalette p = m_editor->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, HL::ink);
    p.setColor(QPalette::PlaceholderText, HL::faint);
    m_editor->setPalette(p);
    // The text (and the placeholder, drawn where the text starts) 10 points from the box's sides
    // and 8 from its top: the editor inset 5 × 4 in the box, the viewport 1 point in at the sides,
    // the document's own margin 4.
    m_editor->setContentsMargins(1, 0, 1, 0);
    m_editor->document()->setDocumentMargin(4);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(5, 4, 5, 4);
    box->addWidget(m_editor);
    setFocusProxy(m_editor);
    // Reached with Tab, the whole box carries the ring.
    Kit::trackFocusRing(m_editor, [this] { return Kit::RoundedRect{QRectF(rect()), 8}; }, false, this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &LinesField::textChanged);
}

QString LinesField::text() const {
    return Kit::typedText(*m_editor->document());
}

void LinesField::setPlaceholder(const QString& placeholder) {
    if (placeholder != m_editor->placeholderText())
        m_editor->setPlaceholderText(placeholder);
}

QString LinesField::placeholder() const {
    return m_editor->placeholderText();
}

void LinesField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Kit::fillRounded(painter, QRectF(rect()), 8, HL::white, HL::lineStrong);
}
