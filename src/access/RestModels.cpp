/*
 * Decodes REST reply objects into typed values and hashes the ones that are compared as a whole.
 * Nested objects and lists are read by asking for their type, so an error deep inside travels up
 * and fails the outermost value. The initialisers are positional: their order has to follow the
 * field order in the header. The hash functions at the end combine plain fields directly and pass
 * optional ones through hashValue first.
 */
#include "access/RestModels.h"

#include <QHashFunctions>

// Every decode reads its members in declaration order inside one braced initialiser, which C++
// evaluates left to right, so the first bad member stops the decoding.

Account Account::decode(const json::Object& o) {
    return {o.req<QString>("id"), o.req<QString>("name")};
}

Zone::Plan Zone::Plan::decode(const json::Object& o) {
    return {o.opt<QString>("name")};
}

Zone Zone::decode(const json::Object& o) {
    return {o.req<QString>("id"),     o.req<QString>("name"),
            o.req<QString>("status"), o.opt<bool>("paused"),
            o.opt<Plan>("plan"),      o.opt<std::vector<QString>>("name_servers"),
            o.opt<Account>("account")};
}

// Swapping "proxied" and "proxiable", or two of the texts, would still compile and silently fill
// the wrong fields.
DNSRecord DNSRecord::decode(const json::Object& o) {
    return {o.req<QString>("id"),      o.req<QString>("type"),   o.req<QString>("name"),
            o.req<QString>("content"), o.opt<bool>("proxied"),   o.opt<bool>("proxiable"),
            o.req<qint64>("ttl"),      o.opt<qint64>("priority")};
}

// A setting whose value is a number or an object still decodes with its id, so one such entry does
// not fail the whole settings list.
ZoneSetting ZoneSetting::decode(const json::Object& o) {
    return {o.req<QString>("id"), o.lenient<QString>("value")};
}

CertPack::Cert CertPack::Cert::decode(const json::Object& o) {
    return {o.opt<QString>("expires_on")};
}

CertPack CertPack::decode(const json::Object& o) {
    return {o.opt<QString>("status"), o.opt<std::vector<Cert>>("certificates")};
}

R2BucketList::B R2BucketList::B::decode(const json::Object& o) {
    return {o.req<QString>("name")};
}

// The list is required, so a reply without it fails instead of passing for an account with no
// buckets.
R2BucketList R2BucketList::decode(const json::Object& o) {
    return {o.req<std::vector<B>>("buckets")};
}

R2Managed R2Managed::decode(const json::Object& o) {
    return {o.opt<bool>("enabled")};
}

R2Custom::D R2Custom::D::decode(const json::Object& o) {
    return {o.opt<QString>("domain")};
}

R2Custom R2Custom::decode(const json::Object& o) {
    return {o.opt<std::vector<D>>("domains")};
}

PagesProject::Stage PagesProject::Stage::decode(const json::Object& o) {
    return {o.opt<QString>("name"), o.opt<QString>("status")};
}

PagesProject::Meta PagesProject::Meta::decode(const json::Object& o) {
    return {o.opt<QString>("branch")};
}

PagesProject::Trigger PagesProject::Trigger::decode(const json::Object& o) {
    return {o.opt<Meta>("metadata")};
}

PagesProject::Dep PagesProject::Dep::decode(const json::Object& o) {
    return {o.opt<QString>("environment"), o.opt<QString>("created_on"),
            o.opt<Stage>("latest_stage"), o.opt<Trigger>("deployment_trigger")};
}

// A project without a deployment still decodes, as each level down to the branch name is optional;
// a member of the wrong kind at any level fails the project.
PagesProject PagesProject::decode(const json::Object& o) {
    return {o.req<QString>("name"), o.opt<QString>("production_branch"),
            o.opt<Dep>("latest_deployment")};
}

Tunnel::Conn Tunnel::Conn::decode(const json::Object& o) {
    return {o.opt<QString>("client_id"), o.opt<QString>("client_version")};
}

Tunnel Tunnel::decode(const json::Object& o) {
    return {o.req<QString>("id"), o.req<QString>("name"), o.opt<QString>("status"),
            o.opt<std::vector<Conn>>("connections")};
}

WorkerScript WorkerScript::decode(const json::Object& o) {
    return {o.req<QString>("id")};
}

PurgeResult PurgeResult::decode(const json::Object& o) {
    return {o.opt<QString>("id")};
}

// A reply without an id fails here, which R2Credentials treats like a failed request: it tries the
// account path next, or gives up if that was the one.
Verify Verify::decode(const json::Object& o) {
    return {o.req<QString>("id")};
}

namespace {

template <class T> size_t hashValue(const T& v, size_t seed) {
    return qHash(v, seed);
}

// Order counts, as it does when vectors are compared. This overload has to stay above the optional
// one, which calls it for lists such as name_servers.
template <class T> size_t hashValue(const std::vector<T>& v, size_t seed) {
    return qHashRange(v.begin(), v.end(), seed);
}

// Absent and present hash apart, so an absent list and an empty one do not collide by design.
template <class T> size_t hashValue(const std::optional<T>& v, size_t seed) {
    // The leading flag separates the cases: an absent paused hashes (false), a present false
    // hashes (true, hash of false).
    return v ? qHashMulti(seed, true, hashValue(*v, seed)) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const Account& a, size_t seed) noexcept {
    return qHashMulti(seed, a.id, a.name);
}

// A plan without a name is still a present plan, so Zone's hash keeps it apart from no plan at
// all.
size_t qHash(const Zone::Plan& p, size_t seed) noexcept {
    return hashValue(p.name, seed);
}

size_t qHash(const Zone& z, size_t seed) noexcept {
    return qHashMulti(seed, z.id, z.name, z.status, hashValue(z.paused, seed),
                      hashValue(z.plan, seed), hashValue(z.name_servers, seed),
                      hashValue(z.account, seed));
}

// Hash only fields that operator== compares: equal records must hash equal, or a hashed container
// would miss them.
size_t qHash(const DNSRecord& r, size_t seed) noexcept {
    return qHashMulti(seed, r.id, r.type, r.name, r.content, hashValue(r.proxied, seed),
                      hashValue(r.proxiable, seed), r.ttl, hashValue(r.priority, seed));
}
