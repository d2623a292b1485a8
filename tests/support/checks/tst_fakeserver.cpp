// The fake server's lifetime and its held replies: a server that goes first answers the requests
// on their way to it, so that none of them runs on into the next test; held replies can be
// answered one at a time, in the order their requests came.

#include "access/Http.h"

#include "support/Await.h"
#include "support/FakeServer.h"

#include <QtTest>

#include <memory>

namespace {

QCoro::Task<http::Reply> get(const FakeServer& server, const QByteArray& path) {
    http::Request request;
    request.method = "GET";
    request.url = QUrl(server.origin() + QString::fromLatin1(path));
    return http::fetch(std::move(request));
}

ScriptedReply held(const QByteArray& body) {
    ScriptedReply reply = ScriptedReply::text(200, body, "text/plain");
    reply.hold = true;
    return reply;
}

} // namespace

class TestFakeServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goingServerAnswersWhatIsOnItsWay();
    void heldRepliesOneAtATime();
    void cleanupTestCase();
};

// The request is held when the server goes: it gets the server's reply, not a closed connection.
void TestFakeServer::goingServerAnswersWhatIsOnItsWay() {
    auto server = std::make_unique<FakeServer>();
    server->on("GET", "/a", held("answered"));
    QCoro::Task<http::Reply> request = get(*server, "/a");
    QVERIFY(QTest::qWaitFor([&server] { return server->heldCount() == 1; }));

    server.reset();
    const http::Reply reply = await(std::move(request));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("answered"));
}

void TestFakeServer::heldRepliesOneAtATime() {
    FakeServer server;
    server.script("GET", "/a", {held("first"), held("second")});
    QCoro::Task<http::Reply> first = get(server, "/a");
    QVERIFY(QTest::qWaitFor([&server] { return server.heldCount() == 1; }));
    QCoro::Task<http::Reply> second = get(server, "/a");
    QVERIFY(QTest::qWaitFor([&server] { return server.heldCount() == 2; }));

    QVERIFY(server.releaseFirst());
    QCOMPARE(await(std::move(first)).body, QByteArray("first"));
    QCOMPARE(server.heldCount(), 1);
    QVERIFY(server.releaseFirst());
    QCOMPARE(await(std::move(second)).body, QByteArray("second"));
    QVERIFY(!server.releaseFirst());
}

// The network thread ends once its work is done, not in the middle of it at exit.
void TestFakeServer::cleanupTestCase() {
    http::resetConnections();
}

QTEST_GUILESS_MAIN(TestFakeServer)
#include "tst_fakeserver.moc"
