#pragma once

// A screens harness whose store is signed in against the fake Cloudflare server: for the flows
// whose outcome depends on what the server answers and when (held replies).
//
//     ServedZones s;
//     QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
//     s.server.on("POST", ServedZones::api + "/zones/z1/purge_cache", held);
//     s.h.store().setRoute(route::Purge{"z1"});
//     s.h.show();

#include "ScreenHarness.h"

#include "support/FakeServer.h"

#include <QByteArray>
#include <QList>

struct ServedZones {
    static inline const QByteArray api = "/client/v4";

    // A successful envelope around a JSON result.
    static QByteArray ok(const QByteArray& result);
    // A zone of the zone list.
    static QByteArray zone(const QByteArray& id, const QByteArray& name);
    // An analytics reply without any group: statistics of zeros, no points, no countries.
    static QByteArray emptyAnalytics();

    ServedZones();

    // Saves a token for an account that sees these zones and waits for the refresh that
    // follows; the requests of signing in are forgotten. False when a step failed.
    bool signIn(const QList<QByteArray>& zones);
    // The recorded requests to a path below the API root.
    QList<RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& path) const;

    FakeServer server;
    screentest::Harness h;
};
