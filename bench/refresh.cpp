// One refresh cycle of N zones against the fake server with a fixed latency per reply: the wall
// time, the requests per endpoint against the cycle's budget, the ratio of the wall time to the
// cycle's critical path, and the process's peak memory.
//
// The critical path counts one round trip per sequential step of the cycle: the account list,
// each zone-list page, the sparkline queries, the certificate requests and the DNS-edit probe.
// A fan-out of k requests to one host costs ceil(k / 6) round trips, as Qt opens six HTTP/1.1
// connections per host. The token sees no account, so the R2 and Workers loads send nothing.
//
// It keeps a token in the secret store: run it on a private bus with a keyring of its own,
//     scripts/with-keyring.sh build/release/bench/refresh [latency-ms]

#include "core/AppStore.h"
#include "platform/Notifier.h"

#include "support/Await.h"
#include "support/FakeServer.h"
#include "support/ZoneApi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>

namespace {

// The cycle posts no desktop notification while it is measured.
class SilentNotifier : public Notifier {
public:
    bool available() override { return false; }
    void post(const QString&, const QString&) override {}
};

int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

constexpr int connectionsPerHost = 6;

struct Step {
    QByteArray endpoint;
    int requests;
    int roundTrips;
};

// What one cold cycle of n zones (no account known, the first zone not yet probed) may send.
std::vector<Step> budget(int n) {
    const int listed = std::min(n, 200);
    const int pages = std::max(1, std::min(4, ceilDiv(n, 50)));
    const int queries = ceilDiv(listed, 10);
    return {
        {"GET /accounts", 1, 1},
        {"GET /zones", pages, pages},
        {"POST /graphql", queries, ceilDiv(queries, connectionsPerHost)},
        {"GET /zones/{id}/ssl/certificate_packs", listed, ceilDiv(listed, connectionsPerHost)},
        {"PATCH /zones/{id}/dns_records/00000000000000000000000000000000", listed ? 1 : 0,
         listed ? 1 : 0},
    };
}

// Runs one cycle; false when it could not run or sent other requests than its budget.
bool measure(int zones, int latencyMs) {
    FakeServer server;
    ZoneApi api(0, latencyMs);
    api.install(server);
    QTemporaryDir dir;
    StoreEnvironment env;
    env.restBase = server.origin() + QStringLiteral("/client/v4");
    env.prefsPath = dir.filePath(QStringLiteral("orvex.conf"));
    env.autostartDir = dir.filePath(QStringLiteral("autostart"));
    env.minute = std::chrono::hours(1);
    env.notifier = std::make_shared<SilentNotifier>();
    AppStore store(true, env);

    // Signing in runs a first cycle over no zones; the measured cycle then finds every zone new.
    if (!await(store.saveToken(QStringLiteral("bench-token"), QStringLiteral("Bench"))) ||
        !QTest::qWaitFor([&store] { return !store.loading() && store.lastUpdated(); }, 30000)) {
        std::fprintf(stderr,
                     "Could not sign in (%s). Run on a private bus with a keyring: "
                     "scripts/with-keyring.sh %s\n",
                     qPrintable(store.tokenError().value_or(QStringLiteral("no refresh"))),
                     qPrintable(QCoreApplication::applicationFilePath()));
        return false;
    }
    api.setZones(zones);
    server.clearRequests();

    QElapsedTimer timer;
    timer.start();
    await(store.refreshAll());
    const qint64 wall = timer.elapsed();

    const QMap<QByteArray, int> counts = api.countByEndpoint(server.requests());
    int roundTrips = 0;
    int expected = 0;
    bool withinBudget = true;
    std::printf("refresh cycle, %d zones, %d ms latency\n", zones, latencyMs);
    std::printf("  requests per endpoint (budget):\n");
    QMap<QByteArray, int> unexpected = counts;
    for (const Step& step : budget(zones)) {
        const int sent = unexpected.take(step.endpoint);
        std::printf("    %-64s %4d (%d)\n", step.endpoint.constData(), sent, step.requests);
        withinBudget = withinBudget && sent == step.requests;
        roundTrips += step.roundTrips;
        expected += step.requests;
    }
    for (auto it = unexpected.cbegin(); it != unexpected.cend(); ++it) {
        std::printf("    %-64s %4d (0)\n", it.key().constData(), it.value());
        withinBudget = false;
    }
    const qint64 critical = qint64(roundTrips) * latencyMs;
    std::printf("  requests           %lld (budget %d)%s\n", qlonglong(server.requests().size()),
                expected, withinBudget ? "" : "  OVER OR UNDER BUDGET");
    std::printf("  wall time          %lld ms\n", qlonglong(wall));
    std::printf("  critical path      %d round trips = %lld ms\n", roundTrips, qlonglong(critical));
    std::printf("  ratio              %.2f (goal <= 1.2)\n",
                critical > 0 ? double(wall) / double(critical) : 0.0);
    std::printf("  zones %zu, sparklines %lld, certificates %lld\n", store.zones().size(),
                qlonglong(store.spark().size()), qlonglong(store.certs().size()));
    store.signOut(); // takes the token out of the secret store again
    return withinBudget;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int latencyMs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 50;
    bool ok = true;
    for (const int zones : {50, 200})
        ok = measure(zones, latencyMs) && ok;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory (ru_maxrss) %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    return ok ? 0 : 1;
}
