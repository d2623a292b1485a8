// The bucket browser end to end: the store derives its R2 credentials from the token through the
// fake API and lists through the fake R2 endpoint, which checks every signature. Covered: going
// up, the folder's marker object, folder measurements at their page limit, "Load more", errors,
// a folder change while a listing or a measurement runs, and a token or account switch.

#include "AccountFixture.h"

#include <QElapsedTimer>

#include <limits>

using namespace account_fixture;

namespace {

const QString bucket = QStringLiteral("media");

QStringList keys(const std::vector<S3Object>& files) {
    QStringList out;
    for (const S3Object& o : files)
        out << o.key;
    return out;
}

// "count bytes" and " partial" when it is.
QString sizeText(const FolderSize& size) {
    return QStringLiteral("%1 %2%3")
        .arg(size.count)
        .arg(size.bytes)
        .arg(size.partial ? " partial" : "");
}

bool delimited(const S3Listing& l) {
    return l.delimiter.has_value();
}

} // namespace

class TestBrowse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensTheBucketRoot();
    void goingUp_data();
    void goingUp();
    void leavingKeepsTheStateUntilTheNextBucket();
    void markerObjectIsNeitherFileNorFolder();
    void folderMeasurement_data();
    void folderMeasurement();
    void loadMoreAppendsAndMeasuresOnlyNewFolders();
    void loadMoreTwiceOrWithoutTokenListsNothingTwice();
    void errorAfterAFirstPageKeepsWhatWasListed();
    void replyThatIsNotAListing_data();
    void replyThatIsNotAListing();
    void folderChangeDropsTheEarlierListing_data();
    void folderChangeDropsTheEarlierListing();
    void folderChangeStopsMeasurements();
    void oddKeysStillList();
    void sizesAreWholeAndSumsSaturate();
    void measurementsRunAFewAtATime();
    void leavingAFolderStopsItsMeasurements();
    void wrongCredentialsAreRefused_data();
    void wrongCredentialsAreRefused();
    void namesNeedingEncoding();
    void tokenSwitchWhileListing();
    void accountSwitchWhileListing();
    void r2RequestsUseTheStoresTimeOut();

private:
    const BrowseState& state() const { return f->store->browse(); }
    // Waits until the listing and every measurement it started have finished.
    bool settled() {
        AppStore& s = *f->store;
        return drain() && !s.browse().loading;
    }
    // The bucket of "Load more": a folder, 999 files (one full page), then a folder and a file.
    void fillTwoPages() {
        f->s3.put(bucket, "a/x", 1);
        f->s3.putMany(bucket, "f", 999, 2);
        f->s3.put(bucket, "g/y", 3);
        f->s3.put(bucket, "g/z", 4);
        f->s3.put(bucket, "h.txt", 5);
    }

    std::unique_ptr<Fixture> f;
};

void TestBrowse::init() {
    f = std::make_unique<Fixture>();
    QVERIFY(f->signIn());
}

void TestBrowse::cleanup() {
    f.reset();
}

void TestBrowse::opensTheBucketRoot() {
    f->s3.put(bucket, "readme.txt", 42);
    f->s3.put(bucket, "a/1.jpg", 10);
    f->s3.put(bucket, "a/2.jpg", 20);
    f->s3.put(bucket, "b/c/d.txt", 5);
    const qint64 gen = f->store->browseGen();

    f->store->openBucket(bucket);
    QCOMPARE(f->store->route(), Route(route::Bucket{bucket}));
    QCOMPARE(f->store->browseGen(), gen + 1);
    QVERIFY(state().loading);
    QVERIFY(settled());

    QCOMPARE(state().bucket, bucket);
    QCOMPARE(state().prefix, QString());
    QCOMPARE(state().folders, (QStringList{"a/", "b/"}));
    QCOMPARE(state().files.size(), size_t(1));
    const S3Object& file = state().files.front();
    QCOMPARE(file.key, QString("readme.txt"));
    QCOMPARE(file.size, qint64(42));
    QCOMPARE(file.modified, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), QTimeZone::utc()));
    QCOMPARE(state().more, std::nullopt);
    QCOMPARE(state().error, std::nullopt);
    QCOMPARE(sizeText(state().sizes.value("a/")), QString("2 30"));
    QCOMPARE(sizeText(state().sizes.value("b/")), QString("1 5"));
    QCOMPARE(f->s3.refused(), 0);
    // The credentials came from the token: its id once, then the cached client.
    QCOMPARE(f->count("GET", "/user/tokens/verify"), 1);
    QCOMPARE(f->s3.countListings(delimited), 1);
    QCOMPARE(f->s3.countListings([](const S3Listing& l) { return !l.delimiter; }), 2);
}

void TestBrowse::goingUp_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("one level") << "photos/2024/"
                               << "photos/";
    QTest::newRow("to the root") << "photos/"
                                 << "";
    QTest::newRow("doubled slashes") << "a//b/"
                                     << "a/";
    QTest::newRow("slashes only") << "///"
                                  << "";
}

void TestBrowse::goingUp() {
    QFETCH(QString, from);
    QFETCH(QString, to);

    f->s3.put(bucket, "photos/2024/x.jpg", 1);
    f->store->openBucket(bucket);
    f->store->browseInto(from);
    QVERIFY(settled());
    const qint64 gen = f->store->browseGen();

    f->store->browseUp();
    QCOMPARE(f->store->browseGen(), gen + 1);
    QCOMPARE(state().bucket, bucket);
    QCOMPARE(state().prefix, to);
    QCOMPARE(f->store->route(), Route(route::Bucket{bucket}));
    QVERIFY(settled());
    QList<S3Listing> folderListings = f->s3.listings();
    folderListings.removeIf([](const S3Listing& l) { return !l.delimiter; });
    QCOMPARE(folderListings.constLast().prefix, to);
}

void TestBrowse::leavingKeepsTheStateUntilTheNextBucket() {
    f->s3.put(bucket, "a/1", 1);
    f->s3.put(bucket, "top", 1);
    f->s3.addBucket("other");
    f->store->setRoute(route::R2{});
    f->store->openBucket(bucket);
    QVERIFY(settled());
    const BrowseState listed = state();
    const qint64 gen = f->store->browseGen();

    f->store->browseUp();
    QCOMPARE(f->store->route(), Route(route::R2{}));
    QCOMPARE(f->store->browseGen(), gen + 1);
    QCOMPARE(state(), listed);

    f->store->openBucket("other");
    QCOMPARE(state(), [] {
        BrowseState fresh("other");
        fresh.loading = true;
        return fresh;
    }());
    QVERIFY(settled());
    QVERIFY(state().folders.isEmpty() && state().files.empty() && state().sizes.isEmpty());
}

// A zero-byte object named like its folder is the folder itself: it is not listed as a file
// there, but the folder's measurement counts it.
void TestBrowse::markerObjectIsNeitherFileNorFolder() {
    f->s3.put(bucket, "docs/", 0);
    f->s3.put(bucket, "docs/a.txt", 3);
    f->s3.put(bucket, "docs/sub/b.txt", 4);
    f->store->openBucket(bucket);
    QVERIFY(settled());
    QCOMPARE(state().folders, QStringList{"docs/"});
    QCOMPARE(sizeText(state().sizes.value("docs/")), QString("3 7"));

    f->store->browseInto("docs/");
    QVERIFY(settled());
    QCOMPARE(keys(state().files), QStringList{"docs/a.txt"});
    QCOMPARE(state().folders, QStringList{"docs/sub/"});
    QCOMPARE(sizeText(state().sizes.value("docs/sub/")), QString("1 4"));
}

// A measurement reads at most five pages of 1000 objects.
void TestBrowse::folderMeasurement_data() {
    QTest::addColumn<int>("objects");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("pages");

    QTest::newRow("one full page") << 1000 << "1000 3000" << 1;
    QTest::newRow("one more than a page") << 1001 << "1001 3003" << 2;
    QTest::newRow("exactly 5,000: five pages, exact") << 5000 << "5000 15000" << 5;
    QTest::newRow("5,001: partial at 5,000") << 5001 << "5000 15000 partial" << 5;
}

void TestBrowse::folderMeasurement() {
    QFETCH(int, objects);
    QFETCH(QString, size);
    QFETCH(int, pages);

    f->s3.putMany(bucket, "big/", objects, 3);
    f->store->openBucket(bucket);
    QVERIFY(settled());
    QCOMPARE(state().folders, QStringList{"big/"});
    QCOMPARE(sizeText(state().sizes.value("big/")), size);
    QCOMPARE(f->s3.countListings([](const S3Listing& l) { return !l.delimiter; }), pages);
}

void TestBrowse::loadMoreAppendsAndMeasuresOnlyNewFolders() {
    fillTwoPages();
    f->store->openBucket(bucket);
    QVERIFY(settled());
    QCOMPARE(state().folders, QStringList{"a/"});
    QCOMPARE(state().files.size(), size_t(999));
    QVERIFY(state().more);
    QCOMPARE(state().sizes.keys(), QStringList{"a/"});

    await(f->store->loadBrowse(true));
    QVERIFY(settled());
    QCOMPARE(state().folders, (QStringList{"a/", "g/"}));
    QCOMPARE(state().files.size(), size_t(1000));
    QCOMPARE(state().files.front().key, QString("f000000"));
    QCOMPARE(state().files.back().key, QString("h.txt"));
    QCOMPARE(state().more, std::nullopt);
    QCOMPARE(sizeText(state().sizes.value("g/")), QString("2 7"));
    QCOMPARE(f->s3.countListings([](const S3Listing& l) { return l.prefix == "a/"; }), 1);
    QCOMPARE(f->s3.countListings([](const S3Listing& l) { return l.prefix == "g/"; }), 1);
}

// A page is listed once: a second "Load more" while one is on its way does nothing, and one with
// no page left does nothing either.
void TestBrowse::loadMoreTwiceOrWithoutTokenListsNothingTwice() {
    fillTwoPages();
    f->store->openBucket(bucket);
    QVERIFY(settled());

    QCoro::Task<> first = f->store->loadBrowse(true);
    QCoro::Task<> second = f->store->loadBrowse(true);
    await(std::move(second));
    await(std::move(first));
    QVERIFY(settled());
    QCOMPARE(state().files.size(), size_t(1000));
    QCOMPARE(state().folders, (QStringList{"a/", "g/"}));
    QCOMPARE(f->s3.countListings([](const S3Listing& l) { return l.continuation.has_value(); }), 1);

    const int listed = f->s3.listings().size();
    await(f->store->loadBrowse(true));
    QCOMPARE(f->s3.listings().size(), listed);
    QCOMPARE(state().files.size(), size_t(1000));
    QVERIFY(!state().loading);
}

void TestBrowse::errorAfterAFirstPageKeepsWhatWasListed() {
    fillTwoPages();
    f->store->openBucket(bucket);
    QVERIFY(settled());
    const std::optional<QString> token = state().more;
    QVERIFY(token);

    f->s3.fail(500, "InternalError", "We encountered an internal error. Please try again.");
    await(f->store->loadBrowse(true));
    QVERIFY(!state().loading);
    QCOMPARE(state().error, QString("We encountered an internal error. Please try again."));
    QCOMPARE(state().folders, QStringList{"a/"});
    QCOMPARE(state().files.size(), size_t(999));
    QCOMPARE(state().more, token);

    // "Load more" again once the endpoint answers.
    f->s3.clearFailure();
    await(f->store->loadBrowse(true));
    QVERIFY(settled());
    QCOMPARE(state().error, std::nullopt);
    QCOMPARE(state().folders, (QStringList{"a/", "g/"}));
    QCOMPARE(state().files.size(), size_t(1000));
}

// A 200 reply that is no listing (a proxy's sign-in page) fails the page, "Load more" or the
// measurement it answers: nothing reads as an empty folder or a size of nothing.
void TestBrowse::replyThatIsNotAListing_data() {
    QTest::addColumn<QString>("stage");
    QTest::newRow("a folder's first page") << "first page";
    QTest::newRow("Load more") << "load more";
    QTest::newRow("a folder measurement") << "measurement";
}

void TestBrowse::replyThatIsNotAListing() {
    QFETCH(QString, stage);

    fillTwoPages();
    const ScriptedReply html = ScriptedReply::text(
        200, "<!DOCTYPE html><html><body>Sign in to continue</body></html>", "text/html");
    const QString message =
        QStringLiteral("R2 answered with something that is not a bucket listing (HTTP 200).");
    if (stage == "first page") {
        f->s3.answerWith(html);
        f->store->openBucket(bucket);
        QVERIFY(settled());
        QCOMPARE(state().error, message);
        QVERIFY(state().folders.isEmpty());
        QVERIFY(state().files.empty());
    } else if (stage == "load more") {
        f->store->openBucket(bucket);
        QVERIFY(settled());
        const std::optional<QString> token = state().more;
        QVERIFY(token);
        f->s3.answerWith(html);
        await(f->store->loadBrowse(true));
        QVERIFY(!state().loading);
        QCOMPARE(state().error, message);
        QCOMPARE(state().files.size(), size_t(999));
        QCOMPARE(state().more, token); // "Load more" stays to be tried again
    } else {
        f->s3.answerWith(html, [](const S3Listing& l) { return !l.delimiter; });
        f->store->openBucket(bucket);
        QVERIFY(settled());
        QCOMPARE(state().error, std::nullopt);
        QCOMPARE(state().folders, QStringList{"a/"});
        QCOMPARE(f->s3.countListings([](const S3Listing& l) { return l.prefix == "a/"; }), 1);
        QVERIFY(!state().sizes.contains("a/")); // not known, rather than 0 objects
    }
}

// Opening another folder while a listing runs: the earlier listing's page or error is dropped.
void TestBrowse::folderChangeDropsTheEarlierListing_data() {
    QTest::addColumn<bool>("failing");
    QTest::newRow("a late page") << false;
    QTest::newRow("a late error") << true;
}

void TestBrowse::folderChangeDropsTheEarlierListing() {
    QFETCH(bool, failing);

    f->s3.put(bucket, "a/1", 1);
    f->s3.put(bucket, "a/sub/2", 2);
    f->s3.put(bucket, "c/3", 3);
    f->store->openBucket(bucket);
    QVERIFY(settled());

    f->s3.holdIf = [](const S3Listing& l) { return l.prefix == "a/" && l.delimiter; };
    if (failing)
        f->s3.fail(503, "SlowDown", "Please reduce your request rate.");
    f->store->browseInto("a/");
    QVERIFY(holding(f->s3.http()));
    f->s3.clearFailure();
    f->store->browseInto("c/");
    QVERIFY(QTest::qWaitFor([this] { return !state().loading; }));
    f->s3.release();
    QVERIFY(settled());

    QCOMPARE(state().prefix, QString("c/"));
    QCOMPARE(keys(state().files), QStringList{"c/3"});
    QVERIFY(state().folders.isEmpty());
    QVERIFY(state().sizes.isEmpty());
    QCOMPARE(state().error, std::nullopt);
    QCOMPARE(f->s3.countListings([](const S3Listing& l) { return l.prefix == "a/sub/"; }), 0);
}

// A measurement whose first page comes back after a folder change asks for no further page and
// records nothing.
void TestBrowse::folderChangeStopsMeasurements() {
    f->s3.putMany(bucket, "a/", 1500, 1);
    f->s3.holdIf = [](const S3Listing& l) { return l.prefix == "a/" && !l.delimiter; };
    f->store->openBucket(bucket);
    QVERIFY(holding(f->s3.http()));
    QCOMPARE(state().folders, QStringList{"a/"});

    f->s3.holdIf = nullptr;
    f->store->browseInto("a/");
    QVERIFY(QTest::qWaitFor([this] { return !state().loading; }));
    f->s3.release();
    QVERIFY(settled());

    QCOMPARE(f->s3.countListings([](const S3Listing& l) { return !l.delimiter; }), 1);
    QVERIFY(state().sizes.isEmpty());
    QCOMPARE(state().files.size(), size_t(1000));
}

// Keys that XML 1.0 or UTF-8 cannot carry (a control character, by reference or raw, and a byte
// that is not UTF-8) cost neither the folder's listing nor a folder's size: each reads with
// U+FFFD in its place, and every other key stays.
void TestBrowse::oddKeysStillList() {
    f->s3.put(bucket, "a/plain.txt", 1);
    f->s3.put(bucket, "a/esc\x1B.txt", 2); // written raw by the fake endpoint
    f->s3.answerWith(ScriptedReply::text(
                         200,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult>"
                         "<Name>media</Name><Prefix></Prefix><Delimiter>/</Delimiter>"
                         "<IsTruncated>false</IsTruncated>"
                         "<Contents><Key>esc&#x1B;.txt</Key><Size>4</Size></Contents>"
                         "<Contents><Key>caf\xE9.txt</Key><Size>5</Size></Contents>"
                         "<Contents><Key>plain.txt</Key><Size>6</Size></Contents>"
                         "<CommonPrefixes><Prefix>a/</Prefix></CommonPrefixes></ListBucketResult>",
                         "application/xml"),
                     [](const S3Listing& l) { return l.delimiter && l.prefix.isEmpty(); });
    f->store->openBucket(bucket);
    QVERIFY(settled());

    QCOMPARE(state().error, std::nullopt);
    QCOMPARE(keys(state().files), (QStringList{"esc\uFFFD.txt", "caf\uFFFD.txt", "plain.txt"}));
    QCOMPARE(state().folders, QStringList{"a/"});
    QCOMPARE(sizeText(state().sizes.value("a/")), QString("2 3"));
}

// A size is a whole number of bytes, never below zero, and a folder's sum never overflows.
void TestBrowse::sizesAreWholeAndSumsSaturate() {
    f->s3.answerWith(ScriptedReply::text(200,
                                         "<ListBucketResult><IsTruncated>false</IsTruncated>"
                                         "<Contents><Key>negative</Key><Size>-5</Size></Contents>"
                                         "<Contents><Key>huge</Key><Size>1e308</Size></Contents>"
                                         "<Contents><Key>fraction</Key><Size>1.5</Size></Contents>"
                                         "<CommonPrefixes><Prefix>big/</Prefix></CommonPrefixes>"
                                         "</ListBucketResult>",
                                         "application/xml"),
                     [](const S3Listing& l) { return l.delimiter.has_value(); });
    // Each larger than the largest qint64: each counts as that, and so does their sum.
    f->s3.put(bucket, "big/1", 9.3e18);
    f->s3.put(bucket, "big/2", 9.3e18);
    f->store->openBucket(bucket);
    QVERIFY(settled());

    QCOMPARE(state().error, std::nullopt);
    QCOMPARE(keys(state().files), (QStringList{"negative", "huge", "fraction"}));
    for (const S3Object& o : state().files)
        QCOMPARE(o.size, qint64(0));
    const FolderSize big = state().sizes.value("big/");
    QCOMPARE(big.count, qint64(2));
    QCOMPARE(big.bytes, std::numeric_limits<qint64>::max());
}

// A page of many folders is measured a few folders at a time: the network queue, whose time-out
// runs from the moment a request is queued, never holds them all, so each folder gets its size
// even when the endpoint answers slowly.
void TestBrowse::measurementsRunAFewAtATime() {
    f = std::make_unique<Fixture>();
    f->requestTimeout = std::chrono::milliseconds(1500);
    QVERIFY(f->signIn());
    for (int i = 0; i < 150; ++i)
        f->s3.put(bucket, QStringLiteral("d%1/x").arg(i, 3, 10, QLatin1Char('0')), 1);
    f->s3.delayMs = 100;
    f->store->openBucket(bucket);
    QVERIFY(settled());

    QCOMPARE(state().folders.size(), 150);
    QCOMPARE(state().sizes.size(), 150);
    for (const QString& folder : state().folders)
        QCOMPARE(sizeText(state().sizes.value(folder)), QString("1 1"));
}

// Leaving a folder stops its measurements: none starts after, and the few under way leave
// room for the next folder's listing, which does not wait behind them.
void TestBrowse::leavingAFolderStopsItsMeasurements() {
    for (int i = 0; i < 30; ++i)
        f->s3.put(bucket, QStringLiteral("d%1/x").arg(i, 2, 10, QLatin1Char('0')), 1);
    f->s3.holdIf = [](const S3Listing& l) { return !l.delimiter; };
    f->store->openBucket(bucket);
    QVERIFY(holding(f->s3.http(), 4));
    QTest::qWait(200);
    QCOMPARE(f->s3.http().heldCount(), 4);

    f->store->browseInto("d00/");
    QVERIFY(QTest::qWaitFor([this] { return !state().loading; }, 5000));
    QCOMPARE(keys(state().files), QStringList{"d00/x"});
    f->s3.holdIf = nullptr;
    f->s3.release();
    QVERIFY(settled());

    QCOMPARE(f->s3.countListings([](const S3Listing& l) { return !l.delimiter; }), 4);
    QVERIFY(state().sizes.isEmpty());
}

// The endpoint checks every signature: credentials other than the token's are refused, and the
// refusal is what the browser shows.
void TestBrowse::wrongCredentialsAreRefused_data() {
    QTest::addColumn<QString>("accessKey");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("message");

    const QString denied = QString::fromUtf8("Access denied. The token needs Workers R2 Storage "
                                             "\u00B7 Read. ");
    QTest::newRow("another secret")
        << tokenID << secretOf("another token")
        << denied + "The request signature we calculated does not match the signature you "
                    "provided. Check your secret access key and signing method.";
    QTest::newRow("another key id")
        << "another-id" << secretOf(token)
        << denied + "The AWS Access Key Id you provided does not exist in our records.";
}

void TestBrowse::wrongCredentialsAreRefused() {
    QFETCH(QString, accessKey);
    QFETCH(QString, secret);
    QFETCH(QString, message);

    f->s3.put(bucket, "a/1", 1);
    f->s3.setCredentials(accessKey, secret);
    f->store->openBucket(bucket);
    QVERIFY(settled());
    QCOMPARE(state().error, message);
    QVERIFY(state().folders.isEmpty() && state().files.empty());
    QCOMPARE(f->s3.refused(), 1);
    QVERIFY(f->s3.listings().isEmpty());
}

// Bucket names and prefixes travel only through the signed client: a name with a space, and
// prefixes with spaces and non-ASCII letters, are listed and measured with valid signatures.
void TestBrowse::namesNeedingEncoding() {
    const QString odd = QStringLiteral("my bucket");
    f->s3.put(odd, QString::fromUtf8("my docs/été/a+b=c&d.txt"), 9);
    f->store->openBucket(odd);
    QVERIFY(settled());
    QCOMPARE(state().folders, QStringList{"my docs/"});
    QCOMPARE(sizeText(state().sizes.value("my docs/")), QString("1 9"));

    f->store->browseInto("my docs/");
    QVERIFY(settled());
    QCOMPARE(state().folders, QStringList{QString::fromUtf8("my docs/été/")});
    f->store->browseInto(QString::fromUtf8("my docs/été/"));
    QVERIFY(settled());
    QCOMPARE(keys(state().files), QStringList{QString::fromUtf8("my docs/été/a+b=c&d.txt")});
    QCOMPARE(f->s3.refused(), 0);
}

// Signing out while a listing waits: the browser starts over fresh and the late page is dropped.
void TestBrowse::tokenSwitchWhileListing() {
    f->s3.put(bucket, "a/1", 1);
    f->s3.holdIf = [](const S3Listing&) { return true; };
    f->store->openBucket(bucket);
    QVERIFY(holding(f->s3.http()));
    const qint64 gen = f->store->browseGen();

    await(f->store->signOut());
    QCOMPARE(f->store->browseGen(), gen + 1);
    QCOMPARE(state(), BrowseState());
    f->s3.release();
    QVERIFY(drain());
    QCOMPARE(state(), BrowseState());
}

// Switching accounts while a listing waits: the other account's page never lands.
void TestBrowse::accountSwitchWhileListing() {
    f->s3.put(bucket, "a/1", 1);
    f->s3.put(bucket, "top", 1);
    f->s3.holdIf = [](const S3Listing&) { return true; };
    f->store->openBucket(bucket);
    QVERIFY(holding(f->s3.http()));

    f->store->selectAccount(Account{"acc-2", "Other"});
    f->s3.holdIf = nullptr;
    f->s3.release();
    QVERIFY(settle(*f->store) && drain());
    QVERIFY(state().folders.isEmpty());
    QVERIFY(state().files.empty());
    QVERIFY(state().sizes.isEmpty());
    // The account switch does not reset the browser, so the dropped listing ends its own loading.
    QVERIFY(!state().loading);
    QCOMPARE(state().error, std::nullopt);
}

// The token look-ups that derive the R2 credentials and the listings they sign wait as long as
// any other request of the store, not the network layer's default.
void TestBrowse::r2RequestsUseTheStoresTimeOut() {
    Fixture g;
    g.requestTimeout = std::chrono::milliseconds(400);
    QVERIFY(g.signIn());
    g.s3.put(bucket, "a.txt", 1);
    ScriptedReply stalled = ScriptedReply::json(200, ok(R"({"id":"token-id-1"})"));
    stalled.hold = true;
    g.server.script("GET", api + "/user/tokens/verify", {stalled});
    g.server.script("GET", api + "/accounts/acc-1/tokens/verify", {stalled});

    // Neither look-up answers: the listing fails within the two time-outs.
    QElapsedTimer clock;
    clock.start();
    g.store->openBucket(bucket);
    QVERIFY(QTest::qWaitFor([&] { return !g.store->browse().loading; }, 10000));
    QCOMPARE(g.store->browse().error,
             std::optional<QString>("Couldn't read the token id needed to sign R2 requests."));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    g.server.release();

    // The credentials come; the listing itself stalls.
    g.server.script("GET", api + "/user/tokens/verify",
                    {ScriptedReply::json(200, ok(R"({"id":"token-id-1"})"))});
    g.s3.holdIf = [](const S3Listing&) { return true; };
    clock.restart();
    g.store->openBucket(bucket);
    QVERIFY(QTest::qWaitFor([&] { return !g.store->browse().loading; }, 10000));
    QVERIFY(g.store->browse().error);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(g.store->browse().files.empty());
    g.s3.holdIf = nullptr;
    g.s3.release();
}

QTEST_GUILESS_MAIN(TestBrowse)
#include "tst_browse.moc"
