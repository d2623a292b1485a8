// One refresh cycle of N zones against the fake server with a fixed latency per reply, over
// HTTP/1.1 and over TLS + HTTP/2: the wall time against the cycle's limit, and per step the
// requests against the budget, the connections the server saw, the time from the step's first
// request to its last reply and how long a request of the step took at the server.
//
// The limit is one round trip per sequential step of the cycle: the account list, each zone-list
// page, the sparkline queries with the certificate requests (they run side by side), and the
// DNS-edit probe. The critical path also counts how many requests can be in flight at once: a
// fan-out of k requests costs ceil(k / 6) round trips over HTTP/1.1 (Qt opens six connections per
// host) and ceil(k / s) over HTTP/2 when the server allows s streams. The token sees no account,
// so the R2 and Workers loads send nothing.
//
// Over HTTP/2, nghttpx serves TLS with a certificate made for the run and forwards to the fake
// server; the client trusts that certificate's authority through the store's environment.
//
// It keeps a token in the secret store: run it on a private bus with a keyring of its own,
//     scripts/with-keyring.sh build/bench/bench/refresh [--mode h1|h2|h2-100|all] [--runs N]
//                                                      [--latency MS]

#include "CycleBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSet>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// Prints the median run of one case; false when a run sent other requests than the budget.
bool report(const CycleBench& bench, int zones, QList<Run> runs) {
    const Mode& mode = bench.mode();
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    const Run& mid = runs.at(runs.size() / 2);
    std::printf("\n%s: %d zones, %d ms per reply, %lld runs\n", mode.title, zones,
                bench.latencyMs(), qlonglong(runs.size()));
    std::printf("  wall time     %lld ms (median; runs:", qlonglong(mid.wall));
    for (const Run& r : runs)
        std::printf(" %lld", qlonglong(r.wall));
    std::printf(")\n");

    bool withinBudget = true;
    for (const Run& r : runs) {
        QMap<QByteArray, int> left = r.counts;
        for (const Step& step : budget(zones))
            withinBudget = withinBudget && left.take(step.endpoint) == step.requests;
        withinBudget = withinBudget && left.isEmpty();
    }

    // "after" is the time from the last reply of the steps before to the step's first request:
    // the client's own work between steps. Sparklines and certificates run side by side.
    std::printf("  %-15s %8s %8s %5s %8s %11s %11s %11s %9s\n", "step", "requests", "(budget)",
                "conns", "after", "first-last", "issued in", "per request", "body wait");
    QMap<QByteArray, int> unexpected = mid.counts;
    qint64 before = 0;
    qint64 beforeFanOut = 0;
    for (const Step& step : budget(zones)) {
        unexpected.remove(step.endpoint);
        const StepFigures f = bench.figures(mid, step);
        const bool fanOut = step.endpoint == budget(zones)[3].endpoint;
        if (step.endpoint == budget(zones)[2].endpoint)
            beforeFanOut = before;
        const qint64 after = f.first && before ? f.first - (fanOut ? beforeFanOut : before) : 0;
        std::printf("  %-15s %8d %8s %5lld %5lld ms %8lld ms %8lld ms %8lld ms %6lld ms\n",
                    step.name, f.sent, qPrintable(QStringLiteral("(%1)").arg(step.requests)),
                    qlonglong(f.connections), qlonglong(after), qlonglong(f.span),
                    qlonglong(f.issuedOver), qlonglong(f.perRequest), qlonglong(f.bodyWait));
        before = std::max(before, f.last);
    }
    for (auto it = unexpected.cbegin(); it != unexpected.cend(); ++it)
        std::printf("  %-15s %8d %8s   NOT IN THE BUDGET\n", it.key().constData(), it.value(),
                    "(0)");
    if (mode.h2) {
        QSet<QByteArray> connections;
        QSet<QByteArray> protocols;
        for (const H2Front::Entry& e : mid.front) {
            connections.insert(e.connection);
            protocols.insert(e.protocol);
        }
        std::printf("  connections   %lld (%s)\n", qlonglong(connections.size()),
                    QList<QByteArray>(protocols.cbegin(), protocols.cend()).join(", ").constData());
    } else {
        QSet<int> connections;
        for (const RecordedRequest& r : mid.backend)
            connections.insert(r.connection);
        std::printf("  connections   %lld (the fake server closes each after its reply)\n",
                    qlonglong(connections.size()));
    }
    std::printf("  budget        %s\n", withinBudget ? "exact in every run" : "OVER OR UNDER");

    const Paths paths = roundTrips(zones, mode.inFlight);
    const qint64 limit = qint64(paths.limit) * bench.latencyMs();
    const qint64 critical = qint64(paths.criticalPath) * bench.latencyMs();
    const double toLimit = limit ? double(mid.wall) / double(limit) : 0.0;
    const double toCritical = critical ? double(mid.wall) / double(critical) : 0.0;
    const QString goalText = QStringLiteral(" (goal <= %1)").arg(goal(mode, zones));
    std::printf("  limit         %d round trips = %lld ms, ratio %.2f%s\n", paths.limit,
                qlonglong(limit), toLimit, mode.h2 ? qPrintable(goalText) : "");
    std::printf("  critical path %d round trips = %lld ms, ratio %.2f%s\n", paths.criticalPath,
                qlonglong(critical), toCritical, mode.h2 ? "" : qPrintable(goalText));
    std::printf("  stored        zones %zu, sparklines %lld, certificates %lld\n", mid.zones,
                qlonglong(mid.sparklines), qlonglong(mid.certificates));
    return withinBudget;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("One refresh cycle against the fake server."));
    parser.addHelpOption();
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("h1, h2, h2-100 or all (the default)."),
                                        QStringLiteral("mode"), QStringLiteral("all"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Cycles per case; the median is shown."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption latencyOption(QStringLiteral("latency"),
                                           QStringLiteral("Milliseconds before each reply."),
                                           QStringLiteral("ms"), QStringLiteral("50"));
    parser.addOptions({modeOption, runsOption, latencyOption});
    parser.process(app);
    const QString chosen = parser.value(modeOption);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int latencyMs = std::max(0, parser.value(latencyOption).toInt());

    const TestCerts certs;
    bool ok = true;
    bool any = false;
    for (const Mode& mode : modes) {
        if (chosen != QLatin1String("all") && chosen != mode.name)
            continue;
        any = true;
        CycleBench bench(mode, certs, latencyMs);
        if (!bench.start()) {
            ok = false;
            continue;
        }
        for (const int zones : {50, 200}) {
            QList<Run> done;
            for (int i = 0; i < runs; ++i) {
                std::optional<Run> run = bench.run(zones);
                if (!run)
                    return 1;
                done.append(std::move(*run));
            }
            ok = report(bench, zones, done) && ok;
        }
    }
    if (!any) {
        std::fprintf(stderr, "No mode %s; choose h1, h2, h2-100 or all.\n", qPrintable(chosen));
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak memory (ru_maxrss) %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    return ok ? 0 : 1;
}
