#pragma once

#include "access/Json.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

class Defaults;

// One saved API token as the application sees it. The token itself lives only in the secret
// store, under the account "cloudflare-api-token." followed by `id`.
struct TokenProfile {
    QString id;   // a UUID in its 36-character text form, never changed
    QString name; // the user's name for the token; may be empty
    QString tail; // the token's last four characters (the whole token when shorter)
    std::optional<QString> accountID; // the Cloudflare account chosen for this token

    bool operator==(const TokenProfile&) const = default;

    // "id", "name" and "tail" are required texts; "accountID" is read when present and not null.
    static TokenProfile decode(const json::Object& o);
    // "accountID" is left out when absent.
    QJsonObject toJson() const;
};

size_t qHash(const TokenProfile& profile, size_t seed = 0) noexcept;

// The application's persistent configuration apart from the tokens, kept as UTF-8 JSON bytes
// under the key "prefs" of the user's preferences.
struct Prefs {
    // The refresh interval the settings offer; a stored value outside it is read as its nearer end.
    static constexpr qint64 kFewestRefreshMinutes = 1;
    static constexpr qint64 kMostRefreshMinutes = 15;

    qint64 refreshMinutes = 2;
    bool openAtLogin = false;
    bool sslAlerts = true;
    bool spikeAlerts = false;
    bool warnUnproxied = true;
    bool purgeConfirm = true;
    bool purgeNotify = true;
    std::optional<QString> accountID; // the account chosen before token profiles existed
    std::vector<TokenProfile> profiles;
    std::optional<QString> activeProfileID;

    bool operator==(const Prefs&) const = default;

    // Lenient per key, all or nothing: a missing or null key keeps its default; a key of the
    // wrong kind (or a malformed profile) fails the whole value. The refresh interval is clamped
    // to the range the settings offer.
    static Prefs decode(const json::Object& o);
    // Every key written, except the optional texts when absent.
    QJsonObject toJson() const;
    // Compact JSON text of toJson().
    QByteArray encode() const;

    // Reads the stored value; all defaults when there is none or it cannot be read, never a
    // partly read value. Stored bytes that cannot be read are kept under "prefs.unreadable"
    // before anything can overwrite them, so the profiles in them can be recovered.
    static Prefs load(Defaults& defaults);
    static Prefs load();
    // Stores this value under "prefs", replacing what was there. Reports nothing.
    void save(Defaults& defaults) const;
    void save() const;
};
