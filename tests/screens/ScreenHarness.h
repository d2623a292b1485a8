#pragma once

// What the screens' tests share: seams that answer at once and remember what they were asked,
// a store with sample state set through its public setters (no network: the store has no API
// client unless a test gives it a server), a `RootView` hosted offscreen, and pictures of it at
// device pixel ratio 2 written next to the test programs.
//
//     screentest::Harness h;
//     h.sampleAccount();
//     h.store().setRoute(route::Traffic{QStringLiteral("1")});
//     h.show();
//     auto* traffic = h.screen<TrafficView>();
//     h.savePng(QStringLiteral("traffic"));   // <build>/tests/screens/traffic.png

#include "core/AppStore.h"
#include "core/ExportSink.h"
#include "core/Updater.h"
#include "screens/RootView.h"
#include "screens/Seams.h"

#include <QImage>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace screentest {

// The moment every fake clock starts at: 1 May 2024, 12:00 UTC.
QDateTime sampleNow();

struct FakeSeams {
    // Alerts: each answer is taken in turn; with none left, the cancel button. `whileAsking`
    // runs as if the alert were open (say, to change the store meanwhile) before the answer.
    std::deque<int> answers;
    std::vector<Alert> alerts;
    std::function<void()> whileAsking;
    // Save panels: each answer in turn; with none left, cancelled.
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<SaveRequest> saves;
    // Menus: the text of the item to choose, in turn ("&&" as the menu shows it); with none
    // left, or without such an item, the menu is dismissed. Every menu shown is recorded as
    // the texts of its items ("---" for a separator).
    std::deque<QString> menuChoices;
    std::vector<QStringList> menus;
    QStringList copied;
    QList<QUrl> opened;
    QDateTime clock = sampleNow();
    QLocale locale = QLocale::c();
    QTimeZone timeZone = QTimeZone::utc();

    // Seams that answer from this object; it must outlive the root that uses them.
    Seams seams();
};

// The texts of a menu's items, as `FakeSeams::menus` records them.
QStringList describeMenu(const QMenu& menu);

class Harness {
public:
    struct Options {
        RootView::Factory factory = RootView::makeScreen;
        std::optional<QString> restBase;   // a fake server's API root; none: nothing listens
        std::optional<QString> r2Endpoint; // a fake R2 endpoint; none: the account's own
        std::shared_ptr<ExportSink>
            exportSink; // where zone files go; none: exports are not offered
        // A store that persists (preferences in the harness's folder, tokens in the keyring), as
        // tests need that apply a token with saveToken() to talk to `restBase`.
        bool persist = false;
        Updater* updater = nullptr; // none: an inert updater (updates off)
        // The store as after start-up: whether a token is applied is known (none is, unless the
        // test applies one). False: as the program makes it, before start-up reads the keyring.
        bool started = true;
    };

    Harness();
    explicit Harness(Options options);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    AppStore& store() { return *m_store; }
    // The preferences file of a persisting store.
    QString prefsPath() const { return m_dir.filePath(QStringLiteral("prefs.json")); }
    FakeSeams& fake() { return m_fake; }
    InertUpdater& updater() { return m_updater; }
    RootView& root() { return *m_root; }
    template <class S> S* screen() const { return qobject_cast<S*>(m_root->screen()); }

    // The screenshot mode's sample account (screens/Sample.h) on the fake clock, with DNS editing
    // allowed on zone 1.
    void sampleAccount();

    // Shows the root as the popover shows it (an active window, the current screen on screen),
    // and runs what is pending. Tests run on the offscreen platform: nothing appears.
    void show();
    // Runs posted events until the root has nothing left to do.
    void settle();
    // The root as drawn: 760 × 1208 pixels at device pixel ratio 2.
    QImage render();
    // Writes the picture as <folder of the test program>/screens/<name>.png; returns the path.
    QString savePng(const QString& name);

private:
    QTemporaryDir m_dir;
    FakeSeams m_fake;
    InertUpdater m_updater;
    std::unique_ptr<AppStore> m_store;
    std::unique_ptr<RootView> m_root;
};

// The sample account's screen for `route`, built and laid out as the screenshot mode does (the
// kit flat: no scroll view, the body from the top), written as <name>.png. False when the screen
// came out with a scroll view all the same.
bool saveFlatPng(const Route& route, const QString& name);

// Values for sample states.
Zone sampleZone(const QString& id, const QString& name, const QString& plan, const QString& status,
                bool paused);
DNSRecord sampleRecord(const QString& id, const QString& type, const QString& name,
                       const QString& content, std::optional<bool> proxied = std::nullopt,
                       qint64 ttl = 1);
// A zone's DNS entry holding these records.
Loadable<AppStore::DNSList> loadedDns(std::vector<DNSRecord> records, qint64 total = -1);

} // namespace screentest
