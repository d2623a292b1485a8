#pragma once

// The plain values the store publishes and the screens read: where the popover is (Route), the
// analytics period (StatRange), the token's permission rows (Capability), the load state of one
// data set (Loadable) and the view models built from API replies. They live only in memory;
// nothing here is encoded or persisted. Every date is a QDateTime in UTC. Each value compares by
// all of its fields, so that the store announces a write only when something changed.

#include "access/Fmt.h"
#include "access/RestModels.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <variant>
#include <vector>

// The destinations of the popover. Two routes are equal when they are the same case with equal
// payloads; an absent record id differs from an empty one.
namespace route {

struct Domains { // the account's zone list; the initial route
    bool operator==(const Domains&) const = default;
};
struct R2 {
    bool operator==(const R2&) const = default;
};
struct Workers { // Workers, Pages and Tunnels
    bool operator==(const Workers&) const = default;
};
struct Settings {
    bool operator==(const Settings&) const = default;
};
struct Overview {
    QString zone;
    bool operator==(const Overview&) const = default;
};
struct DNS {
    QString zone;
    bool operator==(const DNS&) const = default;
};
struct Traffic {
    QString zone;
    bool operator==(const Traffic&) const = default;
};
struct Purge {
    QString zone;
    bool operator==(const Purge&) const = default;
};
struct DNSRecord { // the record editor; no record id means a new record
    QString zone;
    std::optional<QString> record;
    bool operator==(const DNSRecord&) const = default;
};
struct Bucket {
    QString name;
    bool operator==(const Bucket&) const = default;
};

} // namespace route

// A visitor made of lambdas, one per case: `std::visit(Overloaded{[](const route::DNS&) {…}, …},
// r)` does not compile while a case has no lambda.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

// Default-constructed, a Route is the domain list.
using Route =
    std::variant<route::Domains, route::R2, route::Workers, route::Settings, route::Overview,
                 route::DNS, route::Traffic, route::Purge, route::DNSRecord, route::Bucket>;

// The analytics period. The raw value is part of the store's statistics key.
enum class StatRange : int { h24 = 0, d7 = 1, d30 = 2 };

inline constexpr std::array<StatRange, 3> allStatRanges{StatRange::h24, StatRange::d7,
                                                        StatRange::d30};

constexpr int rawValue(StatRange range) {
    return static_cast<int>(range);
}

// The case with that raw value, or nothing for any other number.
std::optional<StatRange> statRangeFromRaw(qint64 raw);

inline size_t qHash(StatRange range, size_t seed = 0) noexcept {
    return qHash(rawValue(range), seed);
}

// What the token may do with one kind of resource.
enum class CapState {
    read,   // it may read the resource
    edit,   // it may also change it
    none,   // it lacks the right
    unknown // not probed yet
};

inline size_t qHash(CapState state, size_t seed = 0) noexcept {
    return qHash(static_cast<int>(state), seed);
}

// One row of the token's permission list, identified by its title.
struct Capability {
    QString title;
    CapState state = CapState::unknown;

    bool operator==(const Capability&) const = default;
};

// One data set of the store: the value last loaded, whether a load runs, the last failure.
template <class T> struct Loadable {
    std::optional<T> value;
    bool loading = false;
    std::optional<QString> error;

    // Defined when T has equality (the store then announces only real changes).
    bool operator==(const Loadable&) const = default;
};

// The five settings a zone's overview shows, each as the API's text, "" when unknown.
struct ZoneSettings {
    QString ssl;         // "ssl"
    QString tls13;       // "tls_1_3"
    QString http3;       // "http3"
    QString alwaysHTTPS; // "always_use_https"
    QString devMode;     // "development_mode"

    // Each field takes the value of the first setting with its id (exact match), "" when that
    // setting has no text value or there is none; later settings with the same id are ignored.
    static ZoneSettings fromSettings(const std::vector<ZoneSetting>& settings);

    QString sslLabel() const { return Fmt::sslLabel(ssl); }

    bool operator==(const ZoneSettings&) const = default;
};

// A zone's certificate summary.
struct CertInfo {
    bool pending = false; // no active pack, and one is pending validation or initializing
    std::optional<QDateTime> expires; // the earliest expiry among the active packs

    bool operator==(const CertInfo&) const = default;
};

// One chart point: the start of the hour or day it counts, and its requests.
struct SeriesPoint {
    QDateTime date;
    double requests = 0;

    bool operator==(const SeriesPoint&) const = default;
};

// The sums of one period.
struct Totals {
    double requests = 0;
    double cached = 0; // requests served from cache
    double bytes = 0;
    double threats = 0;
    double uniques = 0;   // unique visitors
    double errors5xx = 0; // requests answered with an edge status of 500 or more

    bool operator==(const Totals&) const = default;
};

// A zone's analytics for one StatRange.
struct ZoneStats {
    struct Country {
        QString name;
        double requests = 0;

        bool operator==(const Country&) const = default;
    };

    std::vector<SeriesPoint> points; // the current period
    Totals current;
    Totals previous;                // the period of the same length before it
    std::vector<Country> countries; // top countries by requests, at most three, largest first

    bool operator==(const ZoneStats&) const = default;
};

// One R2 bucket row, identified by its name.
struct R2Bucket {
    QString name;
    double bytes = 0; // payload plus metadata
    double objects = 0;
    std::optional<bool> isPublic; // absent when neither domain look-up answered

    bool operator==(const R2Bucket&) const = default;
};

// The account's R2 overview.
struct R2Data {
    std::vector<R2Bucket> buckets;
    double totalBytes = 0;
    double classA = 0;                 // class A operations since the start of the month (UTC)
    double classB = 0;                 // class B operations since the start of the month (UTC)
    double estimatedCost = 0;          // US dollars for the month
    std::optional<QString> usageError; // why sizes and operations are missing
    bool partial = false; // the bucket list stopped at its page limit: more buckets may exist

    bool operator==(const R2Data&) const = default;
};

// One Worker script row, identified by its name.
struct WorkerRow {
    QString name;
    double requests = 0; // invocations over the last 24 hours
    double errors = 0;
    std::optional<double> p50ms; // median CPU time; absent without analytics

    bool operator==(const WorkerRow&) const = default;
};

// One Pages project row, identified by its name; it describes the latest deployment.
struct PageRow {
    QString name;
    QString branch;
    bool production = false;
    bool building = false; // its stage is still active or idle
    bool failed = false;
    std::optional<QDateTime> deployed;

    bool operator==(const PageRow&) const = default;
};

// One tunnel row, identified by its id.
struct TunnelRow {
    QString id;
    QString name;
    QString status; // the tunnel's health as the API names it
    qint64 connectors = 0;
    std::optional<QString> version;

    bool operator==(const TunnelRow&) const = default;
};

// The account's Workers, Pages and Tunnels overview.
struct WorkersData {
    std::vector<WorkerRow> workers;
    std::vector<PageRow> pages;
    std::vector<TunnelRow> tunnels;
    std::optional<QString> analyticsError; // a failed analytics query while the lists loaded

    bool operator==(const WorkersData&) const = default;
};
