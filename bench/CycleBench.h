#pragma once

// The refresh benchmark's model of a cycle (its modes, the requests it may send, its limit and
// critical path) and the harness that runs cold cycles against the fake server, behind nghttpx
// over TLS + HTTP/2 or directly over HTTP/1.1, and reads what the servers saw of each step; and
// the servers with the store's environment that the refresh and soak benchmarks share.

#include "H2Front.h"

#include "core/AppStore.h"

#include "support/FakeServer.h"
#include "support/TestCerts.h"
#include "support/ZoneApi.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

struct Mode {
    QString name;
    const char* title;
    bool h2;
    int inFlight; // connections per host (HTTP/1.1) or streams per connection (HTTP/2)
};

extern const QList<Mode> modes;

// The goal for the ratio of the wall time to the limit (HTTP/2) or to the critical path
// (HTTP/1.1).
double goal(const Mode& mode, int zones);

struct Step {
    const char* name;
    QByteArray endpoint;
    int requests;
};

// What one cold cycle of n zones (no account known, the first zone not yet probed) may send, step
// by step: accounts, zone pages, sparklines, certificates, DNS-edit probe.
std::vector<Step> budget(int n);

struct Paths {
    int limit;        // round trips, one per step
    int criticalPath; // round trips, with the cap on requests in flight
};

Paths roundTrips(int n, int inFlight);

struct Run {
    qint64 wall = 0;
    QMap<QByteArray, int> counts;   // requests per endpoint, at the fake server
    QList<RecordedRequest> backend; // as the fake server saw them
    QList<H2Front::Entry> front;    // as the server in front saw them (HTTP/2)
    size_t zones = 0;
    qsizetype sparklines = 0;
    qsizetype certificates = 0;
};

// One step of a cycle as the servers saw it.
struct StepFigures {
    int sent = 0;
    qsizetype connections = 0;
    qint64 first = 0;      // when its first request arrived (ms since the epoch)
    qint64 last = 0;       // when its last reply went out
    qint64 span = 0;       // from the step's first request to its last reply
    qint64 issuedOver = 0; // from its first request to its last
    qint64 perRequest = 0; // median, from a request's headers to its reply
    qint64 bodyWait = 0;   // median, from a request's headers to the end of its body
};

qint64 median(QList<qint64> values);

// The fake server with a zone API, on a thread of its own so that serving hundreds of requests
// does not take the client's main thread (the real server is elsewhere), and, once started, the
// HTTP/2 server in front of it.
class BenchServer {
public:
    // `keepAlive`: whether the fake server keeps its connections open after a reply.
    BenchServer(const ZoneApi& api, bool keepAlive);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Starts nghttpx in front, allowing `maxStreams` streams per connection; false, with the
    // reason, when it could not.
    bool startFront(const TestCerts& certs, int maxStreams, QString* error);
    H2Front* front() const { return m_front.get(); }
    // Lives on the server's thread: touch it (but for its port and origin) through call().
    FakeServer* server() const { return m_server; }
    // Read by the server's thread: change it through call().
    ZoneApi& api() { return m_api; }
    const ZoneApi& api() const { return m_api; }

    // Runs f on the server's thread and waits for it.
    template <class F> void call(F f) {
        QMetaObject::invokeMethod(m_inThread, std::move(f), Qt::BlockingQueuedConnection);
    }

    // A store's environment against these servers (the front when started), REST and R2 alike,
    // so that nothing leaves this machine, with its preferences in `dir` and no desktop
    // notifications.
    StoreEnvironment environment(const QTemporaryDir& dir) const;

private:
    ZoneApi m_api;
    QThread m_thread;
    QObject* m_inThread = nullptr; // lives on the server's thread; what calls run against
    FakeServer* m_server = nullptr;
    const TestCerts* m_certs = nullptr; // the front's
    std::unique_ptr<H2Front> m_front;
};

// Everything one mode needs around the store: the servers and their latency.
class CycleBench {
public:
    CycleBench(const Mode& mode, const TestCerts& certs, int latencyMs);
    CycleBench(const CycleBench&) = delete;
    CycleBench& operator=(const CycleBench&) = delete;

    const Mode& mode() const { return m_mode; }
    int latencyMs() const { return m_latencyMs; }

    // Starts the server in front (HTTP/2); false, with the reason printed, when it could not.
    bool start();
    // One cold cycle of n zones with a store of its own; nothing when it could not sign in.
    std::optional<Run> run(int zones);
    // What the servers saw of one step of a run.
    StepFigures figures(const Run& run, const Step& step) const;

private:
    const Mode& m_mode;
    const TestCerts& m_certs;
    int m_latencyMs;
    BenchServer m_servers;
};
