/*
 * Chooses a screen from the store in two steps: the token checks come first, then a visit over the
 * route picks the screen kind. Routes that carry a zone id go through zoned(), which either
 * attaches the zone or falls back to the domain list with a reset. recordEditor() starts from that
 * result and adjusts its key, record and reset.
 */
#include "screens/Resolve.h"

#include "core/AppStore.h"
#include "screens/ScreenTable.h"

namespace {

// A zone screen for the zone, or the domain list when the zone is not in the store.
Resolution zoned(const AppStore& store, ScreenKind kind, const QString& zoneID) {
    std::optional<Zone> zone = store.zone(zoneID);
    // The fallback key has an empty subject, so routes to different missing zones share one domain
    // list screen instead of rebuilding it.
    if (!zone)
        return {{ScreenKind::domains, {}, {}}, std::nullopt, std::nullopt, Route(route::Domains{})};
    return {{kind, zoneID, {}}, std::move(zone), std::nullopt, std::nullopt};
}

// The editor for a new record; for a record id, the editor of the first record with that id in
// the zone's loaded list, or the zone's DNS list while the list or the record is not there.
Resolution recordEditor(const AppStore& store, const route::DNSRecord& target) {
    Resolution zone = zoned(store, ScreenKind::recordEditor, target.zone);
    // Here zoned() has already filled in the domain list and its reset, so its answer goes back
    // unchanged.
    if (!zone.zone)
        return zone;
    if (!target.record) {
        zone.key.record = std::nullopt;
        return zone;
    }
    const auto entry = store.dns().constFind(target.zone);
    // An entry may exist without a value, so both are checked before the records are read.
    if (entry != store.dns().constEnd() && entry->value) {
        for (const DNSRecord& record : entry->value->records) {
            if (record.id == *target.record) {
                // The key takes only the id; an edit to the record's other fields leaves the key
                // equal and the editor in place.
                zone.key.record = record.id;
                zone.record = record;
                return zone;
            }
        }
    }
    // The zone found above stays in the result; only the key and the reset change.
    zone.key = {ScreenKind::dns, target.zone, {}};
    zone.reset = Route(route::DNS{target.zone});
    return zone;
}

} // namespace

Resolution resolve(const AppStore& store) {
    if (!store.hasToken()) {
        if (!store.tokenKnown())
            return {{ScreenKind::start, {}, {}}, {}, {}, {}};
        // A default key has the onboarding kind. No reset is asked for, so the route is still
        // there once a token is applied.
        return {};
    }
    return std::visit(
        Overloaded{
            [](const route::Domains&) {
                return Resolution{{ScreenKind::domains, {}, {}}, {}, {}, {}};
            },
            [](const route::R2&) {
                return Resolution{{ScreenKind::r2, {}, {}}, {}, {}, {}};
            },
            [](const route::Workers&) {
                return Resolution{{ScreenKind::workers, {}, {}}, {}, {}, {}};
            },
            [](const route::Settings&) {
                return Resolution{{ScreenKind::settings, {}, {}}, {}, {}, {}};
            },
            [](const route::Bucket& r) {
                // The bucket's name is not looked up in the store, so this route never asks for a
                // reset.
                return Resolution{{ScreenKind::bucket, r.name, {}}, {}, {}, {}};
            },
            [&store](const route::Overview& r) {
                return zoned(store, ScreenKind::overview, r.zone);
            },
            [&store](const route::DNS& r) { return zoned(store, ScreenKind::dns, r.zone); },
            [&store](const route::Traffic& r) { return zoned(store, ScreenKind::traffic, r.zone); },
            [&store](const route::Purge& r) { return zoned(store, ScreenKind::purge, r.zone); },
            [&store](const route::DNSRecord& r) { return recordEditor(store, r); },
        },
        store.route());
}

QString describe(const ScreenKey& key) {
    QString text = QString::fromLatin1(screenRow(key.kind).name);
    QStringList parts;
    if (!key.subject.isEmpty())
        parts.append(key.subject);
    // Only the editor prints a record part; a screen with neither subject nor record prints its
    // bare name, without parentheses.
    if (key.kind == ScreenKind::recordEditor)
        parts.append(key.record.value_or(QStringLiteral("new")));
    if (!parts.isEmpty())
        text += QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}
