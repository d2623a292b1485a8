#include "ScreenHarness.h"

#include "kit/Palette.h"
#include "kit/Screen.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTest>

namespace screentest {

QDateTime sampleNow() {
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
}

QStringList describeMenu(const QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions())
        items.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return items;
}

Seams FakeSeams::seams() {
    Seams seams;
    seams.ask = [this](QWidget*, const Alert& alert) {
        alerts.push_back(alert);
        if (whileAsking)
            whileAsking();
        if (answers.empty())
            return alert.cancelIndex();
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    };
    seams.saveFileName = [this](QWidget*, const SaveRequest& request) -> std::optional<QString> {
        saves.push_back(request);
        if (saveAnswers.empty())
            return std::nullopt;
        std::optional<QString> answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    };
    seams.execMenu = [this](QMenu* menu, const QPoint&) -> QAction* {
        menus.push_back(describeMenu(*menu));
        if (menuChoices.empty())
            return nullptr;
        const QString choice = menuChoices.front();
        menuChoices.pop_front();
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled() && action->text() == choice) {
                action->trigger(); // as a chosen item is
                return action;
            }
        }
        return nullptr;
    };
    seams.copyText = [this](const QString& text) { copied.append(text); };
    seams.openUrl = [this](const QUrl& url) { opened.append(url); };
    seams.now = [this] { return clock; };
    seams.locale = locale;
    seams.timeZone = timeZone;
    return seams;
}

// ---- Harness --------------------------------------------------------------------------------

Harness::Harness() : Harness(Options{}) {}

Harness::Harness(Options options) {
    StoreEnvironment env;
    env.prefsPath = prefsPath();
    env.autostartDir = m_dir.filePath(QStringLiteral("autostart"));
    env.restBase = options.restBase.value_or(QStringLiteral("http://127.0.0.1:9/client/v4"));
    env.r2Endpoint = options.r2Endpoint;
    env.exportSink = options.exportSink;
    FakeSeams* fake = &m_fake;
    env.now = [fake] { return fake->clock; };
    m_store = std::make_unique<AppStore>(options.persist, env);
    Updater& updater = options.updater ? *options.updater : m_updater;
    m_root = std::make_unique<RootView>(*m_store, updater, m_fake.seams(), nullptr, std::move(options.factory));
}

Harness::~Harness() {
    m_root.reset(); // before the store and the seams it uses
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Harness::show() {
    m_root->show();
    m_root->popoverShown(); // as the popover does when it shows
    m_root->activateWindow();
    (void)QTest::qWaitForWindowActive(m_root.get(), 2000);
    settle();
}

void Harness::settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        m_root->flush();
    }
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QImage Harness::render() {
    settle();
    QImage image(m_root->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    m_root->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString Harness::savePng(const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    render().save(path, "PNG");
    return path;
}

bool saveFlatPng(const Route& route, const QString& name) {
    Kit::_flat = true; // read when a scaffold is built
    bool flat = false;
    {
        Harness h;
        h.sampleAccount();
        h.store().setRoute(route);
        h.show();
        flat = h.root().screen() && !h.root().screen()->scaffold()->scrollArea();
        h.savePng(name);
    }
    Kit::_flat = false;
    return flat;
}

// ---- Sample state ---------------------------------------------------------------------------

Zone sampleZone(const QString& id, const QString& name, const QString& plan, const QString& status, bool paused) {
    Zone z;
    z.id = id;
    z.name = name;
    z.status = status;
    z.paused = paused;
    z.plan = Zone::Plan{plan};
    z.name_servers = std::vector<QString>{QStringLiteral("ada.ns.cloudflare.com"), QStringLiteral("bob.ns.cloudflare.com")};
    return z;
}

DNSRecord sampleRecord(const QString& id, const QString& type, const QString& name, const QString& content,
                       std::optional<bool> proxied, qint64 ttl) {
    DNSRecord r;
    r.id = id;
    r.type = type;
    r.name = name;
    r.content = content;
    r.proxied = proxied;
    r.ttl = ttl;
    return r;
}

Loadable<AppStore::DNSList> loadedDns(std::vector<DNSRecord> records, qint64 total) {
    const qint64 count = total < 0 ? qint64(records.size()) : total;
    return Loadable<AppStore::DNSList>{AppStore::DNSList{std::move(records), count}, false, std::nullopt};
}

void Harness::sampleAccount() {
    AppStore& s = store();
    const QDateTime now = m_fake.clock;
    s.setHasToken(true);
    s.setTokenTail(QStringLiteral("9f3c"));
    s.setTokenValid(true);
    s.setAccounts({Account{QStringLiteral("a"), QStringLiteral("Acme Studio")}});
    Prefs prefs = s.prefs();
    prefs.profiles = {TokenProfile{QStringLiteral("p1"), QStringLiteral("Acme Studio"), QStringLiteral("9f3c"), QStringLiteral("a")},
                      TokenProfile{QStringLiteral("p2"), QStringLiteral("Client \u00b7 Fernbrook"), QStringLiteral("4e1a"), std::nullopt}};
    s.setPrefs(prefs);
    prefs.activeProfileID = QStringLiteral("p1");
    s.setPrefs(prefs);

    s.setZones({sampleZone(QStringLiteral("1"), QStringLiteral("acmestudio.dev"), QStringLiteral("Pro Website"), QStringLiteral("active"), false),
                sampleZone(QStringLiteral("2"), QStringLiteral("fernbrook.co"), QStringLiteral("Free Website"), QStringLiteral("active"), false),
                sampleZone(QStringLiteral("3"), QStringLiteral("lumenlabs.io"), QStringLiteral("Pro Website"), QStringLiteral("active"), false),
                sampleZone(QStringLiteral("4"), QStringLiteral("oldharbor.net"), QStringLiteral("Free Website"), QStringLiteral("active"), true)});
    s.setSpark({{QStringLiteral("1"), {3, 5, 4, 8, 6, 9, 7, 12, 10, 14, 9, 16}},
                {QStringLiteral("2"), {5, 4, 6, 5, 8, 6, 9, 7, 8, 6, 9, 10}},
                {QStringLiteral("3"), {2, 3, 2, 5, 4, 6, 5, 7, 6, 8, 7, 9}}});
    s.setReq24({{QStringLiteral("1"), 184200}, {QStringLiteral("2"), 482000}, {QStringLiteral("3"), 96000}});
    s.setCerts({{QStringLiteral("3"), CertInfo{true, std::nullopt}}});
    s.setLastUpdated(now.addSecs(-12));

    ZoneStats stats;
    const double hourly[] = {22, 18, 14, 12, 10, 11, 15, 24, 36, 48, 56, 62, 66, 64, 70, 78, 86, 92, 84, 70, 58, 46, 36, 30};
    for (int i = 0; i < 24; ++i)
        stats.points.push_back(SeriesPoint{now.addSecs(-3600 * (24 - i)), hourly[i]});
    stats.current = Totals{184200, 168200, 6.8e9, 1204, 21400, 740};
    stats.previous = Totals{170000, 154000, 6.6e9, 1370, 0, 0};
    stats.countries = {{QStringLiteral("United States"), 84700}, {QStringLiteral("Germany"), 25800}, {QStringLiteral("Hungary"), 16600}};
    s.setStats({{AppStore::statsKey(QStringLiteral("1"), StatRange::h24), Loadable<ZoneStats>{stats, false, std::nullopt}}});
    s.setZoneSettings({{QStringLiteral("1"), ZoneSettings{QStringLiteral("strict"), QStringLiteral("on"), QStringLiteral("on"), QStringLiteral("on"), QString()}}});

    R2Data r2;
    r2.buckets = {R2Bucket{QStringLiteral("media-assets"), 3.9e9, 18204, true}, R2Bucket{QStringLiteral("backups"), 2.1e9, 96, false}};
    r2.totalBytes = 6.42e9;
    r2.classA = 412000;
    r2.classB = 3100000;
    s.setR2(Loadable<R2Data>{r2, false, std::nullopt});

    WorkersData workers;
    workers.workers = {WorkerRow{QStringLiteral("edge-router"), 1400000, 140, 3}, WorkerRow{QStringLiteral("image-resize"), 8900, 187, 6}};
    workers.pages = {PageRow{QStringLiteral("marketing-site"), QStringLiteral("main"), true, false, false, now.addSecs(-7200)}};
    workers.tunnels = {TunnelRow{QStringLiteral("t"), QStringLiteral("office-gateway"), QStringLiteral("healthy"), 4, QStringLiteral("2026.10")}};
    s.setWorkers(Loadable<WorkersData>{workers, false, std::nullopt});

    DNSRecord mx = sampleRecord(QStringLiteral("3"), QStringLiteral("MX"), QStringLiteral("acmestudio.dev"),
                                QStringLiteral("mail.acmestudio.dev"), false);
    mx.priority = 10;
    s.setDns({{QStringLiteral("1"),
               loadedDns({sampleRecord(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("acmestudio.dev"), QStringLiteral("192.0.2.10"), true),
                          sampleRecord(QStringLiteral("2"), QStringLiteral("CNAME"), QStringLiteral("api.acmestudio.dev"), QStringLiteral("edge.acmestudio.dev"), false, 300),
                          mx},
                         28)}});
    s.setDNSEdit(QStringLiteral("1"), true);
}

} // namespace screentest
