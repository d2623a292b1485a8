#pragma once

// The rows of the domain list: which zones it shows for a search, what a zone's row says, and
// the painter that draws the status dot, the "paused" tag or the sparkline, and the chevron
// around a row's two texts.

#include "access/RestModels.h"
#include "access/Values.h"
#include "kit/PaintedList.h"

#include <QColor>
#include <QHash>
#include <QMetaType>

#include <memory>
#include <optional>
#include <vector>

class Chevron;
class Dot;
class Sparkline;
class Tag;

// What a row shows around its texts; carried in `Kit::ListRow::data`.
struct DomainLook {
    enum class State { none, paused, sparkline };

    QColor dot;
    State state = State::none;
    std::vector<double> sparkline; // with `State::sparkline`

    bool operator==(const DomainLook&) const = default;
};
Q_DECLARE_METATYPE(DomainLook)

namespace DomainRows {

// Whether a zone's name holds the search text: case-insensitive containment, the text taken as
// typed (not trimmed), no folding of accents. An empty text matches every name.
bool matches(const QString& name, const QString& query);

// The first zone, in list order, whose certificate waits for validation; null when none does.
const Zone* firstPending(const std::vector<Zone>& zones, const QHash<QString, CertInfo>& certs);

// The row's second line: the plan's name, then " · Paused", " · Certificate pending", the
// request count and " requests" (an active zone) or the status capitalised.
QString subtitle(const Zone& zone, const std::optional<CertInfo>& cert, double requests);

// The rows of the zones that match the search, in the zones' order, each with its certificate
// summary, its request count (0 without one) and its sparkline from the tables by zone id.
std::vector<Kit::ListRow> rows(const std::vector<Zone>& zones,
                               const QHash<QString, CertInfo>& certs,
                               const QHash<QString, double>& req24,
                               const QHash<QString, std::vector<double>>& spark,
                               const QString& query);

// Draws a row as a row of kit widgets would look: the dot, then the texts, then the "paused" tag
// or the sparkline, then the chevron, 10 points apart.
class Painter : public Kit::RowPainter {
public:
    Painter();
    ~Painter() override;

    qreal leadingWidth(const Kit::ListRow& row) const override;
    void paintLeading(QPainter& painter, const QRectF& box, const Kit::ListRow& row) const override;
    qreal trailingWidth(const Kit::ListRow& row) const override;
    void paintTrailing(QPainter& painter, const QRectF& box,
                       const Kit::ListRow& row) const override;

private:
    // The widgets each row's parts are stamped from.
    std::unique_ptr<Dot> m_dot;
    std::unique_ptr<Tag> m_paused;
    std::unique_ptr<Sparkline> m_sparkline;
    std::unique_ptr<Chevron> m_chevron;
};

} // namespace DomainRows
