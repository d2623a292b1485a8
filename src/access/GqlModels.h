#pragma once

// The values that the `data` member of a GraphQL analytics reply decodes into, one root per
// family of queries: GQLZones (zone traffic), GQLR2 (R2 storage and operations) and GQLWorkers
// (Workers invocations). Each nested type mirrors one level of the queries' selection sets; the
// JSON keys are the field names and the aliases the query texts choose ("hourly", "daily",
// "storage", "ops", "workers"), so the query texts and these types change together.
//
// Decoding is strict with no lenient member (see access/Json.h). Every count and measure is a
// double, even counts of requests or bytes; the one whole number is an HTTP status. Summing and
// picking rows is the loaders' work (R2 sizes and counts by the rule of access/Sizes.h). The
// types have no identity, equality or hashing.

#include "access/Json.h"

#include <QString>

#include <optional>
#include <vector>

// One group of zone traffic: an hour or a day.
struct GQLGroup {
    struct Dim {
        std::optional<QString> datetime; // the hour of an hourly group, ISO 8601
        std::optional<QString> date;     // the day of a daily group, "yyyy-MM-dd"

        static Dim decode(const json::Object& o);
    };

    struct Status {
        qint64 edgeResponseStatus = 0;
        double requests = 0;

        static Status decode(const json::Object& o);
    };

    struct Country {
        QString clientCountryName; // the region code as the API sends it
        double requests = 0;

        static Country decode(const json::Object& o);
    };

    struct Sum {
        std::optional<double> requests;
        std::optional<double> cachedRequests;
        std::optional<double> bytes;
        std::optional<double> cachedBytes;
        std::optional<double> threats;
        std::optional<std::vector<Status>> responseStatusMap;
        std::optional<std::vector<Country>> countryMap;

        static Sum decode(const json::Object& o);
    };

    struct Uniq {
        std::optional<double> uniques;

        static Uniq decode(const json::Object& o);
    };

    std::optional<Dim> dimensions;
    std::optional<Sum> sum;
    std::optional<Uniq> uniq;

    static GQLGroup decode(const json::Object& o);
};

// Zone traffic: the sparkline query and the hourly and daily statistics queries.
struct GQLZones {
    struct Z {
        std::optional<QString> zoneTag;
        std::optional<std::vector<GQLGroup>> hourly;
        std::optional<std::vector<GQLGroup>> daily;

        static Z decode(const json::Object& o);
    };

    struct V {
        std::vector<Z> zones;

        static V decode(const json::Object& o);
    };

    V viewer;

    static GQLZones decode(const json::Object& o);
};

// R2 storage and operations of one account.
struct GQLR2 {
    // A storage row: the maxima of one bucket.
    struct S {
        struct M {
            std::optional<double> objectCount;
            std::optional<double> payloadSize;
            std::optional<double> metadataSize;

            static M decode(const json::Object& o);
        };

        struct D {
            std::optional<QString> bucketName;

            static D decode(const json::Object& o);
        };

        std::optional<M> max;
        std::optional<D> dimensions;

        static S decode(const json::Object& o);
    };

    // An operations row: the count of one S3 operation.
    struct O {
        struct Sm {
            std::optional<double> requests;

            static Sm decode(const json::Object& o);
        };

        struct D {
            std::optional<QString> actionType;

            static D decode(const json::Object& o);
        };

        std::optional<Sm> sum;
        std::optional<D> dimensions;

        static O decode(const json::Object& o);
    };

    struct A {
        std::optional<std::vector<S>> storage;
        std::optional<std::vector<O>> ops;

        static A decode(const json::Object& o);
    };

    struct V {
        std::vector<A> accounts;

        static V decode(const json::Object& o);
    };

    V viewer;

    static GQLR2 decode(const json::Object& o);
};

// Workers invocations of one account.
struct GQLWorkers {
    struct W {
        struct Sm {
            std::optional<double> requests;
            std::optional<double> errors;

            static Sm decode(const json::Object& o);
        };

        struct Q {
            std::optional<double> cpuTimeP50; // microseconds

            static Q decode(const json::Object& o);
        };

        struct D {
            std::optional<QString> scriptName; // matched against WorkerScript::id

            static D decode(const json::Object& o);
        };

        std::optional<Sm> sum;
        std::optional<Q> quantiles;
        std::optional<D> dimensions;

        static W decode(const json::Object& o);
    };

    struct A {
        std::optional<std::vector<W>> workers;

        static A decode(const json::Object& o);
    };

    struct V {
        std::vector<A> accounts;

        static V decode(const json::Object& o);
    };

    V viewer;

    static GQLWorkers decode(const json::Object& o);
};
