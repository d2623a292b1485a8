/*
 * Signs a harness's store in against a local fake server, so that a screen's flow runs on scripted
 * replies. The helpers join raw strings into JSON without escaping, so ids and names must hold no
 * quotes or backslashes. signIn() installs its replies before it saves the token, waits for the
 * refresh that follows, and clears the request log, so requestsTo() finds what came after it.
 */
#include "ServedZones.h"

#include "support/Await.h"

#include <QtTest>

namespace {

screentest::Harness::Options served(const FakeServer& server) {
    screentest::Harness::Options options;
    options.restBase = server.origin() + QString::fromLatin1(ServedZones::api);
    options.persist = true; // a store that persists nothing keeps no token to apply
    return options;
}

} // namespace

QByteArray ServedZones::ok(const QByteArray& result) {
    return R"({"success":true,"errors":[],"messages":[],"result":)" + result + '}';
}

QByteArray ServedZones::zone(const QByteArray& id, const QByteArray& name) {
    return R"({"id":")" + id + R"(","name":")" + name + R"(","status":"active"})";
}

QByteArray ServedZones::emptyAnalytics() {
    return R"({"data":{"viewer":{"zones":[]}},"errors":null})";
}

// Relies on `server` being declared before `h`: members are built in that order, and the options
// need the server's origin.
ServedZones::ServedZones()
    : h(served(server)) {}

bool ServedZones::signIn(const QList<QByteArray>& zones) {
    const QByteArray list = '[' + zones.join(',') + ']';
    // chopped(1) drops the envelope's closing brace so that result_info can follow as a sibling of
    // result; the final "}}" closes both.
    server.onJson("GET", api + "/zones", 200,
                  ok(list).chopped(1) +
                      R"(,"result_info":{"page":1,"per_page":50,"total_pages":1,"count":)" +
                      QByteArray::number(zones.size()) + R"(,"total_count":)" +
                      QByteArray::number(zones.size()) + "}}");
    server.onJson("GET", api + "/accounts", 200, ok("[]"));
    // The sparklines of the first refresh; a test's own analytics replies come after it.
    server.onJson("POST", api + "/graphql", 200, emptyAnalytics());
    AppStore& store = h.store();
    if (!await(store.saveToken(QStringLiteral("tok-screens"), QStringLiteral("Test")))) {
        qWarning().noquote() << "signing in failed:" << store.tokenError().value_or(QString());
        return false;
    }
    QCoreApplication::processEvents();
    // lastUpdated() is checked as well, since loading() is also false while no refresh has begun.
    if (!QTest::qWaitFor([&store] { return !store.loading() && store.lastUpdated(); }, 5000)) {
        qWarning().noquote() << "the first refresh did not end; token applied:" << store.hasToken();
        return false;
    }
    h.settle();
    server.clearRequests();
    return true;
}

QList<RecordedRequest> ServedZones::requestsTo(const QByteArray& method,
                                               const QByteArray& path) const {
    QList<RecordedRequest> found;
    for (const RecordedRequest& r : server.requests())
        if (r.method == method && r.path == api + path)
            found.append(r);
    return found;
}
