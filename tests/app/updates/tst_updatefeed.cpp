// The update front end's pure rules: the build settings, the release feed's format, version
// comparison and which feed addresses are accepted.

#include "app/updates/ReleaseFeed.h"
#include "app/updates/UpdateChecker.h"
#include "app/updates/UpdateConfiguration.h"

#include <QtTest>

// Rows of inputs go straight into static functions of UpdateConfiguration, ReleaseFeed and
// UpdateChecker, without a server, clock or presenter. The parsing functions answer with an
// optional, and an empty expected value in a row means that the input must be refused as a whole.
// The comparison test runs its texts through versionParts first, so it depends on the parsing
// rules tested before it. The metatype lets an optional text be used as a data column.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestUpdateFeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void channel_data();
    void channel();
    void version();

    void feed_data();
    void feed();
    void versionParts_data();
    void versionParts();
    void compare_data();
    void compare();
    void usableFeed_data();
    void usableFeed();
};

void TestUpdateFeed::channel_data() {
    // The optional separates a setting that is missing from one that is present but empty; both
    // leave updates off.
    QTest::addColumn<std::optional<QString>>("channel");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("missing") << std::optional<QString>() << false;
    QTest::newRow("empty") << std::optional<QString>(QString()) << false;
    // Only the exact lower-case word turns updates on. Other capitals or a space on either side
    // leave them off, so a mistyped setting cannot enable them.
    QTest::newRow("Live") << std::optional<QString>(QStringLiteral("Live")) << false;
    QTest::newRow("LIVE") << std::optional<QString>(QStringLiteral("LIVE")) << false;
    QTest::newRow("live with a trailing space")
        << std::optional<QString>(QStringLiteral("live ")) << false;
    QTest::newRow("live with a leading space")
        << std::optional<QString>(QStringLiteral(" live")) << false;
    QTest::newRow("test") << std::optional<QString>(QStringLiteral("test")) << false;
    QTest::newRow("live") << std::optional<QString>(QStringLiteral("live")) << true;
}

void TestUpdateFeed::channel() {
    QFETCH(std::optional<QString>, channel);
    QFETCH(bool, enabled);
    QCOMPARE(UpdateConfiguration::enabledFor(channel), enabled);
}

void TestUpdateFeed::version() {
    // A missing or empty version falls back to 1.0, and other text is passed through unchanged.
    QCOMPARE(UpdateConfiguration::versionFrom(std::nullopt), QStringLiteral("1.0"));
    QCOMPARE(UpdateConfiguration::versionFrom(QString()), QStringLiteral("1.0"));
    QCOMPARE(UpdateConfiguration::versionFrom(QStringLiteral("2.3.1")), QStringLiteral("2.3.1"));
    // This build: the project's version, and updates off unless it was built for "live".
    QCOMPARE(UpdateConfiguration::version(), QStringLiteral(ORVEX_TEST_VERSION));
    QCOMPARE(UpdateConfiguration::isEnabled(), QStringLiteral(ORVEX_TEST_CHANNEL) == "live");
}

void TestUpdateFeed::feed_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("version"); // empty: the feed is refused
    QTest::addColumn<QString>("page");

    QTest::newRow("plain") << QByteArray(
                                  R"({"version":"1.2.0","url":"https://example.org/r/1.2.0"})")
                           << "1.2.0"
                           << "https://example.org/r/1.2.0";
    // Members may come in any order, and unknown ones do no harm, so a feed can grow without
    // breaking this reader.
    QTest::newRow("other members ignored")
        << QByteArray(R"({"notes":"x","version":"2","url":"https://example.org/","size":3})") << "2"
        << "https://example.org/";
    QTest::newRow("not JSON") << QByteArray("<html>release</html>") << ""
                              << "";
    QTest::newRow("empty") << QByteArray() << ""
                           << "";
    // The object inside the list would be valid alone; the top level has to be an object.
    QTest::newRow("a list") << QByteArray(R"([{"version":"1.2","url":"https://e.org/"}])") << ""
                            << "";
    // The whole body must be JSON: a valid object at the start is not enough.
    QTest::newRow("trailing garbage")
        << QByteArray(R"({"version":"1.2","url":"https://e.org/"} x)") << ""
        << "";
    QTest::newRow("no url") << QByteArray(R"({"version":"1.2"})") << ""
                            << "";
    QTest::newRow("no version") << QByteArray(R"({"url":"https://e.org/"})") << ""
                                << "";
    // A JSON number is not turned into text. As a number, 1.10 would be the same as 1.1, so
    // versions must be strings.
    QTest::newRow("version a number")
        << QByteArray(R"({"version":1.2,"url":"https://e.org/"})") << ""
        << "";
    QTest::newRow("version with a letter")
        << QByteArray(R"({"version":"v1.2","url":"https://e.org/"})") << ""
        << "";
    QTest::newRow("http page") << QByteArray(R"({"version":"1.2","url":"http://e.org/"})") << ""
                               << "";
    QTest::newRow("file page") << QByteArray(R"({"version":"1.2","url":"file:///etc/passwd"})")
                               << ""
                               << "";
    // The delimiter j keeps the parenthesis and quote inside the body from ending the raw string.
    QTest::newRow("script page") << QByteArray(R"j({"version":"1.2","url":"javascript:alert(1)"})j")
                                 << ""
                                 << "";
    // An https page is still refused when its address carries a user name or password.
    QTest::newRow("page with a user")
        << QByteArray(R"({"version":"1.2","url":"https://me:pw@e.org/"})") << ""
        << "";
    // The scheme is right, but with three slashes the host is empty and x belongs to the path.
    QTest::newRow("page without a host")
        << QByteArray(R"({"version":"1.2","url":"https:///x"})") << ""
        << "";
    // The member is present but is not a string, which counts the same as leaving it out.
    QTest::newRow("url null") << QByteArray(R"({"version":"1.2","url":null})") << ""
                              << "";
}

void TestUpdateFeed::feed() {
    QFETCH(QByteArray, body);
    QFETCH(QString, version);
    QFETCH(QString, page);
    const std::optional<Release> release = ReleaseFeed::parse(body);
    // Refusal gives no release at all, never one with only some fields filled. The return keeps
    // the code below from reading an empty optional.
    if (version.isEmpty()) {
        QVERIFY(!release);
        return;
    }
    QVERIFY(release);
    // The version stays the text of the feed: "1.2.0" is not shortened to "1.2", although the two
    // compare as equal.
    QCOMPARE(release->version, version);
    QCOMPARE(release->page, QUrl(page));
}

void TestUpdateFeed::versionParts_data() {
    QTest::addColumn<QString>("text");
    // An empty list can stand for refusal because a valid version has at least one part.
    QTest::addColumn<QList<quint32>>("parts"); // empty: refused

    QTest::newRow("one part") << "7" << QList<quint32>{7};
    QTest::newRow("three parts") << "1.4.10" << QList<quint32>{1, 4, 10};
    QTest::newRow("four parts") << "1.0.0.3" << QList<quint32>{1, 0, 0, 3};
    // Leading zeros are dropped and the number is read as decimal, so 002 is 2.
    QTest::newRow("leading zeros") << "01.002" << QList<quint32>{1, 2};
    // Nine digits is the longest part accepted. The largest such number, 999999999, is well below
    // the 32-bit limit of 4294967295.
    QTest::newRow("nine digits") << "999999999" << QList<quint32>{999999999};
    QTest::newRow("empty") << "" << QList<quint32>{};
    QTest::newRow("five parts") << "1.2.3.4.5" << QList<quint32>{};
    // This is one more than an unsigned 32-bit number can hold and would wrap round to 0. It is
    // refused instead.
    QTest::newRow("ten digits") << "4294967296" << QList<quint32>{};
    QTest::newRow("trailing dot") << "1." << QList<quint32>{};
    QTest::newRow("leading dot") << ".1" << QList<quint32>{};
    QTest::newRow("empty part") << "1..2" << QList<quint32>{};
    QTest::newRow("suffix") << "1.2-beta" << QList<quint32>{};
    // General number parsers often accept a sign or a leading space, so this row and the next make
    // sure that only digits count.
    QTest::newRow("sign") << "+1" << QList<quint32>{};
    QTest::newRow("space") << " 1" << QList<quint32>{};
    // These are Arabic-Indic digits. Unicode classes them as digits, but a version may use only 0
    // to 9.
    QTest::newRow("other digits") << QStringLiteral("١.٢") << QList<quint32>{};
}

void TestUpdateFeed::versionParts() {
    QFETCH(QString, text);
    QFETCH(QList<quint32>, parts);
    const auto got = ReleaseFeed::versionParts(text);
    if (parts.isEmpty()) {
        QVERIFY(!got);
        return;
    }
    QVERIFY(got);
    // Copied into a list so that it has the same type as the expected column.
    QCOMPARE(QList<quint32>(got->begin(), got->end()), parts);
}

void TestUpdateFeed::compare_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // 1 when a is newer than b, -1 when it is older, 0 when they are equal.
    QTest::addColumn<int>("sign");
    QTest::newRow("numeric, not text") << "1.4.10"
                                       << "1.4.2" << 1;
    // The first part decides, 2 against 1, however large the later parts are.
    QTest::newRow("major wins") << "2"
                                << "1.99.99" << 1;
    QTest::newRow("missing parts are zero") << "1.2"
                                            << "1.2.0.0" << 0;
    QTest::newRow("older") << "1.0"
                           << "1.0.1" << -1;
    QTest::newRow("ten after nine") << "1.9"
                                    << "1.10" << -1;
    QTest::newRow("same") << "3.1.4"
                          << "3.1.4" << 0;
}

void TestUpdateFeed::compare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const auto x = ReleaseFeed::versionParts(a);
    const auto y = ReleaseFeed::versionParts(b);
    // Both texts must parse before they are dereferenced below; a failure here points to the
    // parsing, not the comparison.
    QVERIFY(x && y);
    const int result = ReleaseFeed::compareVersions(*x, *y);
    // Reduces the result to its sign, since only that matters: 8 gives 1 - 0 = 1, -8 gives 0 - 1 =
    // -1, and 0 stays 0.
    QCOMPARE((result > 0) - (result < 0), sign);
    // Swapping the versions must turn the sign round, which catches a comparison that handles a
    // shorter version on one side only.
    const int reverse = ReleaseFeed::compareVersions(*y, *x);
    QCOMPARE((reverse > 0) - (reverse < 0), -sign);
}

void TestUpdateFeed::usableFeed_data() {
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("loopbackHttp");
    QTest::addColumn<bool>("usable");
    QTest::newRow("https") << "https://updates.example.org/orvex.json" << false << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("no host") << "https:///orvex.json" << false << false;
    QTest::newRow("user info") << "https://me@updates.example.org/f" << false << false;
    // The loopback flag is on here and still does not help: it makes an exception for http, not
    // for other schemes.
    QTest::newRow("ftp") << "ftp://updates.example.org/f" << true << false;
    // The same address as in the next row, so the flag alone makes the difference.
    QTest::newRow("http loopback, production") << "http://127.0.0.1:8080/f" << false << false;
    QTest::newRow("http loopback, tests") << "http://127.0.0.1:8080/f" << true << true;
    // The name localhost counts as loopback just as the numeric address does.
    QTest::newRow("http localhost, tests") << "http://localhost/f" << true << true;
    QTest::newRow("http IPv6 loopback, tests") << "http://[::1]:9/f" << true << true;
    QTest::newRow("http remote, tests") << "http://updates.example.org/f" << true << false;
    // A private network address is another machine, not loopback, so http to it is refused even in
    // tests.
    QTest::newRow("http private address, tests") << "http://10.0.0.1/f" << true << false;
}

void TestUpdateFeed::usableFeed() {
    QFETCH(QString, feed);
    QFETCH(bool, loopbackHttp);
    QFETCH(bool, usable);
    QCOMPARE(UpdateChecker::usableFeed(QUrl(feed), loopbackHttp), usable);
}

// None of these functions needs a window, so the test runs on a core application and requires no
// display.
QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_updatefeed.moc"
