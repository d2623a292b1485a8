/*
 * Predicts what one cold refresh cycle should send and measures real cycles to compare with it.
 * The model turns a number of zones into request counts per step and then into round trips. For a
 * measurement, a fake server runs on its own thread, a store signs in over no zones, the zones
 * appear, and one refresh is timed. The request logs are then copied out and reduced to figures
 * per step. In HTTP/2 mode start() has to succeed before run(), because the store's address and
 * certificate authority depend on the front being there.
 */
#include "CycleBench.h"

#include "platform/Notifier.h"

#include "support/Await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// The cycle posts no desktop notification while it is measured.
class SilentNotifier : public Notifier {
public:
    bool available() override { return false; }
    void post(const QString&, const QString&) override {}
};

// Rounds the quotient up, for a of zero or more and b above zero: 220 requests at 6 a time give
// 225 / 6 = 37 rounds, and 0 gives 0.
int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

const QByteArray kProbe = "PATCH /zones/{id}/dns_records/00000000000000000000000000000000";

} // namespace

const QList<Mode> modes{
    {QStringLiteral("h1"), "HTTP/1.1, plain, six connections per host", false, 6},
    {QStringLiteral("h2"), "HTTP/2 over TLS, the server allows 256 streams", true, 256},
    {QStringLiteral("h2-100"),
     "HTTP/2 over TLS, the server allows 100 streams (Qt's own cap when a server announces none)",
     true, 100},
};

double goal(const Mode& mode, int zones) {
    if (!mode.h2)
        return 1.2;
    // With 200 zones the fan-out is 20 + 200 = 220 requests: one round at 256 streams, but three
    // at 100. The limit counts a single round either way, so the capped mode gets the looser goal.
    return zones > 100 && mode.inFlight < 256 ? 1.5 : 1.25;
}

std::vector<Step> budget(int n) {
    // Four pages of 50 zones are the most a cycle lists, so above 200 zones no step grows any
    // further.
    const int listed = std::min(n, 200);
    // The order is part of the contract: roundTrips() picks steps by index. With no zones, one
    // zone page is still requested, while the last three steps drop to 0.
    return {
        {"accounts", "GET /accounts", 1},
        {"zone pages", "GET /zones", std::max(1, std::min(4, ceilDiv(n, 50)))},
        {"sparklines", "POST /graphql", ceilDiv(listed, 10)},
        {"certificates", "GET /zones/{id}/ssl/certificate_packs", listed},
        {"DNS-edit probe", kProbe, listed ? 1 : 0},
    };
}

// Sparklines and certificates overlap, so together they cost one round in the limit and as many as
// the cap forces in the critical path. For 200 zones and 6 in flight: 1 + 4 + 1 + 1 = 7 against 1
// + 4 + 37 + 1 = 43.
Paths roundTrips(int n, int inFlight) {
    const std::vector<Step> steps = budget(n);
    const int pages = steps[1].requests;
    const int fanOut = steps[2].requests + steps[3].requests;
    const int probe = steps[4].requests;
    return {1 + pages + (fanOut ? 1 : 0) + probe, 1 + pages + ceilDiv(fanOut, inFlight) + probe};
}

// Sorts its own copy. An even count yields the upper middle value, so 1, 2, 3, 4 gives 3; an empty
// list gives 0, which figures() relies on for a step without requests.
qint64 median(QList<qint64> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

BenchServer::BenchServer(const ZoneApi& api, bool keepAlive)
    : m_api(api) {
    // The thread must be running before the first call(), which blocks until the thread's event
    // loop has run the function.
    m_thread.start();
    m_inThread = new QObject;
    m_inThread->moveToThread(&m_thread);
    call([this, keepAlive] {
        // Created inside the thread because a QObject belongs to the thread that makes it and must
        // share that of its parent.
        m_server = new FakeServer(m_inThread);
        m_server->setKeepAlive(keepAlive);
        m_api.install(*m_server);
    });
}

BenchServer::~BenchServer() {
    // The front goes first, while the server it forwards to still exists. Then m_inThread is
    // deleted on its own thread, taking its child server along, and only after that may the loop
    // quit. The wait matters because destroying a QThread that still runs aborts the program.
    m_front.reset();
    call([this] { delete m_inThread; });
    m_thread.quit();
    m_thread.wait();
}

bool BenchServer::startFront(const TestCerts& certs, int maxStreams, QString* error) {
    // Only the address is kept, for environment() to use later, so the certificates must outlive
    // this object.
    m_certs = &certs;
    m_front = std::make_unique<H2Front>(certs, m_server->port(), maxStreams);
    return m_front->start(error);
}

StoreEnvironment BenchServer::environment(const QTemporaryDir& dir) const {
    StoreEnvironment env;
    const QString origin = m_front ? m_front->origin() : m_server->origin();
    env.restBase = origin + QStringLiteral("/client/v4");
    env.r2Endpoint = origin;
    if (m_front)
        env.caCertificates = m_certs->authority();
    // Preferences and autostart entries go into the caller's folder, which therefore has to
    // outlast the store.
    env.prefsPath = dir.filePath(QStringLiteral("orvex.conf"));
    env.autostartDir = dir.filePath(QStringLiteral("autostart"));
    env.notifier = std::make_shared<SilentNotifier>();
    return env;
}

CycleBench::CycleBench(const Mode& mode, const TestCerts& certs, int latencyMs)
    : m_mode(mode)
    , m_certs(certs)
    , m_latencyMs(latencyMs)
    // The front forwards over connections it keeps; the client's own connections are what the
    // front counts.
    , m_servers(ZoneApi(0, latencyMs), mode.h2) {}

bool CycleBench::start() {
    if (!m_mode.h2)
        return true;
    QString error;
    if (m_servers.startFront(m_certs, m_mode.inFlight, &error))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(m_mode.name), qPrintable(error));
    return false;
}

std::optional<Run> CycleBench::run(int zones) {
    // Declared before the store so that it is destroyed after it.
    QTemporaryDir dir;
    StoreEnvironment env = m_servers.environment(dir);
    env.minute = std::chrono::hours(1);
    AppStore store(true, env);
    ZoneApi& api = m_servers.api();
    H2Front* front = m_servers.front();

    // Signing in runs a first cycle over no zones; the measured cycle then finds every
    // zone new.
    m_servers.call([&api] { api.setZones(0); });
    // Not loading is also true before the first cycle begins, so the wait asks for a last update
    // as well.
    if (!await(store.saveToken(QStringLiteral("bench-token"), QStringLiteral("Bench"))) ||
        !QTest::qWaitFor([&store] { return !store.loading() && store.lastUpdated(); }, 30000)) {
        std::fprintf(stderr,
                     "Could not sign in (%s). Run on a private bus with a keyring: "
                     "scripts/with-keyring.sh %s\n",
                     qPrintable(store.tokenError().value_or(
                         store.error().value_or(QStringLiteral("no refresh")))),
                     qPrintable(QCoreApplication::applicationFilePath()));
        return std::nullopt;
    }
    FakeServer* server = m_servers.server();
    // Clearing the log together with the change of zones keeps the sign-in's requests out of the
    // counts; mark() does the same for the front's log.
    m_servers.call([&api, server, zones] {
        api.setZones(zones);
        server->clearRequests();
    });
    if (front)
        front->mark();

    QElapsedTimer timer;
    timer.start();
    await(store.refreshAll());
    Run run;
    run.wall = timer.elapsed();

    // Copied on the server's thread, which is the one that appends to the list.
    m_servers.call([server, &run] { run.backend = server->requests(); });
    run.counts = api.countByEndpoint(run.backend);
    if (front) {
        // The front logs a request once its reply is out, not always at once.
        const bool logged =
            QTest::qWaitFor([&] { return front->entries().size() >= run.backend.size(); }, 2000);
        run.front = front->entries();
        if (!logged)
            std::fprintf(stderr, "the front logged %lld of %lld requests\n",
                         qlonglong(run.front.size()), qlonglong(run.backend.size()));
    }
    run.zones = store.zones().size();
    run.sparklines = store.spark().size();
    run.certificates = store.certs().size();
    await(store.signOut()); // takes the token out of the secret store again
    return run;
}

// What the servers saw of one step. Over HTTP/1.1 the fake server is the front: it sees
// a request's headers and its body arrive. Behind the HTTP/2 front it sees a request once
// its body is in, so the front's time per request less the fake server's is the wait for
// the body.
StepFigures CycleBench::figures(const Run& run, const Step& step) const {
    StepFigures f;
    f.sent = run.counts.value(step.endpoint);
    QSet<int> connections;
    qint64 first = 0;
    qint64 lastStart = 0;
    qint64 last = 0;
    QList<qint64> atServer;
    QList<qint64> waits;
    for (const RecordedRequest& r : run.backend) {
        if (m_servers.api().endpoint(r) != step.endpoint)
            continue;
        const qint64 start = m_servers.front() ? r.receivedAt : r.headersAt;
        connections.insert(r.connection);
        // Zero means no request seen yet, which no real time since the epoch equals. Arrivals at
        // 1000, 1020 and 1010 with a last reply at 1075 give a span of 75 and an issue time of 20.
        first = first ? std::min(first, start) : start;
        lastStart = std::max(lastStart, start);
        last = std::max(last, r.answeredAt);
        atServer.append(r.answeredAt - start);
        waits.append(r.receivedAt - r.headersAt);
    }
    f.first = first;
    f.last = last;
    f.span = last - first;
    f.issuedOver = lastStart - first;
    f.perRequest = median(atServer);
    f.bodyWait = median(waits);
    f.connections = connections.size();
    if (m_servers.front()) {
        QSet<QByteArray> frontConnections;
        QList<qint64> atFront;
        for (const H2Front::Entry& e : run.front) {
            // Only method and path are filled in, so that one endpoint() sorts both logs into the
            // same steps.
            RecordedRequest r;
            r.method = e.method;
            r.path = e.path;
            if (m_servers.api().endpoint(r) != step.endpoint)
                continue;
            frontConnections.insert(e.connection);
            atFront.append(e.durationMs);
        }
        // Behind the front, the fake server's connections are the front's own, so the client's
        // count replaces them.
        f.connections = frontConnections.size();
        // Must come before perRequest is overwritten, as it still needs the fake server's median:
        // 58 ms at the front less 51 gives 7. The two medians are taken separately, so their
        // difference can dip below zero and is clamped.
        f.bodyWait = std::max<qint64>(0, median(atFront) - f.perRequest);
        f.perRequest = median(atFront);
    }
    return f;
}
