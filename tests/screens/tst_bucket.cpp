// The bucket browser: row titles under a prefix, the folder size text, the file text with its
// date in the local time zone, the body's states, keys that hold line breaks and bidirectional
// overrides, going into a folder and up, the dashboard link, "Load more" against the fake R2
// endpoint (one page at a time, the button disabled while it loads), and a picture.

#include "AccountScreens.h"

#include "kit/Buttons.h"
#include "kit/Headers.h"
#include "kit/Pills.h"
#include "kit/RowDecor.h"
#include "kit/Titles.h"
#include "screens/account/BucketView.h"
#include "screens/account/Parts.h"

#include <QtTest>

namespace {

const QString bucket = QStringLiteral("media");

S3Object object(const QString& key, qint64 size, std::optional<QDateTime> modified = std::nullopt) {
    return S3Object{key, size, std::move(modified)};
}

QDateTime utc(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute), QTimeZone::utc());
}

QStringList rowTitles(const Kit::PaintedList* list) {
    QStringList out;
    for (int i = 0; i < list->rowCount(); ++i)
        out << list->row(i).title;
    return out;
}

} // namespace

// The text tests call static functions of BucketView and need no screen. Each of the others builds
// its own harness, so no store state passes from one test or data row to the next.
class TestBucket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titles_data();
    void titles();
    void sizeText_data();
    void sizeText();
    void fileText_data();
    void fileText();
    void mediumDate_data();
    void mediumDate();
    void bodyStates_data();
    void bodyStates();
    void untrustedKeysDrawOnOneLine();
    void intoAFolderAndUp();
    void dashboardPath();
    void aThousandObjects();
    void loadMoreListsOnePageAtATime();

private:
    // sizeText() takes no locale, though its expected texts group digits the US way. As a member
    // this lives as long as the test object and so spans every test.
    screentest::UsLocale m_locale;
};

// A title is what remains of the key once as many characters as the prefix has are cut off. A
// folder keeps its closing slash, while a file loses one.
void TestBucket::titles_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("title");
    QTest::newRow("folder at the root") << ""
                                        << "photos/" << true << "photos/";
    QTest::newRow("folder under a prefix") << "photos/"
                                           << "photos/2024/" << true << "2024/";
    QTest::newRow("folder of slashes") << ""
                                       << "/" << true << "/";
    // "a//" less the two characters of "a/" leaves "/", so a folder with an empty name still has a
    // title to click on.
    QTest::newRow("folder under a doubled slash") << "a/"
                                                  << "a//" << true << "/";
    QTest::newRow("file under a prefix") << "photos/2024/"
                                         << "photos/2024/a.jpg" << false << "a.jpg";
    QTest::newRow("file at the root") << ""
                                      << "readme.txt" << false << "readme.txt";
    // A key may end in a slash and still be listed as a file: "a/b/" less "a/" is "b/", and the
    // file title then drops the slash.
    QTest::newRow("file ending in a slash") << "a/"
                                            << "a/b/" << false << "b";
    // "abc/" is four characters long, so the first four of "xyz/d.txt" go although they differ.
    // The caller must pass a path that lies under the prefix.
    QTest::newRow("cut by length, not compared") << "abc/"
                                                 << "xyz/d.txt" << false << "d.txt";
}

void TestBucket::titles() {
    QFETCH(QString, prefix);
    QFETCH(QString, path);
    QFETCH(bool, folder);
    QFETCH(QString, title);
    QCOMPARE(folder ? BucketView::folderTitle(path, prefix) : BucketView::fileTitle(path, prefix),
             title);
}

void TestBucket::sizeText_data() {
    QTest::addColumn<std::optional<FolderSize>>("size");
    QTest::addColumn<QString>("text");
    // No value means the measurement has not ended, which must read differently from a folder
    // measured as empty, two rows below.
    QTest::newRow("measuring") << std::optional<FolderSize>() << "Calculating\u2026";
    QTest::newRow("measured") << std::optional<FolderSize>(FolderSize{30, 2, false})
                              << "30 B \u00b7 2 objects";
    QTest::newRow("empty") << std::optional<FolderSize>(FolderSize{0, 0, false})
                           << "0 B \u00b7 0 objects";
    // The last field marks a measurement that did not cover the whole folder, so both numbers
    // become lower bounds with their own sign. Units are decimal: 5,200,000,000 bytes are 5.2 GB.
    QTest::newRow("partial") << std::optional<FolderSize>(FolderSize{5200000000, 5000, true})
                             << "\u2265 5.2 GB \u00b7 \u2265 5,000 objects";
}

void TestBucket::sizeText() {
    QFETCH(std::optional<FolderSize>, size);
    QFETCH(QString, text);
    QCOMPARE(BucketView::sizeText(size), text);
}

void TestBucket::fileText_data() {
    QTest::addColumn<S3Object>("file");
    QTest::addColumn<QTimeZone>("zone");
    QTest::addColumn<QString>("text");
    const QTimeZone utcZone = QTimeZone::utc();
    // Fixed offsets in seconds, two hours ahead of UTC and seven behind, so no daylight saving
    // rule can shift the expected days.
    const QTimeZone east(2 * 3600);
    const QTimeZone west(-7 * 3600);
    QTest::newRow("no date") << object("a", 42) << utcZone << "42 B";
    // 1,500,000 bytes are 1.5 MB, shown rounded to a whole "2 MB".
    QTest::newRow("a date") << object("a", 1500000, utc(6, 7)) << utcZone
                            << "2 MB \u00b7 May 6, 2024";
    // 23:30 UTC on 6 May is 01:30 on 7 May two hours further east.
    QTest::newRow("late at night, a day on in the east")
        << object("a", 42, utc(6, 23, 30)) << east << "42 B \u00b7 May 7, 2024";
    // 03:00 UTC on 6 May is 20:00 on 5 May seven hours further west.
    QTest::newRow("early, a day back in the west")
        << object("a", 42, utc(6, 3)) << west << "42 B \u00b7 May 5, 2024";
}

// The medium date in the locale's own order and words: no weekday, the month's short name.
void TestBucket::mediumDate_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("US English") << "en_US"
                                << "May 6, 2024";
    QTest::newRow("British English") << "en_GB"
                                     << "6 May 2024";
    QTest::newRow("German") << "de_DE"
                            << "6. Mai 2024";
    QTest::newRow("French") << "fr_FR"
                            << "6 mai 2024";
    // 6 May 2024 is a Monday; the text must end at the day, with nothing left where the weekday
    // would stand.
    QTest::newRow("Japanese: the weekday last") << "ja_JP"
                                                << "2024\u5e745\u67086\u65e5";
    // The comma that would set off the weekday has to go with it, while the full stop after the
    // day belongs to the date and stays.
    QTest::newRow("Hungarian: after a comma, last") << "hu_HU"
                                                    << "2024. m\u00e1j. 6.";
}

void TestBucket::mediumDate() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(BucketView::mediumDate(QDate(2024, 5, 6), QLocale(locale)), text);
}

void TestBucket::fileText() {
    QFETCH(S3Object, file);
    QFETCH(QTimeZone, zone);
    QFETCH(QString, text);
    // The locale is passed in, so the expected texts do not hang on the default one.
    QCOMPARE(BucketView::fileText(file, QLocale(QLocale::English, QLocale::UnitedStates), zone),
             text);
}

// An empty `more` stands for a hidden button, and `moreEnabled` then has no effect. Empty `error`,
// `body` and `rows` likewise mean that the part shows nothing.
void TestBucket::bodyStates_data() {
    QTest::addColumn<BrowseState>("browse");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("more");
    QTest::addColumn<bool>("moreEnabled");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("footer");

    // With nothing listed yet, loading is told by the body text. Once rows are there, as in "the
    // next page loading", the button tells it instead.
    BrowseState loading(bucket);
    loading.loading = true;
    QTest::newRow("loading") << loading << "" << QStringList{} << "" << false << "Loading\u2026"
                             << "0 folders \u00b7 0 files";

    // The error takes the place of "This folder is empty.": after a failed listing nobody knows
    // whether the folder is empty.
    BrowseState failed(bucket, QStringLiteral("photos/"));
    failed.error = QStringLiteral("Access Denied");
    QTest::newRow("error with nothing listed")
        << failed << "Access Denied" << QStringList{} << "" << false << ""
        << "0 folders \u00b7 0 files";

    QTest::newRow("empty") << BrowseState(bucket, QStringLiteral("photos/")) << "" << QStringList{}
                           << "" << false << "This folder is empty."
                           << "0 folders \u00b7 0 files";

    BrowseState listed(bucket, QStringLiteral("photos/"));
    listed.folders = {QStringLiteral("photos/2023/"), QStringLiteral("photos/2024/")};
    listed.files = {object(QStringLiteral("photos/cover.jpg"), 10)};
    QTest::newRow("listed, no further page")
        << listed << "" << QStringList{"2023/", "2024/", "cover.jpg"} << "" << false << ""
        << "2 folders \u00b7 1 files";

    // The presence of a continuation token is what brings up the button.
    BrowseState more = listed;
    more.more = QStringLiteral("token");
    QTest::newRow("listed, a further page")
        << more << "" << QStringList{"2023/", "2024/", "cover.jpg"} << "Load more" << true << ""
        << "2 folders \u00b7 1 files";

    BrowseState moreLoading = more;
    moreLoading.loading = true;
    QTest::newRow("the next page loading")
        << moreLoading << "" << QStringList{"2023/", "2024/", "cover.jpg"} << "Loading\u2026"
        << false << ""
        << "2 folders \u00b7 1 files";

    // A failed next page keeps the rows already listed and leaves the button enabled, so the same
    // page can be asked for again.
    BrowseState moreFailed = more;
    moreFailed.error = QStringLiteral("Internal Error");
    QTest::newRow("the next page failed")
        << moreFailed << "Internal Error" << QStringList{"2023/", "2024/", "cover.jpg"}
        << "Load more" << true << ""
        << "2 folders \u00b7 1 files";
}

void TestBucket::bodyStates() {
    QFETCH(BrowseState, browse);
    QFETCH(QString, error);
    QFETCH(QStringList, rows);
    QFETCH(QString, more);
    QFETCH(bool, moreEnabled);
    QFETCH(QString, body);
    QFETCH(QString, footer);

    screentest::Harness h;
    h.sampleAccount();
    // Set before the screen is shown, so its first build already sees the state under test.
    h.store().setBrowse(browse);
    auto* view = screentest::showOn<BucketView>(h, route::Bucket{bucket});
    QVERIFY(view);

    // The header puts a slash before the prefix: "/" at the root, "/photos/" under "photos/".
    QCOMPARE(view->header()->trailing()->text(), "/" + browse.prefix);
    QCOMPARE(screentest::noteText(view->errorNote()), error);
    QCOMPARE(rowTitles(view->list()), rows);
    QCOMPARE(view->list()->isHidden(), rows.isEmpty());
    QCOMPARE(view->moreButton()->isHidden(), more.isEmpty());
    // Title and enabled state are compared only for a button that is shown.
    if (!more.isEmpty()) {
        QCOMPARE(view->moreButton()->title(), more);
        QCOMPARE(view->moreButton()->isEnabled(), moreEnabled);
    }
    // An unset text and an empty one count as the same here.
    QCOMPARE(view->bodyText()->text().value_or(QString()), body);
    QCOMPARE(view->footerNote()->text(), footer);
    h.savePng(screentest::pictureName(QStringLiteral("bucket")));
}

void TestBucket::untrustedKeysDrawOnOneLine() {
    // The line break sits in the prefix and so in every key below it, which tests the header as
    // well as the rows. U+202E turns the reading direction: "gnp.exe" after it would appear as
    // "exe.png", and "fdp.exe" as "exe.pdf", hiding what the file is.
    BrowseState browse(bucket, QStringLiteral("in\nbox/"));
    browse.folders = {QStringLiteral("in\nbox/\u202Egnp.exe/")};
    browse.files = {
        object(QStringLiteral("in\nbox/invoice\u202Efdp.exe"), 5),
        object(QStringLiteral("in\nbox/") + QString(200, QLatin1Char('x')) + QStringLiteral(".txt"),
               5)};
    // Gives the folder a measured size, so that its subtitle is a size text.
    browse.sizes.insert(browse.folders.front(), FolderSize{5, 1, false});

    screentest::Harness h;
    h.sampleAccount();
    h.store().setBrowse(browse);
    auto* view = screentest::showOn<BucketView>(h, route::Bucket{bucket});
    // Each unwanted character becomes one U+FFFD rather than vanishing, so the user can see that
    // something was there.
    QCOMPARE(view->header()->trailing()->text(), QStringLiteral("/in\ufffdbox/"));
    QCOMPARE(view->list()->row(0).title, QStringLiteral("\ufffdgnp.exe/"));
    QCOMPARE(view->list()->row(1).title, QStringLiteral("invoice\ufffdfdp.exe"));
    // The ids keep the keys as they are: going into the folder asks for its real path.
    QCOMPARE(view->list()->rowId(0), BucketView::folderId(browse.folders.front()));

    // Each row keeps its one line of title over its subtitle.
    h.savePng(QStringLiteral("bucket-untrusted"));
    Kit::PaintedList* list = view->list();
    QCOMPARE(list->rowCount(), 3);
    // 134 pixels for three rows of 44; a title that broke onto a second line would make its row
    // taller and spoil the sum.
    QCOMPARE(list->height(), 3 * 44 + 2);
}

void TestBucket::intoAFolderAndUp() {
    // Without an API client nothing is listed: only the browse state and the route move.
    BrowseState browse(bucket, QStringLiteral("photos/"));
    // Folders come before files, so row 0 is the folder and row 1 the file in the clicks below.
    browse.folders = {QStringLiteral("photos/2024/")};
    browse.files = {object(QStringLiteral("photos/cover.jpg"), 10)};
    screentest::Harness h;
    h.sampleAccount();
    h.store().setBrowse(browse);
    auto* view = screentest::showOn<BucketView>(h, route::Bucket{bucket});

    // A file opens nothing.
    QTest::mouseClick(view->list(), Qt::LeftButton, {}, view->list()->rowRect(1).center());
    QCOMPARE(h.store().browse().prefix, QStringLiteral("photos/"));
    QTest::mouseClick(view->list(), Qt::LeftButton, {}, view->list()->rowRect(0).center());
    h.settle();
    QCOMPARE(h.store().browse().prefix, QStringLiteral("photos/2024/"));
    QCOMPARE(h.store().browse().bucket, bucket);
    // The route names just the bucket and the prefix lives in the browse state, so moving between
    // folders keeps the screen and `view` stays valid.
    QCOMPARE(h.screen<BucketView>(), view); // the same screen, another folder
    QCOMPARE(view->header()->trailing()->text(), QStringLiteral("/photos/2024/"));

    QTest::mouseClick(view->header()->back(), Qt::LeftButton);
    h.settle();
    // Going up drops the last segment: "photos/2024/" becomes "photos/", then the empty prefix of
    // the bucket's root.
    QCOMPARE(h.store().browse().prefix, QStringLiteral("photos/"));
    QTest::mouseClick(view->header()->back(), Qt::LeftButton);
    h.settle();
    QCOMPARE(h.store().browse().prefix, QString());
    QCOMPARE(view->header()->trailing()->text(), QStringLiteral("/"));
    // With no prefix left to shorten, back leaves the bucket, and it is the route that changes.
    QTest::mouseClick(view->header()->back(), Qt::LeftButton);
    QCOMPARE(h.store().route(), Route(route::R2{}));
}

void TestBucket::dashboardPath() {
    screentest::Harness h;
    h.sampleAccount();
    h.store().setBrowse(BrowseState(bucket));
    auto* view = screentest::showOn<BucketView>(h, route::Bucket{bucket});
    QCOMPARE(view->dashboardLink()->path(), QStringLiteral("a/r2/default/buckets/media"));
    // The first segment comes from the store's accounts. Without any it is empty but its slash
    // stays, and the link on the open screen follows the change.
    h.store().setAccounts({});
    h.settle();
    QCOMPARE(view->dashboardLink()->path(), QStringLiteral("/r2/default/buckets/media"));
}

void TestBucket::aThousandObjects() {
    BrowseState browse(bucket);
    browse.folders = {QStringLiteral("logs/")};
    // Numbers are padded to four digits, so 7 gives "file-0007.bin", and each file's size is its
    // index in bytes.
    for (int i = 0; i < 1000; ++i)
        browse.files.push_back(
            object(QStringLiteral("file-%1.bin").arg(i, 4, 10, QLatin1Char('0')), i, utc(1, 8)));
    browse.more = QStringLiteral("next");
    screentest::Harness h;
    h.sampleAccount();
    h.store().setBrowse(browse);
    auto* view = screentest::showOn<BucketView>(h, route::Bucket{bucket});
    Kit::PaintedList* list = view->list();
    // One folder and 1000 files: the folder is row 0, so the file with index 999 is row 1000.
    QCOMPARE(list->rowCount(), 1001);
    QCOMPARE(list->row(1000).title, QStringLiteral("file-0999.bin"));
    // The day comes first because the fake seams give the root the C locale, not the US one the
    // text tests pass.
    QCOMPARE(list->row(1000).subtitle,
             std::optional<QString>(QStringLiteral("999 B \u00b7 1 May 2024")));
    QCOMPARE(view->footerNote()->text(), QStringLiteral("1 folders \u00b7 1000 files"));

    // A store change elsewhere leaves the list alone; the folder's measurement changes its row.
    const quint64 generation = list->generation();
    // This is the store's general loading flag, not the one in the browse state, so nothing the
    // list shows has changed.
    h.store().setLoading(true);
    h.settle();
    QCOMPARE(list->generation(), generation);
    browse.sizes.insert(QStringLiteral("logs/"), FolderSize{2000000, 3, false});
    h.store().setBrowse(browse);
    h.settle();
    QCOMPARE(list->row(0).subtitle,
             std::optional<QString>(QStringLiteral("2 MB \u00b7 3 objects")));
    QCOMPARE(list->row(1000).title, QStringLiteral("file-0999.bin"));
    // The browse state set again still holds its continuation token, so the button has to stay.
    QVERIFY(!view->moreButton()->isHidden());
}

void TestBucket::loadMoreListsOnePageAtATime() {
    screentest::LiveAccount live;
    QVERIFY(live.signIn());
    // Keys are listed in order and a page holds 1000 entries. "a/x" collapses into the folder
    // "a/", which with the 999 files fills the first page; "g/y" and "h.txt" are left for the
    // second.
    live.s3.put(bucket, QStringLiteral("a/x"), 1);
    live.s3.putMany(bucket, QStringLiteral("f"), 999, 2);
    live.s3.put(bucket, QStringLiteral("g/y"), 3);
    live.s3.put(bucket, QStringLiteral("h.txt"), 5);
    live.store().openBucket(bucket);
    live.h->show();
    QVERIFY(live.listed());
    live.h->settle();
    auto* view = live.h->screen<BucketView>();
    QVERIFY(view);
    QCOMPARE(view->list()->rowCount(), 1000);
    QCOMPARE(view->moreButton()->title(), QStringLiteral("Load more"));
    QVERIFY(view->moreButton()->isEnabled());

    // The next page is held: the button reads "Loading…" and a second press lists nothing.
    live.s3.holdIf = [](const S3Listing& l) { return l.continuation.has_value() && l.delimiter; };
    QTest::mouseClick(view->moreButton(), Qt::LeftButton);
    // Waits until the server really holds the request; checking the button earlier could pass or
    // fail by timing.
    QVERIFY(account_fixture::holding(live.s3.http()));
    live.h->settle();
    QCOMPARE(view->moreButton()->title(), QStringLiteral("Loading\u2026"));
    QVERIFY(!view->moreButton()->isEnabled());
    view->moreButton()->click();   // disabled: ignored
    live.store().loadBrowse(true); // and the store refuses a second page meanwhile
    // Cleared first, so a further page request would be answered and counted below instead of
    // being held.
    live.s3.holdIf = nullptr;
    // One held reply means that neither the second click nor the direct loadBrowse() call sent a
    // request of its own.
    QCOMPARE(live.s3.release(), 1);
    QVERIFY(live.listed());
    live.h->settle();

    // The first page carries no continuation token. In S3 a delimiter groups keys into folders, so
    // a listing without one is not a page of this screen and must not count.
    const auto nextPages = [](const S3Listing& l) {
        return l.continuation.has_value() && l.delimiter;
    };
    QCOMPARE(live.s3.countListings(nextPages), 1);
    // 1000 entries from the first page and two from the second: 2 folders and 1000 files.
    QCOMPARE(view->list()->rowCount(), 1002);
    // Folders first, then files: the new folder joins the folders, the new file the files.
    QCOMPARE(view->list()->row(1).title, QStringLiteral("g/"));
    QCOMPARE(view->list()->row(1001).title, QStringLiteral("h.txt"));
    // The last page brings no continuation token, so there is nothing more to load.
    QVERIFY(view->moreButton()->isHidden());
    QCOMPARE(view->footerNote()->text(), QStringLiteral("2 folders \u00b7 1000 files"));
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in
// moc's output, required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestBucket)
#include "tst_bucket.moc"
