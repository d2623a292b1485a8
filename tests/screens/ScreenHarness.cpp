/*
 * Hosts the root view offscreen for the screens' tests. A harness builds a store from its options,
 * then the root on that store and on seams whose lambdas take answers from queues and log what
 * they were asked. A test sets store state and queues answers first, then calls show(), which ends
 * in settle() so that posted events and the root's pending work have run before the test looks.
 * The lambdas point back into the harness's own FakeSeams, so teardown destroys the root first.
 */
#include "ScreenHarness.h"

#include "kit/Palette.h"
#include "kit/Screen.h"
#include "screens/Sample.h"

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
    // The hook runs before the queue is read, so it can still queue the answer to the very alert
    // it runs in.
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
        // An empty queue and a queued nullopt both read as a cancelled panel, but the latter uses
        // up an entry.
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
        // The choice is used up even when no enabled item matches, so it does not carry over to
        // the next menu.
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
    // Read at each call, so a test can move the clock after the root is built. The locale and time
    // zone below are copied here; a later change to them does not reach the root.
    seams.now = [this] { return clock; };
    seams.locale = locale;
    seams.timeZone = timeZone;
    return seams;
}

// ---- Harness --------------------------------------------------------------------------------

Harness::Harness()
    : Harness(Options{}) {}

Harness::Harness(Options options) {
    StoreEnvironment env;
    env.prefsPath = prefsPath();
    env.autostartDir = m_dir.filePath(QStringLiteral("autostart"));
    env.restBase = options.restBase.value_or(QStringLiteral("http://127.0.0.1:9/client/v4"));
    env.r2Endpoint = options.r2Endpoint;
    env.exportSink = options.exportSink;
    // The store and the seams read one clock through this object, so setting fake().clock moves
    // both.
    FakeSeams* fake = &m_fake;
    env.now = [fake] { return fake->clock; };
    m_store = std::make_unique<AppStore>(options.persist, env);
    // Done before the root is made, so the root starts with the token state known unless the test
    // asks otherwise.
    if (options.started)
        m_store->setTokenKnown(true);
    Updater& updater = options.updater ? *options.updater : m_updater;
    m_root = std::make_unique<RootView>(*m_store, updater, m_fake.seams(), nullptr,
                                        std::move(options.factory));
}

Harness::~Harness() {
    m_root.reset(); // before the store and the seams it uses
    // Objects given to deleteLater() during the root's teardown go now, while the store, a member
    // destroyed after this body, still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Harness::show() {
    m_root->show();
    m_root->popoverShown(); // as the popover does when it shows
    // Activation is a request to the window system, hence the wait of up to two seconds. Its
    // result is dropped: the test goes on without an active window.
    m_root->activateWindow();
    (void)QTest::qWaitForWindowActive(m_root.get(), 2000);
    settle();
}

void Harness::settle() {
    // A handler may post new events and flush() may cause more, so each round picks up what the
    // last one left, up to ten. Deferred deletions of the current loop level need the call that
    // names their type; the plain one skips them.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        m_root->flush();
    }
    // Activating a nested layout can post a request to its parent; repeated passes let that climb.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QImage Harness::render() {
    settle();
    // Twice the logical size at ratio 2, so painting keeps logical coordinates: 380 × 604 becomes
    // 760 × 1208 pixels. DrawChildren alone leaves out the root's own background, so the white
    // fill shows wherever no child paints.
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
        // A root without a screen counts as not flat, too.
        flat = h.root().screen() && !h.root().screen()->scaffold()->scrollArea();
        h.savePng(name);
    }
    // Reset after the inner scope, so the flag holds for the harness's whole life and scaffolds
    // built later are not flat.
    Kit::_flat = false;
    return flat;
}

// ---- Sample state ---------------------------------------------------------------------------

Zone sampleZone(const QString& id, const QString& name, const QString& plan, const QString& status,
                bool paused) {
    return Sample::z(id, name, plan, status, paused);
}

DNSRecord sampleRecord(const QString& id, const QString& type, const QString& name,
                       const QString& content, std::optional<bool> proxied, qint64 ttl) {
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
    // Counted before the records are moved away. Two records with the default -1 give 2; a given 0
    // stays 0.
    const qint64 count = total < 0 ? qint64(records.size()) : total;
    return Loadable<AppStore::DNSList>{AppStore::DNSList{std::move(records), count}, false,
                                       std::nullopt};
}

void Harness::sampleAccount() {
    Sample::fill(store(), m_fake.clock);
    store().setDNSEdit(QStringLiteral("1"), true);
}

} // namespace screentest
