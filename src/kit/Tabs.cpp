/*
 * Derives the colour and word for a zone's state, looks up its certificate summary and builds the
 * two tab strips. Each strip owns one Seg, whose callback turns the picked index into a Route and
 * hands it to the store's setRoute. The callbacks hold the store through a QPointer, so a pick
 * made after the store is destroyed does nothing. The cases in the route functions must stay in
 * the order of the labels given to Seg.
 */
#include "kit/Tabs.h"

#include "core/AppStore.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"

#include <QBoxLayout>

// ---- ZoneStatus -----------------------------------------------------------------------------

namespace ZoneStatus {

QColor color(const Zone& zone, const std::optional<CertInfo>& cert) {
    if (zone.paused.value_or(false))
        return HL::faint;
    // A missing certificate summary counts as emerald here; amber needs one that is present and
    // pending.
    if (zone.status == QLatin1String("active"))
        return cert && cert->pending ? HL::amber : HL::emerald;
    return HL::amber;
}

QString word(const Zone& zone) {
    if (zone.paused.value_or(false))
        return QStringLiteral("Paused");
    if (zone.status.isEmpty())
        return {};
    // The first character as the reader sees it: a surrogate pair is upper-cased whole.
    const qsizetype first = zone.status.front().isHighSurrogate() && zone.status.size() > 1 ? 2 : 1;
    return zone.status.left(first).toUpper() + zone.status.mid(first);
}

} // namespace ZoneStatus

std::optional<CertInfo> certOf(const AppStore& store, const QString& zoneID) {
    const auto found = store.certs().constFind(zoneID);
    if (found == store.certs().constEnd())
        return std::nullopt;
    return *found;
}

// ---- Tab strips -----------------------------------------------------------------------------

namespace {

// The strip's control, 14 points from the sides and 10 above the body.
Seg* placeStrip(QWidget* strip, Seg* seg) {
    auto* box = new QVBoxLayout(strip);
    box->setContentsMargins(14, 0, 14, 10);
    box->setSpacing(0);
    // The layout is already installed on the strip, so adding the control also makes the strip its
    // parent and owner.
    box->addWidget(seg);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return seg;
}

} // namespace

AccountTabs::AccountTabs(AppStore* store, int current, QWidget* parent)
    : QWidget(parent) {
    const QPointer<AppStore> target(store);
    m_seg = placeStrip(
        this, new Seg({QStringLiteral("Domains"), QStringLiteral("R2"), QStringLiteral("Workers")},
                      current, false, [target](int index) {
                          if (target)
                              target->setRoute(route(index));
                      }));
}

Route AccountTabs::route(int index) {
    switch (index) {
    case 1:
        return route::R2{};
    case 2:
        return route::Workers{};
    // Index 0 and values outside the strip both land here.
    default:
        return route::Domains{};
    }
}

DomainTabs::DomainTabs(AppStore* store, Zone zone, int current, QWidget* parent)
    : QWidget(parent)
    , m_zone(std::move(zone)) {
    const QPointer<AppStore> target(store);
    // The callback reads m_zone when a tab is picked, so after setZone the same strip leads to the
    // new zone's screens.
    m_seg = placeStrip(this, new Seg({QStringLiteral("Overview"), QStringLiteral("DNS"),
                                      QStringLiteral("Traffic")},
                                     current, false, [this, target](int index) {
                                         if (target)
                                             target->setRoute(route(m_zone.id, index));
                                     }));
}

Route DomainTabs::route(const QString& zoneID, int index) {
    switch (index) {
    case 1:
        return route::DNS{zoneID};
    case 2:
        return route::Traffic{zoneID};
    default:
        return route::Overview{zoneID};
    }
}
