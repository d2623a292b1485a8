// What the screens cost to show: 200 zones with sparklines, 3,000 DNS records in one of them,
// a root view hosted offscreen as the screens' tests host it. Each figure runs from the store
// write (or the key press, or the click) to the end of the first paint that shows its result:
// the top-level's update request, which paints the dirty widgets into the backing store and
// flushes it, handled after a widget of the screen painted. It runs inside an event loop, as in
// the program: the root's coalesced pass, the layout requests, the deletion of the replaced
// screen and the paint go in the order Qt gives them. Medians of 20 (after two rounds to warm
// up), with the fastest and slowest run.
//
// Then memory: the peak (and the present) resident size of a process whose window shows the
// domain list, against one whose window, with the same store, shows the placeholder screen
// ("This screen is not built yet.") under the list's key; medians of five processes each.
//
//     cmake --build build/rel --target bench_screens
//     build/rel/bench/screens [--runs N]

#include "ScreenHarness.h"

#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/PaintedList.h"
#include "kit/Palette.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Text.h"
#include "screens/zone/DNSView.h"
#include "screens/zone/DomainsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kZones = 200;
constexpr int kRecords = 3000;
constexpr double kFrameMs = 1000.0 / 60;
constexpr double kGoalMs = 8;
constexpr double kGoalMb = 20;
const QString kZone =
    QStringLiteral("1"); // the sample zone, with statistics and settings: it holds the records

QString syllable(int i) {
    static const char* const parts[] = {"acme",  "fern",   "lumen", "harbor", "nova", "quill",
                                        "birch", "cobalt", "delta", "ember",  "gale", "iris",
                                        "juno",  "kite",   "moss",  "orbit"};
    return QString::fromLatin1(parts[i % 16]);
}

// The sample account with 200 zones, their sparklines and request counts, a few certificates
// waiting, and 3,000 records in the first zone.
void fill(screentest::Harness& h) {
    h.sampleAccount();
    AppStore& s = h.store();
    std::vector<Zone> zones;
    QHash<QString, std::vector<double>> spark;
    QHash<QString, double> req24;
    QHash<QString, CertInfo> certs;
    static const char* const tlds[] = {".com", ".dev", ".io", ".net", ".co"};
    for (int i = 0; i < kZones; ++i) {
        const QString id = QString::number(i + 1);
        const QString name = i == 0 ? QStringLiteral("acmestudio.dev")
                                    : syllable(i) + syllable(i / 16 + 3) + QString::number(i) +
                                          QLatin1String(tlds[i % 5]);
        zones.push_back(screentest::sampleZone(
            id, name, i % 3 ? QStringLiteral("Free Website") : QStringLiteral("Pro Website"),
            i % 23 == 5 ? QStringLiteral("pending") : QStringLiteral("active"), i % 17 == 9));
        std::vector<double> points;
        for (int p = 0; p < 12; ++p)
            points.push_back(double((i * 7 + p * 13) % 29 + 3));
        spark.insert(id, std::move(points));
        req24.insert(id, double(i * 9137 % 500000));
        if (i % 41 == 7)
            certs.insert(id, CertInfo{true, std::nullopt});
    }
    s.setZones(std::move(zones));
    s.setSpark(std::move(spark));
    s.setReq24(std::move(req24));
    s.setCerts(std::move(certs));

    static const char* const types[] = {"A", "AAAA", "CNAME", "TXT", "MX"};
    std::vector<DNSRecord> records;
    for (int i = 0; i < kRecords; ++i) {
        const QString type = QString::fromLatin1(types[i % 5]);
        const QString name = syllable(i) + QString::number(i) + QStringLiteral(".acmestudio.dev");
        QString content;
        if (type == QLatin1String("A"))
            content = QStringLiteral("192.0.2.%1").arg(i % 250);
        else if (type == QLatin1String("AAAA"))
            content = QStringLiteral("2001:db8::%1").arg(i, 0, 16);
        else if (type == QLatin1String("TXT"))
            content = QStringLiteral("v=spf1 include:_spf.%1.example ~all").arg(syllable(i / 3));
        else
            content = syllable(i + 5) + QStringLiteral(".acmestudio.dev");
        DNSRecord r = screentest::sampleRecord(
            QString::number(i + 1), type, name, content,
            i % 5 < 3 ? std::optional<bool>(i % 2 == 0) : std::nullopt, i % 4 ? 1 : 300);
        if (type == QLatin1String("MX"))
            r.priority = 10;
        records.push_back(std::move(r));
    }
    s.setDns({{kZone, screentest::loadedDns(std::move(records))}});
}

// Stops the clock at the end of the first paint after a step: the top-level's update request
// is carried out here, and counts once a widget of the root's current screen painted in it and
// the step's condition holds.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(RootView& root)
        : m_root(root) {
        qApp->installEventFilter(this);
    }

    // Runs `step` inside an event loop and returns the milliseconds from its start to the end of
    // the first paint of a screen for which `shown` holds.
    double measure(const std::function<void()>& step, std::function<bool()> shown) {
        QEventLoop loop;
        m_loop = &loop;
        m_shown = std::move(shown);
        m_end = -1;
        QTimer::singleShot(0, &loop, [this, &step] {
            m_clock.start();
            step();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        return m_end < 0 ? -1 : double(m_end) / 1e6;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!m_loop)
            return false;
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(object);
            ScreenView* screen = m_root.screen();
            if (widget && screen && (widget == screen || screen->isAncestorOf(widget)))
                m_screenPainted = true;
        } else if (event->type() == QEvent::UpdateRequest && object == &m_root) {
            m_screenPainted = false;
            static_cast<QObject&>(m_root).event(event); // paints and flushes
            if (m_screenPainted && m_shown()) {
                m_end = m_clock.nsecsElapsed();
                m_loop->quit();
            }
            return true;
        }
        return false;
    }

private:
    RootView& m_root;
    QEventLoop* m_loop = nullptr;
    std::function<bool()> m_shown;
    QElapsedTimer m_clock;
    qint64 m_end = -1;
    bool m_screenPainted = false;
};

struct Figure {
    const char* name;
    std::vector<double> ms;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Runs until nothing is left to do: the replaced screen deleted, every paint done.
void settle(screentest::Harness& h) {
    h.settle();
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

int speed(int runs) {
    screentest::Harness h;
    fill(h);
    h.show();
    settle(h);
    RootView& root = h.root();
    PaintProbe probe(root);
    const auto is = [&root](ScreenKind kind) {
        return [&root, kind] { return root.key().kind == kind; };
    };
    const auto search = [&root] { return root.screen()->findChild<SearchField*>()->edit(); };

    std::vector<Figure> figures{
        {"domains -> overview", {}},          {"overview -> traffic", {}},
        {"traffic -> domains", {}},           {"domain search, one key", {}},
        {"overview -> DNS list (3,000)", {}}, {"DNS search, one key", {}},
        {"DNS row -> record editor", {}}};
    int shownZones = 0;
    int shownRecords = 0;
    bool complete = true;
    for (int run = -2; run < runs; ++run) {
        std::vector<double> round;
        const auto take = [&](const std::function<void()>& step, std::function<bool()> shown) {
            const double ms = probe.measure(step, std::move(shown));
            complete = complete && ms >= 0;
            round.push_back(ms);
            settle(h);
        };
        take([&] { h.store().setRoute(route::Overview{kZone}); }, is(ScreenKind::overview));
        take([&] { h.store().setRoute(route::Traffic{kZone}); }, is(ScreenKind::traffic));
        take([&] { h.store().setRoute(route::Domains{}); }, is(ScreenKind::domains));
        search()->setFocus();
        take([&] { QTest::keyClick(search(), Qt::Key_K); }, [] { return true; });
        shownZones = h.screen<DomainsView>()->list()->rowCount();
        QTest::keyClick(search(), Qt::Key_Backspace);
        h.store().setRoute(route::Overview{kZone});
        settle(h);
        take([&] { h.store().setRoute(route::DNS{kZone}); }, is(ScreenKind::dns));
        search()->setFocus();
        take([&] { QTest::keyClick(search(), Qt::Key_K); }, [] { return true; });
        Kit::PaintedList* list = h.screen<DNSView>()->list();
        shownRecords = list->rowCount();
        take([&] { QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(2).center()); },
             is(ScreenKind::recordEditor));
        h.store().setRoute(route::Domains{});
        settle(h);
        if (run >= 0)
            for (std::size_t i = 0; i < figures.size(); ++i)
                figures[i].ms.push_back(round[i]);
    }

    std::printf(
        "%d zones with sparklines, %d DNS records in one zone; from the store write, key or click\n"
        "to the end of the first paint, ms over %d runs (the domain search's key leaves %d zones,\n"
        "the DNS search's %d records)\n\n",
        kZones, kRecords, runs, shownZones, shownRecords);
    std::printf("%-30s %8s %8s %8s %12s %7s\n", "step", "median", "fastest", "slowest", "/ 16.7 ms",
                "goal");
    bool met = complete;
    for (const Figure& f : figures) {
        const double m = median(f.ms);
        met = met && m <= kGoalMs;
        std::printf("%-30s %8.2f %8.2f %8.2f %12.2f %7s\n", f.name, m,
                    *std::min_element(f.ms.begin(), f.ms.end()),
                    *std::max_element(f.ms.begin(), f.ms.end()), m / kFrameMs,
                    m <= kGoalMs ? "met" : "missed");
    }
    if (!complete)
        std::printf("a step showed no paint within 5 s\n");
    return met ? 0 : 1;
}

// The domain list's key shows the placeholder a screen has until it is built.
class Placeholder : public ScreenView {
public:
    explicit Placeholder(ScreenContext context)
        : ScreenView(std::move(context)) {
        setScaffold(makeTopHeader(QStringLiteral("Your "), QStringLiteral("domains")),
                    makeAccountTabs(0))
            ->addContent(notBuiltYet());
    }

private:
    // The one-line body of a screen that is not built yet.
    static QWidget* notBuiltYet() {
        auto* line = new Kit::TextLine(QStringLiteral("This screen is not built yet."),
                                       Kit::font(12), HL::muted);
        line->setAlignment(Qt::AlignHCenter);
        line->setExpanding(true);
        return line;
    }
};

// Shows the domain list or the placeholder, paints it, and prints the peak and the present
// resident memory in kB.
int footprint(bool placeholder) {
    screentest::Harness::Options options;
    if (placeholder)
        options.factory = [](const Resolution& resolution,
                             const ScreenContext& context) -> ScreenView* {
            if (resolution.key.kind == ScreenKind::domains)
                return new Placeholder(context);
            return RootView::makeScreen(resolution, context);
        };
    screentest::Harness h(std::move(options));
    fill(h);
    h.show();
    h.root().repaint();
    settle(h);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    long resident = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            resident = line.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("%ld %ld\n", usage.ru_maxrss, resident);
    return 0;
}

struct Footprint {
    std::vector<double> peak;
    std::vector<double> resident;
};

void sample(Footprint& into, const QString& mode) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--footprint"), mode});
    child.waitForFinished(60000);
    const QList<QByteArray> kb = child.readAllStandardOutput().trimmed().split(' ');
    into.peak.push_back(kb.value(0).toDouble() / 1024);
    into.resident.push_back(kb.value(1).toDouble() / 1024);
}

int memory() {
    Footprint list;
    Footprint placeholder;
    for (int i = 0; i < 5; ++i) {
        sample(list, QStringLiteral("list"));
        sample(placeholder, QStringLiteral("placeholder"));
    }
    const double extra = median(list.peak) - median(placeholder.peak);
    std::printf("\nmemory, medians of 5 processes each: the domain list peak %.1f MB (resident at "
                "the end %.1f),\n"
                "the placeholder peak %.1f MB (%.1f): %+.1f MB peak, %+.1f resident (goal at most "
                "+%.0f: %s)\n",
                median(list.peak), median(list.resident), median(placeholder.peak),
                median(placeholder.resident), extra,
                median(list.resident) - median(placeholder.resident), kGoalMb,
                extra <= kGoalMb ? "met" : "missed");
    return extra <= kGoalMb ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--footprint"))
        return footprint(args.at(2) == QLatin1String("placeholder"));
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    const int runs =
        runsAt > 0 && runsAt + 1 < args.size() ? std::max(1, args.at(runsAt + 1).toInt()) : 20;
    const int timing = speed(runs);
    const int peak = memory();
    return timing | peak;
}
