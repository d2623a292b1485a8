/*
 * Turns the account's zones into list rows and draws what stands around each row's two texts.
 * `rows` filters the zones by the search, looks up each one's figures by zone id and packs dot
 * colour, state and sparkline into a `DomainLook` inside the row's `QVariant`. The painter unpacks
 * that look each time it measures or paints, so the widths it reports and the boxes it fills must
 * follow the same state. Its widgets are shared by all rows and given a row's colour or values
 * right before they are stamped.
 */
#include "screens/zone/DomainRows.h"

#include "access/Fmt.h"
#include "kit/Cards.h"
#include "kit/Headers.h"
#include "kit/Meters.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Tabs.h"

#include <QPainter>

namespace DomainRows {

namespace {

constexpr qreal kGap = 10; // between an `HLRow`'s children

// A variant that holds no `DomainLook` yields a default one: no state, so only the chevron is
// drawn at the trailing edge.
DomainLook lookOf(const QVariant& data) {
    return data.value<DomainLook>();
}

} // namespace

bool matches(const QString& name, const QString& query) {
    return query.isEmpty() || name.contains(query, Qt::CaseInsensitive);
}

// The result points into the caller's vector, so it is good only while that vector lives
// unchanged.
const Zone* firstPending(const std::vector<Zone>& zones, const QHash<QString, CertInfo>& certs) {
    for (const Zone& zone : zones) {
        const auto cert = certs.constFind(zone.id);
        if (cert != certs.constEnd() && cert->pending)
            return &zone;
    }
    return nullptr;
}

QString subtitle(const Zone& zone, const std::optional<CertInfo>& cert, double requests) {
    const QString plan = DomainHeader::planName(zone) + QStringLiteral(" \u00b7 ");
    // The order of the tests is the precedence: a paused zone whose certificate is also pending
    // reads "Paused".
    if (zone.paused == true)
        return plan + QStringLiteral("Paused");
    if (cert && cert->pending)
        return plan + QStringLiteral("Certificate pending");
    if (zone.status == QLatin1String("active"))
        return plan + Fmt::compact(requests) + QStringLiteral(" requests");
    return plan + Fmt::capitalized(zone.status);
}

std::vector<Kit::ListRow> rows(const std::vector<Zone>& zones,
                               const QHash<QString, CertInfo>& certs,
                               const QHash<QString, double>& req24,
                               const QHash<QString, std::vector<double>>& spark,
                               const QString& query) {
    std::vector<Kit::ListRow> list;
    list.reserve(zones.size());
    for (const Zone& zone : zones) {
        if (!matches(zone.name, query))
            continue;
        const auto found = certs.constFind(zone.id);
        const std::optional<CertInfo> cert =
            found == certs.constEnd() ? std::nullopt : std::optional<CertInfo>(*found);
        DomainLook look;
        look.dot = ZoneStatus::color(zone, cert);
        // Paused wins over a sparkline. A zone without an entry in `spark` keeps `State::none`,
        // while an entry with no values still counts as a sparkline.
        if (zone.paused == true) {
            look.state = DomainLook::State::paused;
        } else if (const auto line = spark.constFind(zone.id); line != spark.constEnd()) {
            look.state = DomainLook::State::sparkline;
            look.sparkline = *line;
        }
        list.push_back(Kit::ListRow{zone.id, zone.name,
                                    subtitle(zone, cert, req24.value(zone.id, 0)), QString(),
                                    QVariant::fromValue(look)});
    }
    return list;
}

// ---- Painter --------------------------------------------------------------------------------

Painter::Painter()
    : m_dot(std::make_unique<Dot>(HL::faint))
    , m_paused(std::make_unique<Tag>(QStringLiteral("paused")))
    , m_sparkline(std::make_unique<Sparkline>())
    , m_chevron(std::make_unique<Chevron>()) {}

// Defined here because the header only forward-declares the widgets, and `unique_ptr` needs their
// full types to delete them.
Painter::~Painter() = default;

qreal Painter::leadingWidth(const Kit::ListRow&) const {
    return m_dot->sizeHint().width();
}

void Painter::paintLeading(QPainter& painter, const QRectF& box, const Kit::ListRow& row) const {
    m_dot->setColor(lookOf(row.data).dot);
    Kit::paintWidget(painter, *m_dot, box);
}

qreal Painter::trailingWidth(const Kit::ListRow& row) const {
    // With a chevron 8 wide and a tag 50 wide this gives 8 + 50 + 10 = 68.
    qreal width = m_chevron->sizeHint().width();
    switch (lookOf(row.data).state) {
    case DomainLook::State::paused:
        width += m_paused->sizeHint().width() + kGap;
        break;
    case DomainLook::State::sparkline:
        width += m_sparkline->sizeHint().width() + kGap;
        break;
    case DomainLook::State::none:
        break;
    }
    return width;
}

void Painter::paintTrailing(QPainter& painter, const QRectF& box, const Kit::ListRow& row) const {
    const DomainLook look = lookOf(row.data);
    const qreal chevron = m_chevron->sizeHint().width();
    // The reverse of `trailingWidth`: of a box 68 wide, 68 - 8 - 10 = 50 are left for the tag.
    // Without a state the width comes out negative, but then nothing is drawn in it.
    const QRectF state(box.left(), box.top(), box.width() - chevron - kGap, box.height());
    if (look.state == DomainLook::State::paused) {
        Kit::paintWidget(painter, *m_paused, state, Qt::AlignLeft | Qt::AlignVCenter);
    } else if (look.state == DomainLook::State::sparkline) {
        m_sparkline->setValues(look.sparkline);
        Kit::paintWidget(painter, *m_sparkline, state, Qt::AlignLeft | Qt::AlignVCenter);
    }
    Kit::paintWidget(painter, *m_chevron,
                     QRectF(box.right() - chevron, box.top(), chevron, box.height()));
}

} // namespace DomainRows
