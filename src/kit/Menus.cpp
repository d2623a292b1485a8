/*
 * Builds pull-down menus and paints the buttons they hang from. A click on a button, or a direct
 * call of `open`, makes a fresh `QMenu`, lets the builder callback fill it and pops it up.
 * Destructive items carry a dynamic property which a shared proxy style looks up while drawing, so
 * an item has to be in its menu before it is marked. The button's face is either a boxed value
 * with a chevron or a bare symbol, and for the boxed one the size hint and the painting do the
 * same sum.
 */
#include "kit/Menus.h"

#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/PlainText.h"
#include "kit/Shapes.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <cmath>

namespace Kit {

QAction* addMenuItem(QMenu* menu, const QString& title, bool checked,
                     std::function<void()> action) {
    QAction* item = menu->addAction(menuText(title));
    if (checked)
        item->setIcon(symbolIcon("checkmark", HL::ink));
    // The menu is the context object, so the connection and the captured action go when the menu
    // does. An empty `action` leaves an item that does nothing when chosen.
    QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

namespace {

const char* const kDestructive = "orvexDestructive";

// Draws the titles of destructive items in red; everything else as the application's style.
class MenuStyle : public QProxyStyle {
public:
    // The style option carries no `QAction`, so the item is looked up by the centre of the
    // rectangle being drawn. Disabled items are left to the base style and keep its greyed text.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && menu && item) {
            const QAction* action = menu->actionAt(item->rect.center());
            if (action && action->property(kDestructive).toBool() && action->isEnabled()) {
                // The option is const and belongs to the caller, so the red goes into a copy.
                // Styles differ in the role they read for item text, hence three roles.
                QStyleOptionMenuItem red = *item;
                for (const QPalette::ColorRole role :
                     {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                    red.palette.setColor(role, HL::red);
                QProxyStyle::drawControl(element, &red, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

MenuStyle* menuStyle() {
    // The application's style underneath; kept for the life of the program.
    static MenuStyle* style = [] {
        auto* s = new MenuStyle;
        // `setStyle` does not take ownership, so the application object is made the owner instead
        // of a menu.
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return style;
}

} // namespace

// Reaches the menus that hold the item at this moment. An item marked before it is added keeps its
// property, but its menu is not given the style that reads it.
void markDestructive(QAction* item) {
    item->setProperty(kDestructive, true);
    for (QObject* owner : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner); menu && menu->style() != menuStyle())
            menu->setStyle(menuStyle());
}

QMenu* newMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setFont(font(13));
    return menu;
}

} // namespace Kit

namespace {

constexpr qreal kChevronPoints = 8;
constexpr qreal kChevronGap = 6;

} // namespace

MenuButton::MenuButton(const QString& label, Builder build, QWidget* parent)
    : QAbstractButton(parent)
    , m_build(std::move(build)) {
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &MenuButton::open);
    // The outline is handed over as a function because `m_box` is assigned only after this shared
    // constructor has run.
    Kit::trackFocusRing(this, [this] { return outline(); });
}

MenuButton::MenuButton(const QString& value, Box box, const QString& label, Builder build,
                       QWidget* parent)
    : MenuButton(label, std::move(build), parent) {
    m_value = value;
    m_box = box;
    setFont(Kit::font(13, QFont::Medium));
}

MenuButton::MenuButton(Kit::Symbol symbol, qreal points, const QColor& color, QSize frame,
                       const QString& label, Builder build, QWidget* parent)
    : MenuButton(label, std::move(build), parent) {
    m_symbol = symbol;
    m_points = points;
    m_color = color;
    m_frame = frame;
}

void MenuButton::setValue(const QString& value) {
    if (value == m_value)
        return;
    m_value = value;
    // The width follows the text, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

QMenu* MenuButton::open() {
    QMenu* menu = Kit::newMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Filled before `popup`, so that the menu is sized and placed with its items in it.
    if (m_build)
        m_build(menu);
    // `popup` returns at once, so the caller receives a menu that is still open.
    menu->popup(mapToGlobal(QPoint(0, height() + 2)));
    return menu;
}

QSize MenuButton::sizeHint() const {
    if (!boxed())
        return m_frame;
    const qreal chevron = Kit::symbolSize("chevron.up.chevron.down", kChevronPoints).width();
    // For example, an inset of 12, a text 40.3 wide, the gap of 6 and a chevron 7 wide give 77.3,
    // rounded up to 78 so that the text is not elided at its own hint.
    const qreal w = 2 * m_box.inset + Kit::textWidth(font(), m_value) + kChevronGap + chevron;
    return QSize(int(std::ceil(w)), m_box.height);
}

Kit::RoundedRect MenuButton::outline() const {
    return {QRectF(rect()), boxed() ? m_box.radius : 6};
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF box(rect());
    if (!boxed()) {
        Kit::drawSymbol(painter, box, m_symbol, m_points, m_color);
        return;
    }
    Kit::fillRounded(painter, box, m_box.radius, HL::white, HL::lineStrong);
    const QSizeF chevron = Kit::symbolSize("chevron.up.chevron.down", kChevronPoints);
    const qreal room = box.width() - 2 * m_box.inset - kChevronGap - chevron.width();
    const QString text = Kit::elide(font(), m_value, room);
    const Kit::LineMetrics lm = Kit::lineMetrics(font());
    painter.setPen(HL::ink);
    // Centres the line and steps down by the ascent to the baseline: height 28, line height 16 and
    // ascent 12 give 18.
    Kit::drawText(painter, QPointF(m_box.inset, (box.height() - lm.height()) / 2 + lm.ascent),
                  font(), text);
    // The chevron follows the text as elided, so in a wider box it stays beside the text and not
    // at the right edge.
    const qreal x = m_box.inset + Kit::textWidth(font(), text) + kChevronGap;
    Kit::drawSymbol(painter, QRectF(x, 0, chevron.width(), box.height()), "chevron.up.chevron.down",
                    kChevronPoints, HL::ink, QFont::Medium);
}
