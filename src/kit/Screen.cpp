#include "kit/Screen.h"

#include "kit/Palette.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace Kit {

ScreenBody::ScreenBody(QWidget* parent) : QWidget(parent), m_stack(new QVBoxLayout(this)) {
    m_stack->setContentsMargins(14, 2, 14, 14);
    m_stack->setSpacing(12);
    m_stack->addStretch(1);
}

void ScreenBody::add(QWidget* child) {
    m_stack->insertWidget(m_stack->count() - 1, child);
}

void ScreenBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintShadows(painter, this);
}

FooterBar::FooterBar(QWidget* parent) : QWidget(parent), m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(14, 10, 14, 10);
    m_row->setSpacing(8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FooterBar::add(QWidget* child, int stretch) {
    m_row->addWidget(child, stretch, Qt::AlignVCenter);
}

void FooterBar::addStretch() {
    m_row->addStretch(1);
}

void FooterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), HL::paper);
    painter.fillRect(QRectF(0, 0, width(), 1), HL::line);
    paintShadows(painter, this);
}

} // namespace Kit

Screen::Screen(QWidget* header, QWidget* tabs, QWidget* parent)
    : QWidget(parent), m_header(header), m_tabs(tabs), m_body(new Kit::ScreenBody),
      m_footer(new Kit::FooterBar) {
    setFixedSize(kWidth, kHeight);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, HL::ink);
    p.setColor(QPalette::Text, HL::ink);
    p.setColor(QPalette::Window, HL::white);
    p.setColor(QPalette::Base, HL::white);
    setPalette(p);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (m_header)
        stack->addWidget(m_header);
    if (m_tabs)
        stack->addWidget(m_tabs);
    if (Kit::_flat) {
        stack->addWidget(m_body, 1);
    } else {
        m_scroll = new QScrollArea;
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        m_scroll->setWidget(m_body);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_body->setAutoFillBackground(false);
        stack->addWidget(m_scroll, 1);
    }
    stack->addWidget(m_footer);
}

void Screen::addContent(QWidget* child) {
    m_body->add(child);
}

void Screen::addFooter(QWidget* child, int stretch) {
    m_footer->add(child, stretch);
}

void Screen::addFooterStretch() {
    m_footer->addStretch();
}

void Screen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), HL::white);
}
