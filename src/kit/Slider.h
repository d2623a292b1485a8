#pragma once

// A horizontal slider over whole steps, tinted `HL.ink`. Like the kit's other inputs it shows
// what its owner holds and reports the user's moves: the owner reflects its value with
// `reflect` (which reports nothing) and listens to `valueChanged`, which fires only for a
// click, a drag or a key. Keys step it as any slider: the arrows by one, Page Up and Page Down by
// the page step, Home and End to the ends. A screen reader sees a slider named by its label.

#include <QAbstractSlider>

class HLSlider : public QAbstractSlider {
    Q_OBJECT
public:
    HLSlider(int minimum, int maximum, const QString& label, QWidget* parent = nullptr);

    // Shows `value` (clamped to the range) without emitting anything.
    void reflect(int value);
    // The step a pointer at `x` (in the slider's coordinates) stands for: the nearest one, halves
    // away from the minimum.
    int valueAt(qreal x) const;
    // Where the knob is drawn for the current position.
    QRectF knobRect() const;

    static constexpr qreal kKnob = 18; // the knob's diameter
    static constexpr qreal kTrack = 4; // the track's height

    QSize sizeHint() const override { return QSize(160, 22); }
    QSize minimumSizeHint() const override { return QSize(60, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The centre line the knob's centre moves along, from the minimum to the maximum.
    qreal left() const { return kKnob / 2; }
    qreal right() const { return width() - kKnob / 2; }
    qreal xOf(int value) const;
};
