#pragma once

// A row of views that wraps onto further lines (`FlowLayout`), and the wrapping row of ringed tags
// built on it (`FlowTags`).
//
// The layout keeps no cache: every size or placement request runs the whole pass again, a single
// sweep over the children. Its height follows its width (height-for-width), so a parent layout
// gives it exactly the lines it needs.

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <vector>

class Tag;

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    // The width the layout takes for itself when nothing offers it one.
    static constexpr qreal kIdealWidth = 340;

    // Where each child goes, and the room all of them take.
    struct Pass {
        std::vector<QPointF> points; // top-left corner of each child, in order
        QSizeF size;                 // the width given, and the bottom of the last line
    };

    // Places children of the given sizes left to right, `spacing` apart, in lines `spacing`
    // apart. A child that would end past `width` starts a new line, unless it is the first of its
    // line (it then overflows); one ending exactly at `width` stays.
    static Pass layout(qreal width, const std::vector<QSizeF>& sizes, qreal spacing);

    explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    qreal flowSpacing() const { return m_spacing; }
    // The pass over the shown children at this width.
    Pass pass(qreal width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QLayoutItem*> shown() const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
};

// Ringed tags in a row that wraps, 6 points apart, filling the width offered from its leading
// edge. Without tags it takes no room at all.
class FlowTags : public QWidget {
    Q_OBJECT
public:
    explicit FlowTags(const QStringList& tags = {}, QWidget* parent = nullptr);

    // Shows these tags; tags already shown are kept and only relabelled.
    void setTags(const QStringList& tags);
    QStringList tags() const;
    QList<Tag*> tagViews() const { return m_tags; }
    FlowLayout* flow() const { return m_flow; }

private:
    FlowLayout* m_flow;
    QList<Tag*> m_tags;
    bool m_collapsed = false; // hidden for want of tags
};
