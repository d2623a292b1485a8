/*
 * Turns the parsed JSON of an analytics reply into nested values, from a root's required viewer
 * down to single measures. Each decode() names its keys and leaves kind checks and recursion to
 * json::Object, which calls the decode() of the nested type. The initializers are positional, so
 * their order must match the fields in the header: two swapped doubles would still compile and
 * silently exchange their figures.
 */
#include "access/GqlModels.h"

// Members are read in declaration order; the first bad one fails the whole reply.

GQLGroup::Dim GQLGroup::Dim::decode(const json::Object& o) {
    return {o.opt<QString>("datetime"), o.opt<QString>("date")};
}

// Both members are required, so one incomplete entry throws through each enclosing level, and the
// path grows on the way: ".viewer.zones[0].hourly[2].sum.responseStatusMap[1].requests: missing".
// A status of 200 decodes, 200.5 does not.
GQLGroup::Status GQLGroup::Status::decode(const json::Object& o) {
    return {o.req<qint64>("edgeResponseStatus"), o.req<double>("requests")};
}

GQLGroup::Country GQLGroup::Country::decode(const json::Object& o) {
    return {o.req<QString>("clientCountryName"), o.req<double>("requests")};
}

// A missing or null measure stays absent instead of becoming 0, so callers can tell "not reported"
// from a true zero.
GQLGroup::Sum GQLGroup::Sum::decode(const json::Object& o) {
    return {o.opt<double>("requests"),
            o.opt<double>("cachedRequests"),
            o.opt<double>("bytes"),
            o.opt<double>("cachedBytes"),
            o.opt<double>("threats"),
            o.opt<std::vector<Status>>("responseStatusMap"),
            o.opt<std::vector<Country>>("countryMap")};
}

GQLGroup::Uniq GQLGroup::Uniq::decode(const json::Object& o) {
    return {o.opt<double>("uniques")};
}

GQLGroup GQLGroup::decode(const json::Object& o) {
    return {o.opt<Dim>("dimensions"), o.opt<Sum>("sum"), o.opt<Uniq>("uniq")};
}

// An absent or null list gives nullopt, while [] gives an engaged but empty vector; test for both
// before taking a first group.
GQLZones::Z GQLZones::Z::decode(const json::Object& o) {
    return {o.opt<QString>("zoneTag"), o.opt<std::vector<GQLGroup>>("hourly"),
            o.opt<std::vector<GQLGroup>>("daily")};
}

GQLZones::V GQLZones::V::decode(const json::Object& o) {
    return {o.req<std::vector<Z>>("zones")};
}

GQLZones GQLZones::decode(const json::Object& o) {
    return {o.req<V>("viewer")};
}

GQLR2::S::M GQLR2::S::M::decode(const json::Object& o) {
    return {o.opt<double>("objectCount"), o.opt<double>("payloadSize"),
            o.opt<double>("metadataSize")};
}

GQLR2::S::D GQLR2::S::D::decode(const json::Object& o) {
    return {o.opt<QString>("bucketName")};
}

GQLR2::S GQLR2::S::decode(const json::Object& o) {
    return {o.opt<M>("max"), o.opt<D>("dimensions")};
}

GQLR2::O::Sm GQLR2::O::Sm::decode(const json::Object& o) {
    return {o.opt<double>("requests")};
}

GQLR2::O::D GQLR2::O::D::decode(const json::Object& o) {
    return {o.opt<QString>("actionType")};
}

GQLR2::O GQLR2::O::decode(const json::Object& o) {
    return {o.opt<Sm>("sum"), o.opt<D>("dimensions")};
}

GQLR2::A GQLR2::A::decode(const json::Object& o) {
    return {o.opt<std::vector<S>>("storage"), o.opt<std::vector<O>>("ops")};
}

// The account list must be present, yet it may be empty: [] decodes, so indexing the first account
// needs a check.
GQLR2::V GQLR2::V::decode(const json::Object& o) {
    return {o.req<std::vector<A>>("accounts")};
}

GQLR2 GQLR2::decode(const json::Object& o) {
    return {o.req<V>("viewer")};
}

GQLWorkers::W::Sm GQLWorkers::W::Sm::decode(const json::Object& o) {
    return {o.opt<double>("requests"), o.opt<double>("errors")};
}

GQLWorkers::W::Q GQLWorkers::W::Q::decode(const json::Object& o) {
    return {o.opt<double>("cpuTimeP50")};
}

GQLWorkers::W::D GQLWorkers::W::D::decode(const json::Object& o) {
    return {o.opt<QString>("scriptName")};
}

GQLWorkers::W GQLWorkers::W::decode(const json::Object& o) {
    return {o.opt<Sm>("sum"), o.opt<Q>("quantiles"), o.opt<D>("dimensions")};
}

GQLWorkers::A GQLWorkers::A::decode(const json::Object& o) {
    return {o.opt<std::vector<W>>("workers")};
}

GQLWorkers::V GQLWorkers::V::decode(const json::Object& o) {
    return {o.req<std::vector<A>>("accounts")};
}

// A null or missing viewer throws here rather than yielding an empty result.
GQLWorkers GQLWorkers::decode(const json::Object& o) {
    return {o.req<V>("viewer")};
}
