#pragma once

// What the account-product tests share, on top of the store fixture: a fake R2 endpoint that
// checks signatures, and a store signed in with one token through the real secret store, the
// refresh that follows run to its end.

#include "StoreFixture.h"

#include "support/FakeS3.h"

#include <QCryptographicHash>

// An optional text in a failed comparison: the text, or <none>.
template <> inline char* QTest::toString(const std::optional<QString>& text) {
    return text ? QTest::toString(*text) : qstrdup("<none>");
}

namespace account_fixture {

using namespace fixture;

inline const QString token = QStringLiteral("tok-0123456789abcdef");
inline const QString tokenID = QStringLiteral("token-id-1");
inline const QString productsRow = QStringLiteral("R2, Workers, Pages, Tunnels");

// A GraphQL reply with data.
inline QByteArray gql(const QByteArray& data) {
    return R"({"data":)" + data + R"(,"errors":null})";
}

// A reply answered only when the server's release() is called.
inline ScriptedReply held(int status, const QByteArray& body) {
    ScriptedReply reply = ScriptedReply::json(status, body);
    reply.hold = true;
    return reply;
}

// A connection closed without any reply.
inline ScriptedReply dropped() {
    ScriptedReply reply;
    reply.drop = true;
    return reply;
}

// The R2 secret of a token, computed here on its own: hex SHA-256 of the token.
inline QString secretOf(const QString& t) {
    return QString::fromLatin1(
        QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// True once the server holds that many requests.
inline bool holding(const FakeServer& server, int count = 1) {
    return QTest::qWaitFor([&server, count] { return server.heldCount() == count; });
}

// True once no request of the process is in flight and every finished reply was handled.
inline bool drain(int timeoutMs = 20000) {
    return drainRequests(timeoutMs);
}

// Runs a load to its end and hands back the value it left (empty, with a warning, when it
// left none, or an error, or a load still running).
template <class T> T valueAfter(QCoro::Task<> load, const Loadable<T>& data) {
    await(std::move(load));
    if (!data.value || data.loading || data.error)
        qWarning().noquote() << "The load left no value:" << data.error.value_or(QString());
    return data.value.value_or(T{});
}

struct Fixture : Store {
    FakeS3 s3{tokenID, secretOf(token)};
    std::unique_ptr<AppStore> store;

    Fixture() { clock = QDateTime(QDate(2024, 5, 17), QTime(10, 20, 30), QTimeZone::utc()); }

    void onGet(const QByteArray& path, int status, const QByteArray& body) {
        server.onJson("GET", api + path, status, body);
    }
    void onGet(const QByteArray& path, const ScriptedReply& reply) {
        server.on("GET", api + path, reply);
    }
    void onGraphql(const ScriptedReply& reply) { server.on("POST", api + "/graphql", reply); }
    void onGraphql(int status, const QByteArray& body) {
        onGraphql(ScriptedReply::json(status, body));
    }
    // The requests sent to the API, as "METHOD target" without the API's base.
    QStringList sent() const {
        QStringList out;
        for (const RecordedRequest& r : server.requests())
            out << QString::fromUtf8(r.method + ' ' + r.target.mid(api.size()));
        return out;
    }
    // The body of the last GraphQL request.
    QByteArray graphqlBody() const {
        QByteArray body;
        for (const RecordedRequest& r : server.requests())
            if (r.method == "POST" && r.path == api + "/graphql")
                body = r.body;
        return body;
    }
    std::optional<CapState> cap(const QString& title) const {
        for (const Capability& c : store->caps())
            if (c.title == title)
                return c.state;
        return std::nullopt;
    }

    // Saves the token for the accounts given (the first is the one the store works with) and
    // waits for the refresh that follows; the requests made so far are forgotten.
    bool signIn(const QList<QByteArray>& accounts = {account("acc-1", "Acme"),
                                                     account("acc-2", "Other")}) {
        serve({}, accounts);
        onGet("/user/tokens/verify", 200, ok(R"({"id":")" + tokenID.toUtf8() + R"("})"));
        StoreEnvironment e = env();
        e.r2Endpoint = s3.origin();
        store = std::make_unique<AppStore>(true, e);
        if (!await(store->saveToken(token, QString())))
            return false;
        const bool settled = refreshed();
        server.clearRequests();
        return settled && store->account().has_value();
    }

    // Saves a second token that sees the same accounts, then makes the first one active again;
    // the second profile's id, or nothing when that failed.
    QString addSecondToken() {
        const QString first = store->prefs().activeProfileID.value_or(QString());
        if (!await(store->saveToken(QStringLiteral("tok-second-9876"), QStringLiteral("Second"))))
            return {};
        const QString second = store->prefs().activeProfileID.value_or(QString());
        await(store->activate(first, true));
        const bool settled = refreshed();
        server.clearRequests();
        return settled && second != first ? second : QString();
    }

    // Replaces the applied token while a load waits: signs out when `second` is empty, else
    // makes that profile active and waits for the refresh that follows.
    bool switchToken(const QString& second) {
        if (second.isEmpty()) {
            await(store->signOut());
            return true;
        }
        await(store->activate(second, true));
        return refreshed();
    }

    // Waits for the refresh a token change started, and for everything it sent: what is still
    // on its way is what the test holds.
    bool refreshed() {
        AppStore& s = *store;
        return QTest::qWaitFor([&s] { return s.lastUpdated() && !s.loading(); }, 20000) &&
               QTest::qWaitFor(
                   [this] {
                       return requestsInFlight() <= server.heldCount() + s3.http().heldCount();
                   },
                   20000);
    }
};

} // namespace account_fixture
