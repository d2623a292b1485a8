#pragma once

// What most painted rows hold around their texts, as a value: a leading symbol or status dot,
// and a trailing tag and chevron. A screen puts a `RowDecor` into each row's `data` and gives
// its list a `DecorPainter`; the row then looks as an `HLRow` of the same kit parts would.

#include "kit/PaintedList.h"
#include "kit/Symbols.h"

#include <QColor>
#include <QMetaType>

#include <memory>
#include <optional>

class Tag;

namespace Kit {

struct RowDecor {
    // Leading: a symbol at 12 points in a frame 16 points wide, in the text colour; or a 7 × 7
    // status dot; or nothing.
    Symbol symbol;
    std::optional<QColor> dot;
    // Trailing: a tag when its text is not empty, then the disclosure chevron.
    QString tag;
    bool ring = false;
    bool warn = false;
    bool chevron = false;

    bool operator==(const RowDecor&) const = default;
};

class DecorPainter : public RowPainter {
public:
    DecorPainter();
    ~DecorPainter() override;

    static QVariant data(const RowDecor& decor);
    static RowDecor decor(const ListRow& row);

    qreal leadingWidth(const ListRow& row) const override;
    void paintLeading(QPainter& painter, const QRectF& box, const ListRow& row) const override;
    qreal trailingWidth(const ListRow& row) const override;
    void paintTrailing(QPainter& painter, const QRectF& box, const ListRow& row) const override;

private:
    // The tag stamped into each row, set to the row's text and style first.
    Tag& tag(const RowDecor& decor) const;

    std::unique_ptr<Tag> m_tag;
};

} // namespace Kit

Q_DECLARE_METATYPE(Kit::RowDecor)
