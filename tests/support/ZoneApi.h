#pragma once

// A fake account of n zones behind the fake server, enough for whole refresh cycles: the account
// list (empty unless accounts are asked for), the zone list in pages, the sparkline analytics, each
// zone's certificate packs, the DNS-edit probe and the cache purge. Every reply may be delayed by
// a fixed latency. Used by the refresh cycle's tests and by its benchmarks.

#include "support/FakeServer.h"

#include <QByteArray>
#include <QMap>

#include <optional>

class ZoneApi {
public:
    explicit ZoneApi(int zones, int latencyMs = 0, QByteArray base = "/client/v4")
        : m_zones(zones)
        , m_latencyMs(latencyMs)
        , m_base(std::move(base)) {}

    // Answers the server's requests to these endpoints, before its scripted routes.
    void install(FakeServer& server) const;

    int zones() const { return m_zones; }
    void setZones(int zones) { m_zones = zones; }
    // Spreads the zones over n accounts: zone i belongs to "account-<i mod n>", the account list
    // names them and the zone list keeps to the account its query asks for. With none (the
    // default) the account list is empty and no zone names an account.
    void setAccounts(int accounts) { m_accounts = accounts; }

    // The id of zone i: "zone-<i>".
    static QByteArray zoneID(int i);
    // The endpoint of a request with its ids replaced: "GET /zones/{id}/ssl/certificate_packs".
    QByteArray endpoint(const RecordedRequest& request) const;
    // How many requests went to each endpoint.
    QMap<QByteArray, int> countByEndpoint(const QList<RecordedRequest>& requests) const;

private:
    std::optional<ScriptedReply> answer(const RecordedRequest& request) const;

    int m_zones;
    int m_accounts = 0;
    int m_latencyMs;
    QByteArray m_base;
};
