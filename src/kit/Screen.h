#pragma once

// The scaffold of every screen of the popover: header, tabs, body and footer bar inside the
// fixed 380 × 604 frame on white. The body scrolls (without visible scroll bars) unless the
// kit is flat (`Kit::_flat`, the screenshot mode), in which case it is laid out from the top at
// its natural height and a body taller than the frame is cut off at the footer bar.

#include "kit/Shapes.h"

#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class Seg;

namespace Kit {

// The inset stack of a screen's content: 12 points between children, 14 from the sides. A child
// that grows sideways (a group, a tile, a note, a row of controls with a stretch in it) takes the
// whole width; any other (a button, a tag, a short text) keeps its own width, centred.
class ScreenBody : public QWidget, public ShadowHost {
    Q_OBJECT
public:
    explicit ScreenBody(QWidget* parent = nullptr);
    void add(QWidget* child);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_stack;
};

// The footer bar: paper, a hairline along its top, items 8 points apart.
class FooterBar : public QWidget, public ShadowHost {
    Q_OBJECT
public:
    explicit FooterBar(QWidget* parent = nullptr);
    void add(QWidget* child, int stretch = 0);
    void addStretch();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};

// A screen's own segmented control (a mode or type picker) made ready for the tabs slot: inset
// 14 points at the sides and 10 at the bottom, like the tab strips.
QWidget* tabsSlot(Seg* seg);

} // namespace Kit

class Screen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 604;

    // `tabs` may be null: the body then starts right under the header.
    Screen(QWidget* header, QWidget* tabs, QWidget* parent = nullptr);

    void addContent(QWidget* child);
    void addFooter(QWidget* child, int stretch = 0);
    void addFooterStretch();

    QWidget* header() const { return m_header; }
    QWidget* tabs() const { return m_tabs; }
    Kit::ScreenBody* body() const { return m_body; }
    Kit::FooterBar* footer() const { return m_footer; }
    // The scroll view around the body; null in the flat layout.
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_header;
    QWidget* m_tabs;
    Kit::ScreenBody* m_body;
    Kit::FooterBar* m_footer;
    QScrollArea* m_scroll = nullptr;
};
