#pragma once

// The settings screen's tests on a persisting store: the fake server, the test run's keyring, and
// the harness showing the root as the popover does.

#include "ScreenHarness.h"

#include "core/StoreFixture.h"
#include "kit/Buttons.h"
#include "kit/Fields.h"
#include "screens/account/SettingsView.h"

#include <QLineEdit>

#include <QtTest>

#include <algorithm>
#include <memory>

namespace settingstest {

using screentest::Harness;

using fixture::api;
using fixture::ok;

inline const QByteArray oneZone = ok(R"([{"id":"z1","name":"example.com","status":"active"}])");
inline const QByteArray accounts = ok(R"([{"id":"acc-1","name":"Acme"}])");

// Replaces what the line edit holds as a user would: select all, erase, type.
inline void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A persisting store on the fake server and the test run's keyring, as the program runs.
struct Flow {
    FakeServer server;
    std::unique_ptr<Harness> h;

    explicit Flow(Updater* updater = nullptr) {
        serve(oneZone);
        server.onJson("GET", api + "/accounts", 200, accounts);
        Harness::Options options;
        options.restBase = server.origin() + QString::fromLatin1(api);
        options.persist = true;
        options.updater = updater;
        h = std::make_unique<Harness>(options);
    }
    ~Flow() {
        (void)drain();
        h.reset();
        fixture::clearKeychain();
    }

    // Lets every request still out be answered and every task waiting on one end, so that no
    // task is left suspended when the test ends; false when that took too long.
    bool drain() {
        server.release();
        const bool quiet = QTest::qWaitFor(
            [this] {
                const QList<RecordedRequest>& sent = server.requests();
                const bool answered =
                    std::all_of(sent.begin(), sent.end(),
                                [](const RecordedRequest& r) { return r.answeredAt != 0; });
                return answered && !store().loading() && !store().probing() &&
                       !store().savingToken();
            },
            5000);
        QTest::qWait(20);
        return quiet;
    }

    AppStore& store() { return h->store(); }
    void serve(const QByteArray& zones) {
        server.script("GET", api + "/zones", {ScriptedReply::json(200, zones)});
    }
    // The next validation waits until release(); what follows is answered at once.
    void holdNextZones() {
        ScriptedReply held = ScriptedReply::json(200, oneZone);
        held.hold = true;
        server.script("GET", api + "/zones", {held, ScriptedReply::json(200, oneZone)});
    }
    // Opens the add form, types the token and presses Save; true once its check is held.
    bool startHeldSave(SettingsView* settings, const QString& token) {
        holdNextZones();
        settings->openForm({SettingsView::Editing::Kind::add, {}});
        typeInto(settings->form()->tokenEdit(), token);
        settings->form()->saveButton()->click();
        return QTest::qWaitFor([this] { return server.heldCount() == 1; }, 5000);
    }
    // Requests that validated a token (a one-zone listing).
    int validations() const {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            if (r.method == "GET" && r.path == api + "/zones" && r.query == "per_page=1")
                ++n;
        return n;
    }
    bool signIn(const QString& token, const QString& name) {
        return await(store().saveToken(token, name)) && settle();
    }
    // Waits until no refresh runs, and the root has caught up.
    bool settle() {
        h->settle();
        QTest::qWait(1);
        const bool done = QTest::qWaitFor([this] { return !store().loading(); }, 5000);
        h->settle();
        return done;
    }
    SettingsView* showSettings() {
        store().setRoute(route::Settings{});
        h->show();
        return h->screen<SettingsView>();
    }
};

} // namespace settingstest
