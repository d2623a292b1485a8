#pragma once

// What the store tests share: a fake Cloudflare server, a preferences file and an autostart
// folder of their own, a clock the test sets, a timer minute the timer's tests shorten, and the
// secret store emptied of Orvex's items before and after each test.

#include "core/AppStore.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"

#include "support/Await.h"
#include "support/FakeServer.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <memory>

namespace fixture {

inline const QByteArray api = "/client/v4";

// A successful envelope around a JSON result.
inline QByteArray ok(const QByteArray& result, const QByteArray& resultInfo = {}) {
    QByteArray body = R"({"success":true,"errors":[],"messages":[],"result":)" + result;
    if (!resultInfo.isEmpty())
        body += R"(,"result_info":)" + resultInfo;
    return body + '}';
}

// A refused envelope with one error entry (no code when `code` is 0).
inline QByteArray refused(qint64 code, const QByteArray& message) {
    const QByteArray entry =
        code ? R"({"code":)" + QByteArray::number(code) + R"(,"message":")" + message + R"("})"
             : R"({"message":")" + message + R"("})";
    return R"({"success":false,"errors":[)" + entry + R"(],"messages":[],"result":null})";
}

inline QByteArray account(const QByteArray& id, const QByteArray& name) {
    return R"({"id":")" + id + R"(","name":")" + name + R"("})";
}

inline QByteArray zone(const QByteArray& id, const QByteArray& name,
                       const QByteArray& accountJson = {}) {
    QByteArray z = R"({"id":")" + id + R"(","name":")" + name + R"(","status":"active")";
    if (!accountJson.isEmpty())
        z += R"(,"account":)" + accountJson;
    return z + '}';
}

inline QByteArray list(const QList<QByteArray>& items) {
    return '[' + items.join(',') + ']';
}

inline QString keychainAccount(const QString& profileID) {
    return QString::fromLatin1(Keychain::accountPrefix) + profileID;
}

// Removes every item of Orvex's service, the legacy one included.
inline void clearKeychain() {
    for (const QString& account : Keychain::tokenAccounts())
        Keychain::remove(account);
    Keychain::remove(QString::fromLatin1(Keychain::legacyAccount));
}

struct Store {
    FakeServer server;
    QTemporaryDir dir;
    QDateTime clock = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
    // A timer minute: an hour, so that no timer refresh comes during a test; tests of the timer
    // shorten it.
    std::chrono::milliseconds minute = std::chrono::hours(1);
    // How long a request may take on the wire. Qt counts it from when the request is queued, and
    // tests hold replies while they act: on a loaded machine with sanitizers a few seconds can
    // pass before the test releases them, or before the last of a fan-out goes out. Tests of the
    // time-out shorten it.
    std::chrono::milliseconds requestTimeout = std::chrono::minutes(1);

    Store() { clearKeychain(); }
    ~Store() { clearKeychain(); }

    QString prefsPath() const { return dir.filePath(QStringLiteral("orvex.conf")); }
    QString autostartDir() const { return dir.filePath(QStringLiteral("autostart")); }

    StoreEnvironment env() {
        StoreEnvironment e;
        e.restBase = server.origin() + QString::fromLatin1(api);
        e.prefsPath = prefsPath();
        e.autostartDir = autostartDir();
        e.executable = QStringLiteral("/usr/bin/orvex");
        e.now = [this] { return clock; };
        e.minute = minute;
        e.requestTimeout = requestTimeout;
        return e;
    }

    std::unique_ptr<AppStore> make(bool persist = true) {
        return std::make_unique<AppStore>(persist, env());
    }

    // Scripts the zone list (one page) and the account list.
    void serve(const QList<QByteArray>& zones, const QList<QByteArray>& accounts) {
        server.script(
            "GET", api + "/zones",
            {ScriptedReply::json(
                200, ok(list(zones), R"({"page":1,"per_page":50,"total_pages":1,"count":)" +
                                         QByteArray::number(zones.size()) + R"(,"total_count":)" +
                                         QByteArray::number(zones.size()) + "}"))});
        server.script("GET", api + "/accounts", {ScriptedReply::json(200, ok(list(accounts)))});
    }

    int count(const QByteArray& method, const QByteArray& path) const {
        return server.count(method, api + path);
    }
};

// Waits until no refresh runs and no deferred refresh is left to start.
inline bool settle(AppStore& store, int timeoutMs = 5000) {
    QCoreApplication::processEvents();
    QTest::qWait(1);
    return QTest::qWaitFor([&store] { return !store.loading(); }, timeoutMs);
}

// A GraphQL analytics reply with nothing in it.
inline const QByteArray emptyAnalytics = R"({"data":{"viewer":{"zones":[]}},"errors":null})";

// The requests that validated a token: the one-entry zone listing.
inline int validations(const FakeServer& server) {
    int n = 0;
    for (const RecordedRequest& r : server.requests())
        if (r.path == api + "/zones" && r.query == "per_page=1")
            ++n;
    return n;
}

// The ids of the store's profiles, in their order.
inline std::vector<QString> profileIDs(const AppStore& store) {
    std::vector<QString> ids;
    for (const TokenProfile& p : store.prefs().profiles)
        ids.push_back(p.id);
    return ids;
}

// Saves the two tokens "tok-aaaa" (named "A") and "tok-bbbb" (named "B") in that order, so "B" is
// active, and waits for the refresh that follows; false when a step failed.
inline bool saveTwoTokens(AppStore& store) {
    return await(store.saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("A"))) &&
           await(store.saveToken(QStringLiteral("tok-bbbb"), QStringLiteral("B"))) && settle(store);
}

} // namespace fixture
