/*
 * Runs R2Credentials against a local FakeServer to pin down how an account id and an API token
 * become an S3Client. The server is scripted with replies for the user and account token-verify
 * paths; the id read from a reply must become the access key, and the SHA-256 hex of the token the
 * secret. Counting the recorded requests shows when the one-entry cache answered and when the
 * network was asked. The remaining tests cover the failure message, forgetting the entry, and a
 * bucket listing signed with the derived client.
 */
#include "access/Errors.h"
#include "access/R2Credentials.h"

#include "support/Await.h"
#include "support/FakeServer.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {

// Full paths as the server sees them. The /client/v4 part comes from the base that credentials()
// passes in, so the two have to change together.
const QByteArray userVerify = "/client/v4/user/tokens/verify";
const QByteArray accountVerify = "/client/v4/accounts/acc-1/tokens/verify";
const QByteArray otherAccountVerify = "/client/v4/accounts/acc-2/tokens/verify";
const QString noTokenId = QStringLiteral("Couldn't read the token id needed to sign R2 requests.");

// The id is spliced in without JSON escaping, so it must hold no quote or backslash.
QByteArray verified(const QByteArray& id) {
    return R"({"success":true,"errors":[],"result":{"id":")" + id +
           R"(","status":"active","expires_on":null}})";
}

const QByteArray unauthorized =
    R"({"success":false,"errors":[{"code":1000,"message":"Invalid API Token"}],"result":null})";

} // namespace

class TestR2Credentials : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so scripted
    // replies and request counts never carry over.
    void init() { server = std::make_unique<FakeServer>(); }
    void cleanup() { server.reset(); }

    void derivesFromUserEndpoint();
    void secondCallWithSameTokenAndAccountSendsNothing();
    void anotherAccountOrTokenDerivesAgain();
    void fallsBackToAccountEndpoint();
    void bothEndpointsFailing_data();
    void bothEndpointsFailing();
    void failureKeepsTheCachedClient();
    void resetForgets();
    void secretIsSha256HexOfToken_data();
    void secretIsSha256HexOfToken();
    void derivedClientSignsWithTokenId();

private:
    // Needs the server from init(). The API base and the storage endpoint are the same server
    // here, so verify calls and bucket listings land in one request log.
    R2Credentials credentials() const {
        return R2Credentials(server->origin() + QStringLiteral("/client/v4"), server->origin());
    }
    std::unique_ptr<FakeServer> server;
};

void TestR2Credentials::derivesFromUserEndpoint() {
    server->onJson("GET", userVerify, 200, verified("tok-id-1"));
    auto creds = credentials();
    const S3Client client = await(creds.s3Client("acc-1", "secret-token"));
    QCOMPARE(client.accountID, QStringLiteral("acc-1"));
    QCOMPARE(client.accessKey, QStringLiteral("tok-id-1"));
    QCOMPARE(client.secret, R2Credentials::deriveSecret("secret-token"));
    QCOMPARE(client.endpoint, std::optional<QString>(server->origin()));
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().at(0).header("authorization"), QByteArray("Bearer secret-token"));
    // The account endpoint is a fallback only: a user reply with an id must not lead to a second
    // question.
    QCOMPARE(server->count("GET", accountVerify), 0);
}

void TestR2Credentials::secondCallWithSameTokenAndAccountSendsNothing() {
    server->onJson("GET", userVerify, 200, verified("tok-id-1"));
    auto creds = credentials();
    const S3Client first = await(creds.s3Client("acc-1", "secret-token"));
    const S3Client second = await(creds.s3Client("acc-1", "secret-token"));
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(second.accessKey, first.accessKey);
    QCOMPARE(second.secret, first.secret);
}

void TestR2Credentials::anotherAccountOrTokenDerivesAgain() {
    server->onJson("GET", userVerify, 200, verified("tok-id-1"));
    auto creds = credentials();
    await(creds.s3Client("acc-1", "secret-token"));
    // The server gives the same token id whatever the account, so the account id and the request
    // count are what would reveal a wrong cache hit.
    const S3Client other = await(creds.s3Client("acc-2", "secret-token"));
    QCOMPARE(other.accountID, QStringLiteral("acc-2"));
    QCOMPARE(server->requests().size(), 2);

    // One entry only: going back to the first account asks again.
    await(creds.s3Client("acc-1", "secret-token"));
    QCOMPARE(server->requests().size(), 3);

    // Another token for the same account asks again and signs with its own secret.
    const S3Client otherToken = await(creds.s3Client("acc-1", "secret-tokem"));
    QCOMPARE(server->requests().size(), 4);
    // The two tokens differ in their last letter alone and both get the id tok-id-1, so a stale
    // cached client would show up in the secret, not in the access key.
    QVERIFY(otherToken.secret != R2Credentials::deriveSecret("secret-token"));
}

void TestR2Credentials::fallsBackToAccountEndpoint() {
    server->onJson("GET", userVerify, 401, unauthorized);
    server->onJson("GET", accountVerify, 200, verified("acct-tok-id"));
    auto creds = credentials();
    const S3Client client = await(creds.s3Client("acc-1", "account-token"));
    QCOMPARE(client.accessKey, QStringLiteral("acct-tok-id"));
    QCOMPARE(server->count("GET", userVerify), 1);
    QCOMPARE(server->count("GET", accountVerify), 1);
    // Index 1 is the second request, made after the user endpoint refused. The token has to be
    // sent again with it.
    QCOMPARE(server->requests().at(1).header("authorization"), QByteArray("Bearer account-token"));
}

void TestR2Credentials::bothEndpointsFailing_data() {
    QTest::addColumn<int>("userStatus");
    QTest::addColumn<QByteArray>("userBody");
    QTest::addColumn<int>("accountStatus");
    QTest::addColumn<QByteArray>("accountBody");

    QTest::newRow("both 401") << 401 << unauthorized << 403 << unauthorized;
    // Status 200 and success true are not enough: without an id there is nothing to sign with, so
    // both replies count as failures.
    QTest::newRow("results without id")
        << 200 << QByteArray(R"({"success":true,"result":{"status":"active"}})") << 200
        << QByteArray(R"({"success":true,"result":{"status":"active"}})");
    QTest::newRow("null results") << 200 << QByteArray(R"({"success":true,"result":null})") << 200
                                  << QByteArray(R"({"success":true,"result":null})");
    // Bodies that are not JSON. The second arrives with status 200, so the body has to be judged,
    // not the status.
    QTest::newRow("html pages") << 502 << QByteArray("<html>bad gateway</html>") << 200
                                << QByteArray("<html></html>");
}

void TestR2Credentials::bothEndpointsFailing() {
    QFETCH(int, userStatus);
    QFETCH(QByteArray, userBody);
    QFETCH(int, accountStatus);
    QFETCH(QByteArray, accountBody);
    server->onJson("GET", userVerify, userStatus, userBody);
    server->onJson("GET", accountVerify, accountStatus, accountBody);
    auto creds = credentials();
    const auto error = awaitError<S3Error>(creds.s3Client("acc-1", "tok"));
    QVERIFY(error);
    QCOMPARE(error->message(), noTokenId);
    QCOMPARE(error->status(), 0); // the verify replies' statuses are not the listing's
    // Two requests show that the account endpoint was tried in each row before giving up.
    QCOMPARE(server->requests().size(), 2);
    // A failed call must not leave an entry behind that a later call could be served.
    QVERIFY(!creds.hasCachedClient());
}

void TestR2Credentials::failureKeepsTheCachedClient() {
    server->onJson("GET", userVerify, 200, verified("tok-id-1"));
    auto creds = credentials();
    await(creds.s3Client("acc-1", "good-token"));

    // The network is gone: nothing listens at this base any more.
    R2Credentials unreachable(QStringLiteral("http://127.0.0.1:1/client/v4"));
    // A connection that fails must end in the same message as a token that is refused.
    const auto error = awaitError<S3Error>(unreachable.s3Client("acc-1", "tok"));
    QVERIFY(error);
    QCOMPARE(error->message(), noTokenId);

    server->onJson("GET", otherAccountVerify, 401, unauthorized);
    // This has to take over from the 200 scripted at the start of the test; otherwise bad-token
    // would verify and the failure expected next would not come.
    server->on("GET", userVerify, ScriptedReply::json(401, unauthorized));
    QVERIFY(awaitError<S3Error>(creds.s3Client("acc-2", "bad-token")));
    // The earlier entry still serves its token and account without a request.
    const int before = server->requests().size();
    // The user endpoint now answers 401, so a fresh derivation could not yield tok-id-1 again;
    // only the kept entry can.
    const S3Client cached = await(creds.s3Client("acc-1", "good-token"));
    QCOMPARE(cached.accessKey, QStringLiteral("tok-id-1"));
    QCOMPARE(server->requests().size(), before);
}

void TestR2Credentials::resetForgets() {
    server->onJson("GET", userVerify, 200, verified("tok-id-1"));
    auto creds = credentials();
    await(creds.s3Client("acc-1", "tok"));
    QVERIFY(creds.hasCachedClient());
    creds.reset();
    QVERIFY(!creds.hasCachedClient());
    // Same token and account as before. Without the reset this would be a cache hit and the count
    // would stay at 1.
    await(creds.s3Client("acc-1", "tok"));
    QCOMPARE(server->requests().size(), 2);
}

void TestR2Credentials::secretIsSha256HexOfToken_data() {
    QTest::addColumn<QString>("token");
    QTest::newRow("abc") << QStringLiteral("abc");
    QTest::newRow("empty") << QString();
    QTest::newRow("long") << QString(500, QLatin1Char('x'));
    // Shows that the token is hashed as UTF-8: these 5 characters become 8 bytes, as ö takes 2 and
    // € takes 3. Latin-1 has no € at all and would give another digest.
    QTest::newRow("non-ascii") << QStringLiteral("tök€n");
}

void TestR2Credentials::secretIsSha256HexOfToken() {
    QFETCH(QString, token);
    const QString secret = R2Credentials::deriveSecret(token);
    // A SHA-256 digest has 32 bytes, written as two hex digits each.
    QCOMPARE(secret.size(), 64);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(secret).hasMatch());
    QCOMPARE(secret.toLatin1(),
             QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
    // One more character at the end must change the result, which rules out hashing only the start
    // of a long token.
    QVERIFY(R2Credentials::deriveSecret(token + QLatin1Char('x')) != secret);
    // A fixed digest that does not come from QCryptographicHash, so the check does not rest on the
    // library agreeing with itself.
    if (token == QLatin1String("abc"))
        QCOMPARE(secret, QStringLiteral(
                             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void TestR2Credentials::derivedClientSignsWithTokenId() {
    server->onJson("GET", userVerify, 200, verified("tok-id-1"));
    server->on("GET", "/photos",
               ScriptedReply::text(200,
                                   "<ListBucketResult><IsTruncated>false</IsTruncated>"
                                   "</ListBucketResult>",
                                   "application/xml"));
    auto creds = credentials();
    const S3Client client = await(creds.s3Client("acc-1", "secret-token"));
    await(client.list("photos", ""));
    // The scripted reply says IsTruncated is false, so there is no further page to fetch and the
    // last request is the listing.
    const RecordedRequest listing = server->requests().last();
    QCOMPARE(listing.path, QByteArray("/photos"));
    // In a Signature Version 4 header the access key follows "Credential=" and ends at the slash,
    // so this ties the signature to the id from the verify reply.
    QVERIFY(listing.header("authorization").startsWith("AWS4-HMAC-SHA256 Credential=tok-id-1/"));
    // The token itself never goes to the storage endpoint.
    for (const auto& header : listing.headers)
        QVERIFY(!header.second.contains("secret-token"));
}

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestR2Credentials)
#include "tst_r2credentials.moc"
