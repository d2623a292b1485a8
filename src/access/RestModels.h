#pragma once

// The values that the `result` member of Cloudflare's REST replies decodes into. Field names are
// the API's JSON keys, character for character (snake case kept), and each type holds only the
// members the application reads; every other member is ignored. Decoding is strict (see
// access/Json.h): a required member that is missing or null, or any member of the wrong kind,
// fails the whole reply. The one lenient member is ZoneSetting::value.
//
// These types are only decoded, never encoded. Account, Zone and DNSRecord are identified by
// their `id` and compare and hash over all their fields.

#include "access/Fmt.h"
#include "access/Json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// An account the token can see.
struct Account {
    QString id;
    QString name;

    static Account decode(const json::Object& o);
    bool operator==(const Account&) const = default;
};

// One zone (domain) of an account.
struct Zone {
    struct Plan {
        std::optional<QString> name;

        static Plan decode(const json::Object& o);
        bool operator==(const Plan&) const = default;
    };

    QString id;
    QString name;
    QString status; // the API's status word as sent, e.g. "active"
    std::optional<bool> paused;
    std::optional<Plan> plan;
    std::optional<std::vector<QString>> name_servers;
    std::optional<Account> account; // when present, both its id and name are required

    static Zone decode(const json::Object& o);
    bool operator==(const Zone&) const = default;
};

// One DNS record of a zone. Any record type decodes, not only the editable ones.
struct DNSRecord {
    QString id;
    QString type;
    QString name;
    QString content;
    std::optional<bool> proxied;
    std::optional<bool> proxiable;
    qint64 ttl = 0; // seconds; 1 stands for automatic
    std::optional<qint64> priority;

    // The record types that may be proxied; membership is exact and case-sensitive.
    static inline const QSet<QString> proxiableTypes{QStringLiteral("A"), QStringLiteral("AAAA"),
                                                     QStringLiteral("CNAME")};
    // The record types the zone screens create and edit, in the order they are offered.
    static inline const QStringList editableTypes{QStringLiteral("A"),     QStringLiteral("AAAA"),
                                                  QStringLiteral("CNAME"), QStringLiteral("TXT"),
                                                  QStringLiteral("MX"),    QStringLiteral("NS")};

    static DNSRecord decode(const json::Object& o);
    bool operator==(const DNSRecord&) const = default;

    QString ttlLabel() const { return Fmt::ttlLabel(ttl); }
};

// One entry of a zone's settings list. `value` is kept only when the API sends it as a string;
// numbers, bools, objects, null or no member at all leave it absent without failing the entry.
struct ZoneSetting {
    QString id;
    std::optional<QString> value;

    static ZoneSetting decode(const json::Object& o);
};

// One certificate pack of a zone. Time stamps stay text; the certificate loader parses them.
struct CertPack {
    struct Cert {
        std::optional<QString> expires_on;

        static Cert decode(const json::Object& o);
    };

    std::optional<QString> status;
    std::optional<std::vector<Cert>> certificates;

    static CertPack decode(const json::Object& o);
};

// The account's R2 buckets (the reply's result is an object, not a list).
struct R2BucketList {
    struct B {
        QString name;

        static B decode(const json::Object& o);
    };

    std::vector<B> buckets;

    static R2BucketList decode(const json::Object& o);
};

// The managed public domain setting of one bucket.
struct R2Managed {
    std::optional<bool> enabled;

    static R2Managed decode(const json::Object& o);
};

// The custom domains of one bucket.
struct R2Custom {
    struct D {
        std::optional<QString> domain;

        static D decode(const json::Object& o);
    };

    std::optional<std::vector<D>> domains;

    static R2Custom decode(const json::Object& o);
};

// One Pages project of the account, with the parts of its latest deployment that its row shows.
struct PagesProject {
    struct Stage {
        std::optional<QString> name;
        std::optional<QString> status;

        static Stage decode(const json::Object& o);
    };

    struct Meta {
        std::optional<QString> branch;

        static Meta decode(const json::Object& o);
    };

    struct Trigger {
        std::optional<Meta> metadata;

        static Trigger decode(const json::Object& o);
    };

    struct Dep {
        std::optional<QString> environment;
        std::optional<QString> created_on;
        std::optional<Stage> latest_stage;
        std::optional<Trigger> deployment_trigger;

        static Dep decode(const json::Object& o);
    };

    QString name;
    std::optional<QString> production_branch;
    std::optional<Dep> latest_deployment;

    static PagesProject decode(const json::Object& o);
};

// One Cloudflare Tunnel of the account.
struct Tunnel {
    struct Conn {
        std::optional<QString> client_id;
        std::optional<QString> client_version;

        static Conn decode(const json::Object& o);
    };

    QString id;
    QString name;
    std::optional<QString> status;
    std::optional<std::vector<Conn>> connections;

    static Tunnel decode(const json::Object& o);
};

// One Worker script of the account; `id` is the script's name.
struct WorkerScript {
    QString id;

    static WorkerScript decode(const json::Object& o);
};

// The result of a cache purge. Only its decoding matters; nothing reads the id.
struct PurgeResult {
    std::optional<QString> id;

    static PurgeResult decode(const json::Object& o);
};

// The token-verify result: the token's own id, which serves as the R2 access key id.
struct Verify {
    QString id;

    static Verify decode(const json::Object& o);
};

// Hashes over all fields in declaration order; an absent optional hashes apart from any value.
size_t qHash(const Account& a, size_t seed = 0) noexcept;
size_t qHash(const Zone::Plan& p, size_t seed = 0) noexcept;
size_t qHash(const Zone& z, size_t seed = 0) noexcept;
size_t qHash(const DNSRecord& r, size_t seed = 0) noexcept;
