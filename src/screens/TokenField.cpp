#include "screens/TokenField.h"

#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/Shapes.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>

TokenField::TokenField(const QString& placeholder, QWidget* parent)
    : QLineEdit(parent) {
    FieldFrame::makePlain(this, placeholder, true);
    // Masked for good. In this mode the line edit copies nothing to the clipboard or the
    // selection (its context menu offers no Copy or Cut) and it never starts a drag.
    setEchoMode(QLineEdit::Password);
    setDragEnabled(false);
    setInputMethodHints(inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                        Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

void TokenField::keyPressEvent(QKeyEvent* event) {
    // A masked line edit copies nothing on Cut but still deletes the selection: the token would
    // be gone without reaching the clipboard. Cut does nothing here.
    if (event->matches(QKeySequence::Cut)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TokenField::setPlaceholder(const QString& placeholder) {
    if (placeholder == placeholderText())
        return;
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
}

// ---- FieldFrame -----------------------------------------------------------------------------

FieldFrame::FieldFrame(Kit::Symbol icon, QLineEdit* input, QWidget* parent)
    : QWidget(parent)
    , m_input(input) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView(icon, 11, HL::inkSoft), 0, Qt::AlignVCenter);
    row->addWidget(input, 1, Qt::AlignVCenter);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
}

QLineEdit* FieldFrame::plainInput(const QString& placeholder, bool mono) {
    auto* input = new QLineEdit;
    makePlain(input, placeholder, mono);
    return input;
}

void FieldFrame::makePlain(QLineEdit* input, const QString& placeholder, bool mono) {
    input->setFrame(false);
    input->setFont(Kit::font(13, QFont::Normal, mono ? Kit::Design::mono : Kit::Design::standard));
    input->setPlaceholderText(placeholder);
    input->setAccessibleName(placeholder);
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, HL::ink);
    palette.setColor(QPalette::PlaceholderText, HL::faint);
    input->setPalette(palette);
    input->setAttribute(Qt::WA_MacShowFocusRect, false);
    input->setTextMargins(0, 0, 0, 0);
    input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FieldFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Kit::fillRounded(painter, QRectF(rect()), 8, HL::white, HL::lineStrong);
}

void FieldFrame::mousePressEvent(QMouseEvent* event) {
    m_input->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}
