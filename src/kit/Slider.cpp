/*
 * Draws a slider and turns pointer positions into whole steps, leaving range, value, keys and
 * signals to `QAbstractSlider`. `xOf` and `valueAt` map between values and positions on the same
 * centre line, so drawing and hit testing agree. A left press starts a drag, moves follow it and
 * the release ends it; the base class's slider-down flag is the state the three handlers share.
 */
#include "kit/Slider.h"

#include "kit/Focus.h"
#include "kit/Palette.h"
#include "kit/Shapes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

HLSlider::HLSlider(int minimum, int maximum, const QString& label, QWidget* parent)
    : QAbstractSlider(parent) {
    setOrientation(Qt::Horizontal);
    setRange(minimum, maximum);
    setSingleStep(1);
    // A fifth of the range, but at least one step: 20 for 0 to 100, and 1 for 0 to 3, where the
    // division gives 0.
    setPageStep(std::max(1, (maximum - minimum) / 5));
    setTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    Kit::trackFocusRing(this, [this] { return Kit::RoundedRect{QRectF(rect()), height() / 2.0}; });
}

void HLSlider::reflect(int value) {
    // Also silences `valueChanged`, so an owner that reflects its value from that signal's handler
    // does not loop.
    const QSignalBlocker quiet(this);
    setValue(value);
    update();
}

// At width 160 the line runs from 9 to 151, so 5 in a range of 0 to 10 lies at 80. An empty range
// puts the knob at the left end.
qreal HLSlider::xOf(int value) const {
    const int span = maximum() - minimum();
    const qreal t = span > 0 ? qreal(value - minimum()) / span : 0;
    return left() + t * (right() - left());
}

int HLSlider::valueAt(qreal x) const {
    const qreal length = right() - left();
    // Positions past either end count as that end, and a slider no wider than its knob gives the
    // minimum.
    const qreal t = length > 0 ? std::clamp((x - left()) / length, 0.0, 1.0) : 0.0;
    const qreal raw = t * (maximum() - minimum());
    return minimum() + int(std::lround(raw));
}

QRectF HLSlider::knobRect() const {
    const qreal x = xOf(sliderPosition());
    return QRectF(x - kKnob / 2, (height() - kKnob) / 2, kKnob, kKnob);
}

void HLSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    // Reaches half the track's height past the centre line at both ends: from 7 to 153 at width
    // 160.
    const QRectF track(left() - kTrack / 2, (height() - kTrack) / 2, right() - left() + kTrack,
                       kTrack);
    painter.fillPath(Kit::continuousRect(track, kTrack / 2), HL::lineStrong);
    const QRectF knob = knobRect();
    QRectF filled = track;
    filled.setRight(knob.center().x());
    painter.fillPath(Kit::continuousRect(filled, kTrack / 2), HL::ink);
    const Kit::RoundedRect round{knob, kKnob / 2};
    // Painted after the track and before the knob, so it darkens the one and lies under the other.
    Kit::paintShadow(painter, round, Kit::Shadow{HL::detail::black(0.25), 1, 0.5});
    QPainterPath circle;
    circle.addEllipse(knob);
    painter.fillPath(circle, HL::white);
    painter.strokePath(circle, QPen(HL::detail::black(0.08), 0.5));
}

void HLSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderDown(true);
    // A press beside the knob moves it there; on the knob it only takes hold of it.
    if (!knobRect().contains(event->position()))
        setSliderPosition(valueAt(event->position().x()));
}

void HLSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    // No grab offset is kept, so the first move brings the knob to the step nearest the pointer,
    // even when the press was off its centre.
    setSliderPosition(valueAt(event->position().x()));
}

void HLSlider::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button does not end a drag.
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderDown(false);
}
