/*
 * Builds the small widgets the account screens share and updates them in place. A screen such as
 * R2View calls section and hiddenErrorNote once, keeps the returned pointers, and feeds them
 * values through BodyText::setText, showError and setShare at each sync. Body text and error note
 * both end in setShown, so the presence of a message alone decides whether they appear.
 */
#include "screens/account/Parts.h"

#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/RowDecor.h"

#include <QBoxLayout>

namespace AccountParts {

QWidget* inset(QWidget* child, const QMargins& margins) {
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(margins);
    stack->setSpacing(0);
    stack->addWidget(child);
    // The child's horizontal policy is read once, so it has to be set before the call; a later
    // change on the child does not reach the box.
    box->setSizePolicy(child->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    return box;
}

BodyText::BodyText(int top, QWidget* parent)
    : QWidget(parent)
    , m_line(new Kit::TextLine(QString(), Kit::font(12), HL::muted)) {
    m_line->setExpanding(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(2, top, 2, 0);
    stack->setSpacing(0);
    stack->addWidget(m_line);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hide();
}

void BodyText::setText(const std::optional<QString>& text) {
    // Without a text the old string stays in the line; text() goes by the hidden flag, so it still
    // answers none.
    if (text)
        m_line->setText(*text);
    setShown(this, text.has_value());
}

std::optional<QString> BodyText::text() const {
    return isHidden() ? std::nullopt : std::optional<QString>(m_line->text());
}

Section section(const QString& title) {
    Section part;
    part.box = new QWidget;
    auto* stack = new QVBoxLayout(part.box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    part.label = new SectionLabel(title, QStringLiteral("0"));
    part.list = new Kit::PaintedList;
    part.list->setMono({.monoSubtitle = true});
    part.list->setPainter(std::make_shared<Kit::DecorPainter>());
    part.list->hide();
    part.text = new BodyText;
    stack->addWidget(part.label);
    stack->addWidget(part.list);
    stack->addWidget(part.text);
    part.box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return part;
}

ErrorNote* hiddenErrorNote() {
    auto* note = new ErrorNote(QString());
    note->hide();
    return note;
}

void showError(ErrorNote* note, const std::optional<QString>& message) {
    if (message && note->message() != *message)
        note->setMessage(*message);
    setShown(note, message.has_value());
}

void setShown(QWidget* widget, bool shown) {
    // isHidden is the widget's own flag, while isVisible is also false under a parent that is not
    // shown. Equal values mean a change is due: hidden but wanted, or present but unwanted.
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

void setShare(Meter* meter, double fraction) {
    if (meter->segments().size() == 1 && meter->segments().front().fraction == fraction)
        return;
    meter->setSegments({Meter::Segment{fraction, HL::ink}});
}

double share(const Meter* meter) {
    return meter->segments().empty() ? 0 : meter->segments().front().fraction;
}

} // namespace AccountParts
