#pragma once

// What the tests of the zone loaders and actions share: a store signed in against the fake
// server (with no zones, so its first refresh sends nothing of interest), a clock the test sets,
// a notifier and an export sink that record what they get, and JSON builders for the replies.
// Every core test runs on a private bus with a keyring of its own (tests/CMakeLists.txt).

#include "StoreFixture.h"

#include "core/ExportSink.h"
#include "platform/Notifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zonefix {

using fixture::api;
using fixture::ok;
using fixture::refused;

inline QByteArray compact(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

inline Zone zone(const QString& id, const QString& name = {}, std::optional<bool> paused = {},
                 const QString& status = QStringLiteral("active")) {
    Zone z;
    z.id = id;
    z.name = name.isEmpty() ? id + QStringLiteral(".example") : name;
    z.status = status;
    z.paused = paused;
    return z;
}

// The zone most tests act on.
inline Zone shop() {
    return zone(QStringLiteral("z1"), QStringLiteral("shop.example"));
}

// The zones z0 … z<n-1>.
inline std::vector<Zone> zones(int n) {
    std::vector<Zone> list;
    for (int i = 0; i < n; ++i)
        list.push_back(zone(QStringLiteral("z%1").arg(i)));
    return list;
}

// The body of a recorded request as a JSON object.
inline QJsonObject bodyOf(const RecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

class RecordingNotifier : public Notifier {
public:
    bool present = true;
    QList<QPair<QString, QString>> posts;

    bool available() override { return present; }
    void post(const QString& title, const QString& body) override { posts.append({title, body}); }
};

class RecordingSink : public ExportSink {
public:
    std::optional<QString> writeError; // what save() answers
    QList<QPair<QString, QString>> saved;
    QStringList failures;

    QCoro::Task<std::optional<QString>> save(QString suggestedName, QString text) override {
        saved.append({suggestedName, text});
        co_return writeError;
    }
    void failed(QString description) override { failures.append(description); }
};

struct Fixture : fixture::Store {
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    bool realNotifier = false; // leave the store's notifier to the desktop service

    Fixture() { clock = QDateTime(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc()); }

    StoreEnvironment env() {
        StoreEnvironment e = fixture::Store::env();
        if (!realNotifier)
            e.notifier = notifier;
        e.exportSink = sink;
        return e;
    }

    // A store with a token applied whose first refresh found no zones and no account; the
    // requests of signing in are forgotten.
    std::unique_ptr<AppStore> signedIn() {
        serve({}, {});
        auto store = std::make_unique<AppStore>(true, env());
        if (!await(store->saveToken(QStringLiteral("tok-zone"), QStringLiteral("Test"))))
            return nullptr;
        if (!fixture::settle(*store) || !store->lastUpdated())
            return nullptr;
        server.clearRequests();
        return store;
    }

    // Gives the store two accounts, "a1" (the one it works with) and "a2".
    static void twoAccounts(AppStore& store) {
        store.setAccounts({Account{QStringLiteral("a1"), QStringLiteral("First")},
                           Account{QStringLiteral("a2"), QStringLiteral("Second")}});
    }

    // Makes the store work for something else while a request waits: with `account`, the second
    // of the accounts of twoAccounts(); otherwise another token, saved and made active. Waits for
    // the refresh that follows; false when a step failed.
    bool change(AppStore& store, bool account) {
        if (account)
            store.selectAccount(Account{QStringLiteral("a2"), QStringLiteral("Second")});
        else if (!await(store.saveToken(QStringLiteral("tok-next"), QStringLiteral("Next"))))
            return false;
        return fixture::settle(store);
    }

    // Replaces what the route (below the API base) answers.
    void onJson(const QByteArray& method, const QByteArray& path, int status,
                const QByteArray& body) {
        server.script(method, api + path, {ScriptedReply::json(status, body)});
    }
    // The recorded requests to the path.
    QList<RecordedRequest> requestsTo(const QByteArray& path) const {
        QList<RecordedRequest> found;
        for (const RecordedRequest& r : server.requests())
            if (r.path == api + path)
                found.append(r);
        return found;
    }
};

inline CapState capState(const AppStore& store, const QString& title) {
    for (const Capability& c : store.caps())
        if (c.title == title)
            return c.state;
    return CapState::unknown;
}

} // namespace zonefix

Q_DECLARE_METATYPE(CapState)
