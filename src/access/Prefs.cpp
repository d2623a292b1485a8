/*
 * Turns the settings and the list of token profiles into one JSON value and back, and keeps it
 * under a single key of Defaults. Loading runs from stored bytes through decodeBytes to
 * Prefs::decode, which starts from the defaults and overlays each key it finds. Saving runs the
 * other way, from toJson through encode to setData, followed by a sync. Key names are spelled out
 * separately in decode and toJson, so a change to one needs the same change in the other.
 */
#include "access/Prefs.h"

#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString prefsKey = QStringLiteral("prefs");
const QString unreadableKey = QStringLiteral("prefs.unreadable");

// Leaves the field as it was when opt yields nothing, which is how the default member values of
// Prefs survive a missing key.
template <class T> void take(const json::Object& o, const QString& key, T& field) {
    if (std::optional<T> value = o.opt<T>(key))
        field = std::move(*value);
}

// Partial ordering picks this overload for optional fields, so T is QString rather than
// optional<QString> and opt is asked for the plain text.
template <class T> void take(const json::Object& o, const QString& key, std::optional<T>& field) {
    if (std::optional<T> value = o.opt<T>(key))
        field = std::move(value);
}

} // namespace

TokenProfile TokenProfile::decode(const json::Object& o) {
    return {o.req<QString>(QStringLiteral("id")), o.req<QString>(QStringLiteral("name")),
            o.req<QString>(QStringLiteral("tail")), o.opt<QString>(QStringLiteral("accountID"))};
}

QJsonObject TokenProfile::toJson() const {
    QJsonObject o{
        {QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("tail"), tail}};
    // An empty but present account is still written, so it stays distinct from an absent one after
    // a reload.
    if (accountID)
        o.insert(QStringLiteral("accountID"), *accountID);
    return o;
}

size_t qHash(const TokenProfile& profile, size_t seed) noexcept {
    // An absent accountID and an empty one hash apart, as they compare apart.
    return qHashMulti(seed, profile.id, profile.name, profile.tail, profile.accountID.has_value(),
                      profile.accountID.value_or(QString()));
}

Prefs Prefs::decode(const json::Object& o) {
    Prefs p;
    take(o, QStringLiteral("refreshMinutes"), p.refreshMinutes);
    // Clamped after reading, so a stored 0 becomes 1 and a stored 60 becomes 15, while a missing
    // key keeps 2.
    p.refreshMinutes = std::clamp(p.refreshMinutes, kFewestRefreshMinutes, kMostRefreshMinutes);
    take(o, QStringLiteral("openAtLogin"), p.openAtLogin);
    take(o, QStringLiteral("sslAlerts"), p.sslAlerts);
    take(o, QStringLiteral("spikeAlerts"), p.spikeAlerts);
    take(o, QStringLiteral("warnUnproxied"), p.warnUnproxied);
    take(o, QStringLiteral("purgeConfirm"), p.purgeConfirm);
    take(o, QStringLiteral("purgeNotify"), p.purgeNotify);
    take(o, QStringLiteral("accountID"), p.accountID);
    take(o, QStringLiteral("profiles"), p.profiles);
    take(o, QStringLiteral("activeProfileID"), p.activeProfileID);
    return p;
}

QJsonObject Prefs::toJson() const {
    QJsonArray list;
    for (const TokenProfile& profile : profiles)
        list.append(profile.toJson());
    QJsonObject o{{QStringLiteral("refreshMinutes"), QJsonValue(refreshMinutes)},
                  {QStringLiteral("openAtLogin"), openAtLogin},
                  {QStringLiteral("sslAlerts"), sslAlerts},
                  {QStringLiteral("spikeAlerts"), spikeAlerts},
                  {QStringLiteral("warnUnproxied"), warnUnproxied},
                  {QStringLiteral("purgeConfirm"), purgeConfirm},
                  {QStringLiteral("purgeNotify"), purgeNotify},
                  {QStringLiteral("profiles"), list}};
    if (accountID)
        o.insert(QStringLiteral("accountID"), *accountID);
    if (activeProfileID)
        o.insert(QStringLiteral("activeProfileID"), *activeProfileID);
    return o;
}

QByteArray Prefs::encode() const {
    // Nothing here can fail to encode: whole numbers are written exactly over the full 64-bit
    // range, and texts (even a lone surrogate) are escaped and read back unchanged.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

Prefs Prefs::load(Defaults& defaults) {
    const std::optional<QVariant> stored = defaults.value(prefsKey);
    if (!stored)
        return {};
    // A stored value that is not bytes skips this block and ends up in the same rescue path as
    // bytes that do not decode.
    if (const std::optional<QByteArray> bytes = defaults.data(prefsKey)) {
        if (std::optional<Prefs> prefs = json::decodeBytes<Prefs>(*bytes))
            return *prefs;
    }
    // The defaults are used and the next save replaces "prefs": keep what was there first.
    defaults.setValue(unreadableKey, *stored);
    // Synced at once, so the rescued copy does not wait for a later save.
    defaults.sync();
    return {};
}

Prefs Prefs::load() {
    Defaults defaults;
    return load(defaults);
}

void Prefs::save(Defaults& defaults) const {
    defaults.setData(prefsKey, encode());
    defaults.sync();
}

void Prefs::save() const {
    Defaults defaults;
    save(defaults);
}
