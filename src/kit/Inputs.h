#pragma once

// The kit's inputs: the on/off switch `HLSwitch`, the segmented control `Seg` and the search box
// `SearchField`. They show what their owner holds and report changes through a binding or a
// callback; they never change what they show by themselves.

#include "kit/Binding.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QVariantAnimation;

namespace Kit {

// A line edit without chrome, for a field that draws its own: no frame, a clear background,
// ink text and a faint placeholder.
void makePlain(QLineEdit* edit);

} // namespace Kit

// A 36 × 20 switch: a click writes the opposite of the bound value; the knob slides and the
// track changes colour over 0.2 seconds. Disabled it is drawn at 0.4 and ignores clicks. Its
// accessible value is "On" or "Off".
class HLSwitch : public QAbstractButton {
    Q_OBJECT
public:
    HLSwitch(Kit::Binding<bool> isOn, bool disabled, const QString& label,
             QWidget* parent = nullptr);

    // The bound value as shown (the target of a running slide).
    bool isOn() const { return m_on; }
    // How far the knob is towards "on", 0 to 1.
    qreal position() const { return m_position; }
    bool animating() const;
    // Shows the bound value again when it changed elsewhere: one read of the binding and a
    // comparison, nothing more when it is unchanged (screens call it from their own sync).
    void sync();
    void setBinding(Kit::Binding<bool> isOn);

    QSize sizeHint() const override { return QSize(36, 20); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();

    Kit::Binding<bool> m_binding;
    bool m_on;
    qreal m_position;
    QVariantAnimation* m_slide;
};

// A segmented control: one segment per item, the selected one raised on white. A click on
// segment i calls `onSelect(i)`, also for the selected one; the selection moves only when the
// owner passes a new `selected`. Normal segments share the width; small ones hug their titles.
class Seg : public QWidget {
    Q_OBJECT
public:
    Seg(const QStringList& items, int selected, bool small, std::function<void(int)> onSelect,
        QWidget* parent = nullptr);

    void setSelected(int selected);
    int selected() const { return m_selected; }
    bool small() const { return m_small; }
    QList<QAbstractButton*> segments() const { return m_segments; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> m_segments;
    int m_selected;
    bool m_small;
    std::function<void(int)> m_onSelect;
};

// A 30-point stone box with a magnifying glass and a plain line edit that writes every
// keystroke into its binding. The placeholder is also the field's accessible name; a click
// anywhere in the box (its padding and glyph included) puts the cursor in the field.
class SearchField : public QWidget {
    Q_OBJECT
public:
    SearchField(const QString& placeholder, Kit::Binding<QString> text, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    void setPlaceholder(const QString& placeholder);
    QString placeholder() const;
    // Shows the bound text when it changed elsewhere, keeping the cursor where it can: one read
    // of the binding and a comparison, nothing more when it is unchanged (screens call it from
    // their own sync; what the user types is already the bound text).
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Kit::Binding<QString> m_binding;
    QLineEdit* m_edit;
};
