// The store over a long run: N refresh cycles of one store against the fake server, with a
// switch of token every 20 cycles, a switch of account every 10 and a cache purge every 25,
// then an idle period with the store loaded (its refresh timer running, nothing else to do),
// after a wait for the threads the cycles used to end.
//
// Memory: the resident size (VmRSS) and the heap in use (mallinfo2) every 10 cycles; the growth
// per 100 cycles after the warm-up is the least-squares slope over those samples. Idle: the
// processor time and the wake-ups (voluntary context switches, less the one that ends the
// period) of all the process's threads, and the same of the bare Qt tray program
// (bench/startup/bare_tray), started at the beginning and measured over the same period. Goals:
// growth at most 64 KB per 100 cycles, idle processor time and wake-ups at most twice the bare
// program's. Figures from a sanitized build say nothing about memory (the sanitizer keeps freed
// blocks in quarantine).
//
// It keeps tokens in the secret store: run it on a private bus with a keyring of its own,
//     scripts/with-keyring.sh build/rel/bench/soak [--cycles N] [--warmup N] [--zones N]
//         [--idle-seconds S] [--settle-seconds S] [--h2] [--bare PATH]

#include "CycleBench.h"

#include "support/Await.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kTokenEvery = 20;
constexpr int kAccountEvery = 10;
constexpr int kPurgeEvery = 25;
constexpr int kSampleEvery = 10;
constexpr double kGrowthGoalKb = 64;
constexpr double kIdleGoal = 2;
constexpr int kAccounts = 2;

// A field of /proc/<pid>/status in kB or as a count; -1 when absent.
long long statusField(const QString& file, const QByteArray& name) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Usage {
    double cpuMs = 0;        // run time of all threads, from schedstat
    long long wakeUps = 0;   // voluntary context switches of all threads
    long long preempted = 0; // involuntary ones
    Usage operator-(const Usage& o) const {
        return {cpuMs - o.cpuMs, wakeUps - o.wakeUps, preempted - o.preempted};
    }
};

// The bare program's threads, summed: it keeps the threads it started with.
Usage usage(pid_t pid) {
    Usage u;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tasks + QLatin1Char('/') + task;
        QFile sched(dir + QStringLiteral("/schedstat"));
        if (sched.open(QIODevice::ReadOnly))
            u.cpuMs += sched.readAll().split(' ').value(0).toDouble() / 1e6;
        const QString status = dir + QStringLiteral("/status");
        u.wakeUps += std::max(0LL, statusField(status, "voluntary_ctxt_switches"));
        u.preempted += std::max(0LL, statusField(status, "nonvoluntary_ctxt_switches"));
    }
    return u;
}

// This process's threads, those that have ended included (Qt's pool threads end after 30 s
// without work, inside the idle period).
Usage ownUsage() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return {ms(r.ru_utime) + ms(r.ru_stime), r.ru_nvcsw, r.ru_nivcsw};
}

struct Memory {
    int cycle = 0;
    double rssKb = 0;
    double heapKb = 0;
};

Memory memory(int cycle) {
    const struct mallinfo2 m = mallinfo2();
    return {cycle, double(statusField(QStringLiteral("/proc/self/status"), "VmRSS")),
            double(m.uordblks + m.hblkhd) / 1024.0};
}

// Least-squares slope in kB per 100 cycles over the samples from `from` on.
double slope(const std::vector<Memory>& samples, int from, double Memory::*field) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Memory& m : samples) {
        if (m.cycle < from)
            continue;
        n += 1;
        sx += m.cycle;
        sy += m.*field;
        sxx += double(m.cycle) * m.cycle;
        sxy += m.cycle * (m.*field);
    }
    const double d = n * sxx - sx * sx;
    return n < 2 || d == 0 ? 0 : 100 * (n * sxy - sx * sy) / d;
}

// The bare tray program, started offscreen with its output dropped.
pid_t startBare(const QString& path) {
    const QByteArray program = QFile::encodeName(path);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        if (!getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(program.constData(), program.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool alive(pid_t pid) {
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Runs the event loop, and nothing else, for the given time.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The store over many refresh cycles."));
    parser.addHelpOption();
    const QCommandLineOption cyclesOption(QStringLiteral("cycles"),
                                          QStringLiteral("Refresh cycles (1000)."),
                                          QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption warmupOption(QStringLiteral("warmup"),
                                          QStringLiteral("Cycles before growth counts (200)."),
                                          QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption zonesOption(QStringLiteral("zones"),
                                         QStringLiteral("Zones per account (50)."),
                                         QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption idleOption(QStringLiteral("idle-seconds"),
                                        QStringLiteral("The idle period (60)."),
                                        QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption settleOption(
        QStringLiteral("settle-seconds"),
        QStringLiteral("The wait before the idle period, for worker threads to end (35)."),
        QStringLiteral("s"), QStringLiteral("35"));
    const QCommandLineOption h2Option(
        QStringLiteral("h2"), QStringLiteral("TLS + HTTP/2 through nghttpx, not HTTP/1.1."));
    const QCommandLineOption bareOption(
        QStringLiteral("bare"), QStringLiteral("The bare tray program (built beside this one)."),
        QStringLiteral("path"));
    parser.addOptions(
        {cyclesOption, warmupOption, zonesOption, idleOption, settleOption, h2Option, bareOption});
    parser.process(app);
    const int cycles = std::max(1, parser.value(cyclesOption).toInt());
    const int warmup = std::clamp(parser.value(warmupOption).toInt(), 0, cycles);
    const int zones = std::max(1, parser.value(zonesOption).toInt());
    const int idleMs = std::max(0, int(parser.value(idleOption).toDouble() * 1000));
    const int settleMs = std::max(0, int(parser.value(settleOption).toDouble() * 1000));
    const bool h2 = parser.isSet(h2Option);
    QString barePath = parser.value(bareOption);
    if (barePath.isEmpty()) {
        const QString here = QCoreApplication::applicationDirPath();
        barePath = QFileInfo::exists(here + QStringLiteral("/bare_tray"))
                       ? here + QStringLiteral("/bare_tray")
                       : here + QStringLiteral("/startup/bare_tray");
    }

    ZoneApi api(zones * kAccounts);
    api.setAccounts(kAccounts);
    std::unique_ptr<TestCerts> certs;
    BenchServer servers(api, true);
    if (h2) {
        certs = std::make_unique<TestCerts>();
        QString error;
        if (!servers.startFront(*certs, 256, &error)) {
            std::fprintf(stderr, "nghttpx: %s\n", qPrintable(error));
            return 1;
        }
    }
    FakeServer* server = servers.server();
    H2Front* front = servers.front();
    const pid_t bare = QFileInfo::exists(barePath) ? startBare(barePath) : -1;
    QElapsedTimer sinceBare;
    sinceBare.start();

    int failures = 0; // cycles or purges that failed
    int missed = 0;   // goals missed
    std::vector<Memory> samples;
    Memory atWarmup;
    Usage storeSettle;
    Usage storeIdle;
    Usage bareIdle;
    bool bareMeasured = false;
    {
        QTemporaryDir dir;
        AppStore store(true, servers.environment(dir));
        const auto settle = [&store] {
            QCoreApplication::processEvents();
            return QTest::qWaitFor([&store] { return !store.loading(); }, 30000);
        };

        for (const char* name : {"A", "B"}) {
            const QString token = QStringLiteral("soak-token-") + QLatin1String(name);
            if (!await(store.saveToken(token, QLatin1String(name))) || !settle()) {
                std::fprintf(stderr,
                             "Could not save a token (%s). Run on a private bus with a keyring: "
                             "scripts/with-keyring.sh %s\n",
                             qPrintable(store.tokenError().value_or(QStringLiteral("?"))),
                             qPrintable(QCoreApplication::applicationFilePath()));
                return 1;
            }
        }
        QStringList profiles;
        for (const TokenProfile& p : store.prefs().profiles)
            profiles.append(p.id);

        std::printf("soak: %d cycles, %d zones in each of %d accounts, %s; a token switch every "
                    "%d cycles, an account switch every %d, a purge every %d\n",
                    cycles, zones, kAccounts, h2 ? "TLS + HTTP/2" : "HTTP/1.1 kept alive",
                    kTokenEvery, kAccountEvery, kPurgeEvery);
        std::printf("  %6s %12s %12s %9s\n", "cycle", "resident", "heap", "elapsed");
        QElapsedTimer elapsed;
        elapsed.start();
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            if (cycle % kTokenEvery == 0) {
                await(store.activate(profiles.at((cycle / kTokenEvery) % profiles.size()), false));
            } else if (cycle % kAccountEvery == 0 && !store.accounts().empty()) {
                const std::vector<Account> accounts = store.accounts();
                store.selectAccount(accounts.at((cycle / kAccountEvery) % accounts.size()));
            }
            await(store.refreshAll());
            const bool settled = settle();
            // The fake server records every request; that record is not the store's memory.
            servers.call([server] { server->clearRequests(); });
            if (front)
                front->mark();
            if (!settled || store.error() || store.zones().empty()) {
                if (++failures <= 5)
                    std::fprintf(stderr, "cycle %d: %s\n", cycle,
                                 qPrintable(store.error().value_or(
                                     settled ? QStringLiteral("no zones")
                                             : QStringLiteral("still loading"))));
            }
            if (cycle % kPurgeEvery == 0) {
                await(store.purge(store.zones().front(), AppStore::PurgeKind::everything, {}));
                const bool purged = store.purgeState().kind == AppStore::PurgeState::Kind::done;
                if (!purged && ++failures <= 5)
                    std::fprintf(stderr, "cycle %d: the purge failed\n", cycle);
            }
            if (cycle % kSampleEvery == 0 || cycle == warmup) {
                const Memory m = memory(cycle);
                if (cycle % kSampleEvery == 0)
                    samples.push_back(m);
                if (cycle == warmup)
                    atWarmup = m;
                if (cycle % 100 == 0 || cycle == warmup || cycle == cycles)
                    std::printf("  %6d %9.1f MB %9.1f MB %7.1f s\n", cycle, m.rssKb / 1024,
                                m.heapKb / 1024, elapsed.elapsed() / 1000.0);
            }
        }
        const Memory atEnd = memory(cycles);
        const int counted = cycles - warmup;
        const double rssSlope = slope(samples, warmup, &Memory::rssKb);
        const double heapSlope = slope(samples, warmup, &Memory::heapKb);
        std::printf("  after the warm-up (%d cycles): resident %.1f MB, heap %.1f MB\n", warmup,
                    atWarmup.rssKb / 1024, atWarmup.heapKb / 1024);
        std::printf("  at the end (%d cycles):        resident %.1f MB, heap %.1f MB\n", cycles,
                    atEnd.rssKb / 1024, atEnd.heapKb / 1024);
        if (counted >= 100) {
            const bool met = rssSlope <= kGrowthGoalKb && heapSlope <= kGrowthGoalKb;
            std::printf("  growth per 100 cycles after the warm-up: resident %+.1f KB, "
                        "heap %+.1f KB (goal at most %.0f KB: %s)\n",
                        rssSlope, heapSlope, kGrowthGoalKb, verdict(met));
            missed += met ? 0 : 1;
        } else {
            std::printf("  growth per 100 cycles after the warm-up: resident %+.1f KB, "
                        "heap %+.1f KB (fewer than 100 cycles after the warm-up: not judged)\n",
                        rssSlope, heapSlope);
        }
        std::printf("  failed cycles or purges: %d\n", failures);

        // The idle period: the bare program has had time to start; the store keeps its timer.
        // It begins once the threads the cycles used have ended (Qt's pool threads end after
        // 30 s without work), which costs a few milliseconds once.
        if (const qint64 left = 2000 - sinceBare.elapsed(); left > 0)
            idle(int(left));
        const Usage settleBefore = ownUsage();
        idle(settleMs);
        storeSettle = ownUsage() - settleBefore;
        // Only the event loop runs between the two readings of this process.
        const Usage bareBefore = alive(bare) ? usage(bare) : Usage{};
        const Usage storeBefore = ownUsage();
        idle(idleMs);
        storeIdle = ownUsage() - storeBefore;
        storeIdle.wakeUps = std::max(0LL, storeIdle.wakeUps - 1); // the timer that ended it
        if (alive(bare)) {
            bareIdle = usage(bare) - bareBefore;
            bareMeasured = true;
        }
        await(store.signOut()); // takes the tokens out of the secret store again
    }
    if (bare > 0) {
        kill(bare, SIGTERM);
        waitpid(bare, nullptr, 0);
    }

    const double seconds = idleMs / 1000.0;
    std::printf("idle %.0f s with the store loaded, after %.0f s for worker threads to end:\n",
                seconds, settleMs / 1000.0);
    std::printf("  %-22s %10s %10s %10s\n", "", "CPU", "wake-ups", "preempted");
    std::printf("  %-22s %7.2f ms %10lld %10lld\n", "store, while settling", storeSettle.cpuMs,
                storeSettle.wakeUps, storeSettle.preempted);
    std::printf("  %-22s %7.2f ms %10lld %10lld\n", "store (this process)", storeIdle.cpuMs,
                storeIdle.wakeUps, storeIdle.preempted);
    if (bareMeasured)
        std::printf("  %-22s %7.2f ms %10lld %10lld\n", "bare Qt tray program", bareIdle.cpuMs,
                    bareIdle.wakeUps, bareIdle.preempted);
    if (!bareMeasured) {
        std::printf("  (no bare program at %s: not judged)\n", qPrintable(barePath));
    } else if (idleMs < 30000) {
        std::printf("  (an idle period under 30 s: not judged)\n");
    } else {
        // Each program may wake once a minute without counting against it: the store's refresh
        // timer steps a minute at a time, and the bare program has no timer to compare with.
        const double allowance = seconds / 60;
        const bool cpuMet = storeIdle.cpuMs <= kIdleGoal * std::max(bareIdle.cpuMs, 1.0);
        const bool wakeMet =
            storeIdle.wakeUps <= kIdleGoal * (double(bareIdle.wakeUps) + allowance);
        std::printf("  goal at most %.0f x the bare program's (at least 1 ms and one wake-up a "
                    "minute): CPU %s, wake-ups %s\n",
                    kIdleGoal, verdict(cpuMet), verdict(wakeMet));
        missed += (cpuMet ? 0 : 1) + (wakeMet ? 0 : 1);
    }

    return failures || missed ? 1 : 0;
}
