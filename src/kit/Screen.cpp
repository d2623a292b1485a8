/*
 * Builds a screen as one column in a fixed frame: optional header and tabs, a body that takes the
 * height left over, and a footer bar. The kit's flat flag picks one of two arrangements at
 * construction: the body inside a scroll area, or the body placed directly, with its content on an
 * inner sheet it sizes by hand. Added content passes to the body, which wraps it in a layout item
 * that decides the child's width. Body and footer paint the shadows of their children in their own
 * paint events, so these end up beneath the children.
 */
#include "kit/Screen.h"

#include "kit/Inputs.h"
#include "kit/Palette.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace Kit {

namespace {

// A body child: the full width when it grows sideways, else its own width, centred. Decided at
// every layout pass, so a child whose content changes later is placed by what it is then.
class CentredItem : public QWidgetItem {
public:
    using QWidgetItem::QWidgetItem;

    // The margins of a body 380 wide leave 352 points, so a child 100 wide lands 126 from the left
    // margin.
    void setGeometry(const QRect& rect) override {
        const int w = widthIn(rect.width());
        QWidgetItem::setGeometry(
            QRect(rect.x() + (rect.width() - w) / 2, rect.y(), w, rect.height()));
    }
    // Measures at the width the child will really get; text that wraps in a narrower child needs
    // more height than it would at the full width.
    int heightForWidth(int width) const override {
        return QWidgetItem::heightForWidth(widthIn(width));
    }

private:
    int widthIn(int available) const {
        if (expandingDirections() & Qt::Horizontal)
            return available;
        return std::min(available, std::max(sizeHint().width(), minimumSize().width()));
    }
};

} // namespace

ScreenBody::ScreenBody(QWidget* parent)
    : QWidget(parent)
    , m_sheet(_flat ? new QWidget(this) : nullptr)
    , m_stack(new QVBoxLayout(m_sheet ? m_sheet : this)) {
    m_stack->setContentsMargins(14, 2, 14, 14);
    m_stack->setSpacing(12);
    // Takes up the spare height so that children stay at the top; `add` counts on it being the
    // last item.
    m_stack->addStretch(1);
}

// Inserting the widget first gives it its parent, which inserting a bare item would not do.
// Deleting the plain item taken out again leaves the widget alive. With two children and the
// stretch the count is 3, so the new child goes in at 2.
void ScreenBody::add(QWidget* child) {
    const int index = m_stack->count() - 1; // before the closing stretch
    m_stack->insertWidget(index, child);    // takes the child in, as a layout does
    delete m_stack->takeAt(index);
    m_stack->insertItem(index, new CentredItem(child));
}

void ScreenBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintShadows(painter, this);
}

void ScreenBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSheet();
}

// In the flat layout the body has no layout of its own, so nothing else would resize the sheet.
bool ScreenBody::event(QEvent* event) {
    // The sheet's content changed its size (a child shown, hidden or grown).
    if (event->type() == QEvent::LayoutRequest)
        placeSheet();
    return QWidget::event(event);
}

void ScreenBody::placeSheet() {
    if (!m_sheet)
        return;
    // Wrapping children make the height depend on the width. In a body 480 tall, content of 620
    // gives a sheet of 620 whose last 140 are cut off, while content of 300 gives a sheet of 480.
    const int natural = m_stack->hasHeightForWidth() ? m_stack->totalHeightForWidth(width())
                                                     : m_stack->totalSizeHint().height();
    m_sheet->setGeometry(0, 0, width(), std::max(height(), natural));
}

FooterBar::FooterBar(QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this)) {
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
    // The fills come first, since they would cover shadows painted before them.
    painter.fillRect(rect(), HL::paper);
    painter.fillRect(QRectF(0, 0, width(), 1), HL::line);
    paintShadows(painter, this);
}

// The slot takes `seg` as its child but has no parent itself until the caller places it.
QWidget* tabsSlot(Seg* seg) {
    auto* slot = new QWidget;
    auto* box = new QVBoxLayout(slot);
    box->setContentsMargins(14, 0, 14, 10);
    box->setSpacing(0);
    box->addWidget(seg);
    slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return slot;
}

} // namespace Kit

Screen::Screen(QWidget* header, QWidget* tabs, QWidget* parent)
    : QWidget(parent)
    , m_header(header)
    , m_tabs(tabs)
    , m_body(new Kit::ScreenBody)
    , m_footer(new Kit::FooterBar) {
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
        // Must follow `setWidget`, which turns the body's background fill on. With both fills off,
        // the white painted by the screen shows through.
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
