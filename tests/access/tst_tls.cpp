// The API client over TLS: the certificate authorities it trusts come from its constructor, and
// a connection's writes leave without waiting on Nagle's algorithm.

#include "access/CFClient.h"
#include "access/LowDelay.h"

#include "support/Await.h"
#include "support/FakeServer.h"
#include "support/TestCerts.h"

#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>

namespace {

const QByteArray kPing = "/client/v4/ping";

bool hasLowDelay(int fd) {
    int on = 0;
    socklen_t size = sizeof on;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

} // namespace

class TestTls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void trustedAuthorities_data();
    void trustedAuthorities();
    void writesDoNotWaitOnNagle();

private:
    std::unique_ptr<TestCerts> m_certs;
};

void TestTls::initTestCase() {
    m_certs = std::make_unique<TestCerts>();
    QVERIFY2(m_certs->valid(), qPrintable(m_certs->error()));
}

void TestTls::init() {
    // Each case has a server of its own; no connection of an earlier one may be reused.
    http::resetConnections();
}

void TestTls::trustedAuthorities_data() {
    QTest::addColumn<int>("trust"); // 0 the server's authority, 1 another one, 2 the system's
    QTest::addColumn<bool>("reached");
    QTest::newRow("the server's authority") << 0 << true;
    QTest::newRow("another authority") << 1 << false;
    QTest::newRow("the system's authorities") << 2 << false;
}

void TestTls::trustedAuthorities() {
    QFETCH(int, trust);
    QFETCH(bool, reached);
    FakeServer server(m_certs->serverConfiguration());
    server.on("GET", kPing, ScriptedReply::text(200, "pong", "text/plain"));
    std::optional<http::Authorities> authorities;
    if (trust == 0)
        authorities = m_certs->authority();
    else if (trust == 1)
        authorities = m_certs->otherAuthority();
    const CFClient client(QStringLiteral("tok"), server.origin() + QStringLiteral("/client/v4"),
                          std::chrono::seconds(5), authorities);
    QVERIFY(server.origin().startsWith(QLatin1String("https://")));

    if (reached) {
        QCOMPARE(await(client.text(QStringLiteral("/ping"))), QStringLiteral("pong"));
        QCOMPARE(server.count("GET", kPing), 1);
        return;
    }
    const std::optional<TransportError> error =
        awaitError<TransportError>(client.text(QStringLiteral("/ping")));
    QVERIFY(error);
    QCOMPARE(error->networkError(), int(QNetworkReply::SslHandshakeFailedError));
    QCOMPARE(server.count("GET", kPing), 0); // nothing went out over an untrusted connection
}

// A POST's body goes out after its headers in a write of its own; the connection must not hold
// it back until the server acknowledges the headers.
void TestTls::writesDoNotWaitOnNagle() {
    FakeServer server(m_certs->serverConfiguration());
    ScriptedReply held = ScriptedReply::json(200, R"({"success":true,"result":{}})");
    held.hold = true;
    server.on("POST", "/client/v4/graphql", held);
    const CFClient client(QStringLiteral("tok"), server.origin() + QStringLiteral("/client/v4"),
                          std::chrono::seconds(5), m_certs->authority());
    QCoro::Task<Empty> write =
        client.write<Empty>(QStringLiteral("POST"), QStringLiteral("/graphql"),
                            QJsonObject{{QStringLiteral("query"), "{}"}});
    QVERIFY(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 5000));

    // The client's end of the connection, open while the reply is held.
    const std::vector<int> sockets = http::tcpConnectionsTo(server.port());
    QCOMPARE(sockets.size(), size_t(1));
    QVERIFY(QTest::qWaitFor([&] { return hasLowDelay(sockets.front()); }, 2000));

    server.release();
    await(std::move(write));
}

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
