// The screenshot mode in process: the twelve pictures and nothing else in the folder, none of them
// alike, no request to the API, the updater never asked to check, the user's preferences neither
// changing the pictures nor touched, the same bytes from every run, nothing
// written without a folder, and what each picture must show (the selected tab, the footer's
// primary button, the orange cloud of a proxied record, the one dark bar of the traffic chart,
// the active profile, the footer bar drawn whole).

#include "app/Snapshot.h"
#include "app/updates/UpdateChecker.h"
#include "core/Updater.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A live-channel updater that counts every request to check or to change automatic checks.
class LiveUpdater : public Updater {
    Q_OBJECT
public:
    bool isEnabled() const override { return true; }
    bool canCheck() const override { return true; }
    bool automaticallyChecks() const override { return true; }
    void setAutomaticallyChecks(bool) override { ++asked; }
    void checkForUpdates() override { ++asked; }
    QString version() const override { return QStringLiteral("1.4.2"); }

    int asked = 0;
};

const QDateTime kNow =
    Snapshot::moment(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 41), QTimeZone::utc()));

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList pngNames() {
    QStringList files;
    for (const QString& name : Snapshot::names())
        files.append(name + QStringLiteral(".png"));
    files.sort();
    return files;
}

// The colour at a point of the design (two pixels to the point).
QColor at(const QImage& image, qreal x, qreal y) {
    return image.pixelColor(int(x * 2), int(y * 2));
}

bool contains(const QImage& image, const QRectF& points, const QColor& colour) {
    for (int y = int(points.top() * 2); y < int(points.bottom() * 2); ++y)
        for (int x = int(points.left() * 2); x < int(points.right() * 2); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// How many separate stretches of the colour lie along the row at height y, between x0 and x1.
int runs(const QImage& image, qreal y, qreal x0, qreal x1, const QColor& colour) {
    int count = 0;
    bool inside = false;
    for (int x = int(x0 * 2); x < int(x1 * 2); ++x) {
        const bool match = image.pixelColor(x, int(y * 2)) == colour;
        if (match && !inside)
            ++count;
        inside = match;
    }
    return count;
}

// The footer bar's top in pixels: going up the left margin from the bottom, the paper of the bar
// and then its hairline; -1 when the picture has no such bar.
int footerTop(const QImage& image) {
    const QColor paper(250, 250, 250);
    const QColor hairline(232, 232, 232); // black at 0.07 over the paper
    int y = image.height() - 1;
    while (y >= 0 && image.pixelColor(4, y) == paper)
        --y;
    const int paperTop = y + 1;
    while (y >= 0 && image.pixelColor(4, y) == hairline)
        --y;
    return paperTop - (y + 1) == 2 ? y + 1 : -1; // one point high
}

const QColor kInk(10, 10, 10);
const QColor kWhite(255, 255, 255);
const QColor kStone(244, 244, 244);

} // namespace

class TestSnapshot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void writesEveryScreenAndNothingElse();
    void touchesNothingOutside();
    void everyRunSameBytes();
    void writesOnlyIntoAFolder_data();
    void writesOnlyIntoAFolder();
    void tabs_data();
    void tabs();
    void footer_data();
    void footer();
    void proxiedCloudIsOrange();
    void trafficMarksOnlyThePeak();
    void settingsShowTheActiveProfile();

private:
    // A run at the test's moment, its API base at the fake server.
    Snapshot::Options options(Updater& updater) const {
        Snapshot::Options o;
        o.now = kNow;
        o.updater = &updater;
        o.store.restBase = m_server.origin() + QStringLiteral("/client/v4");
        return o;
    }
    QImage picture(const QString& name) const {
        return QImage(m_out.filePath(name + QStringLiteral(".png")));
    }

    QTemporaryDir m_out;
    QTemporaryDir m_home;
    FakeServer m_server;
    LiveUpdater m_updater;
    QString m_prefs;
    QByteArray m_prefsBytes;
    QByteArray m_staleDns = "not a picture";
};

void TestSnapshot::initTestCase() {
    QVERIFY(m_out.isValid() && m_home.isValid());
    // A picture of an earlier run, to be replaced.
    QFile stale(m_out.filePath(QStringLiteral("dns.png")));
    QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write(m_staleDns) > 0);
    stale.close();
    // The user's preferences, none at its default: the pictures show the defaults all the same
    // (the unproxied warning, the purge switches), and the file is left as it is.
    m_prefs = m_home.filePath(QStringLiteral("orvex.conf"));
    {
        Prefs own;
        own.refreshMinutes = 15;
        own.warnUnproxied = false;
        own.purgeConfirm = false;
        own.purgeNotify = false;
        own.profiles = {TokenProfile{QStringLiteral("u1"), QStringLiteral("Own"),
                                     QStringLiteral("abcd"), std::nullopt}};
        own.activeProfileID = QStringLiteral("u1");
        Defaults file(m_prefs);
        own.save(file);
        QVERIFY(file.sync());
    }
    m_prefsBytes = bytesOf(m_prefs);
    QVERIFY(m_prefsBytes.contains("u1"));

    Snapshot::Options run = options(m_updater);
    run.store.prefsPath = m_prefs;
    run.store.autostartDir = m_home.filePath(QStringLiteral("autostart"));
    Snapshot::render(m_out.path(), run);
}

void TestSnapshot::writesEveryScreenAndNothingElse() {
    QCOMPARE(Snapshot::names(),
             (QStringList{"domains", "overview", "dns", "dns-readonly", "traffic", "purge",
                          "dns-edit", "dns-add", "r2", "workers", "settings", "onboarding"}));
    QCOMPARE(entries(m_out.path()), pngNames()); // no temporary file left
    QSet<QByteArray> hashes;
    for (const QString& name : Snapshot::names()) {
        const QByteArray bytes = bytesOf(m_out.filePath(name + QStringLiteral(".png")));
        QVERIFY2(bytes.startsWith("\x89PNG"), qPrintable(name)); // the stale dns.png replaced
        const QImage image = QImage::fromData(bytes, "PNG");
        QCOMPARE(image.size(), QSize(760, 1208));
        QVERIFY2(!image.hasAlphaChannel(), qPrintable(name));
        hashes.insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    QCOMPARE(hashes.size(), 12);
}

void TestSnapshot::touchesNothingOutside() {
    QCOMPARE(m_server.requests().size(), 0);
    QCOMPARE(m_server.connections(), 0);
    QCOMPARE(m_updater.asked, 0);
    QVERIFY(!UpdateChecker::shared()); // the root made no update checker of its own
    QCOMPARE(bytesOf(m_prefs), m_prefsBytes);
    QCOMPARE(entries(m_home.path()),
             QStringList{QStringLiteral("orvex.conf")}); // no lock, no autostart
}

// Two runs started on other days at other times of day, without a preferences file, give the
// same bytes, and the same as the run over the user's own preferences.
void TestSnapshot::everyRunSameBytes() {
    QTemporaryDir first;
    QTemporaryDir second;
    const QString noPrefs = first.filePath(QStringLiteral("prefs/orvex.conf"));
    const QDateTime started[] = {
        QDateTime(QDate(2025, 11, 30), QTime(23, 59, 59), QTimeZone::utc()),
        QDateTime(QDate(2026, 2, 3), QTime(6, 7, 8), QTimeZone(3600 * 5))};
    for (int i = 0; i < 2; ++i) {
        QTemporaryDir* dir = i == 0 ? &first : &second;
        Snapshot::Options run = options(m_updater);
        run.now = Snapshot::moment(started[i]);
        run.store.prefsPath = noPrefs;
        Snapshot::render(dir->path(), run);
    }
    QCOMPARE(entries(first.path()), pngNames());
    for (const QString& file : pngNames()) {
        const QByteArray bytes = bytesOf(first.filePath(file));
        QVERIFY2(bytes == bytesOf(second.filePath(file)), qPrintable(file));
        QVERIFY2(bytes == bytesOf(m_out.filePath(file)), qPrintable(file));
    }
}

void TestSnapshot::writesOnlyIntoAFolder_data() {
    QTest::addColumn<QString>("folder"); // under a fresh temporary folder; "" is the empty value
    QTest::addColumn<bool>("writes");
    QTest::newRow("empty value") << QString() << false;
    QTest::newRow("missing folder") << QStringLiteral("missing") << false;
    QTest::newRow("a file, not a folder") << QStringLiteral("file") << false;
    QTest::newRow("trailing slash") << QStringLiteral("out/") << true;
}

void TestSnapshot::writesOnlyIntoAFolder() {
    QFETCH(QString, folder);
    QFETCH(bool, writes);
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("out")));
    const QStringList before = entries(root.path());
    const bool rootHadOne = QFileInfo::exists(QStringLiteral("/domains.png"));

    InertUpdater updater;
    Snapshot::render(folder.isEmpty() ? folder : root.filePath(folder), options(updater));

    QCOMPARE(entries(root.path()), before);
    QCOMPARE(bytesOf(root.filePath(QStringLiteral("file"))), QByteArray());
    QCOMPARE(entries(root.filePath(QStringLiteral("out"))), writes ? pngNames() : QStringList());
    QCOMPARE(QFileInfo::exists(QStringLiteral("/domains.png")), rootHadOne); // never at the root
}

void TestSnapshot::tabs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("selected");
    QTest::newRow("domains") << "domains" << 3 << 0;
    QTest::newRow("r2") << "r2" << 3 << 1;
    QTest::newRow("workers") << "workers" << 3 << 2;
    QTest::newRow("overview") << "overview" << 3 << 0;
    QTest::newRow("dns") << "dns" << 3 << 1;
    QTest::newRow("dns-readonly") << "dns-readonly" << 3 << 1;
    QTest::newRow("traffic") << "traffic" << 3 << 2;
    QTest::newRow("purge: everything") << "purge" << 4 << 0;
    QTest::newRow("dns-edit: the CNAME record") << "dns-edit" << 6 << 2;
    QTest::newRow("dns-add: a new A record") << "dns-add" << 6 << 0;
}

// The strip under the header: the selected segment white on the stone track.
void TestSnapshot::tabs() {
    QFETCH(QString, name);
    QFETCH(int, segments);
    QFETCH(int, selected);
    const QImage image = picture(name);
    const qreal width = 352.0 / segments;
    for (int i = 0; i < segments; ++i)
        QCOMPARE(at(image, 14 + width * i + 8, 64), i == selected ? kWhite : kStone);
}

void TestSnapshot::footer_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>(
        "trailing"); // at the right end of the footer, where a primary button sits
    // Ink at 0.4 on the paper, the button's own shadow not showing through: 0.4 × 10 + 0.6 × 250.
    const QColor disabled(154, 154, 154);
    const QColor paper(250, 250, 250);
    QTest::newRow("overview: Purge cache") << "overview" << kInk;
    QTest::newRow("purge: Purge everything") << "purge" << kInk;
    QTest::newRow("dns-edit: Save") << "dns-edit" << kInk;
    QTest::newRow("dns-add: Add record, the form empty") << "dns-add" << disabled;
    QTest::newRow("onboarding: Save, no token typed") << "onboarding" << disabled;
    QTest::newRow("domains: a link") << "domains" << kWhite;
    QTest::newRow("dns") << "dns" << kWhite;
    QTest::newRow("dns-readonly") << "dns-readonly" << kWhite;
    QTest::newRow("traffic: its body cut at the bar") << "traffic" << kWhite;
    QTest::newRow("r2: a link") << "r2" << kWhite;
    QTest::newRow("workers: a link") << "workers" << kWhite;
    QTest::newRow("settings: Done, its body cut at the bar") << "settings" << kInk;
}

// Every picture ends in the footer bar, hairline and all, whatever the body above it holds.
void TestSnapshot::footer() {
    QFETCH(QString, name);
    QFETCH(QColor, trailing);
    const QImage image = picture(name);
    const int top = footerTop(image);
    QVERIFY2(top > 1208 / 2, qPrintable(QString::number(top)));
    QCOMPARE(image.pixelColor(4, top - 1), kWhite); // the body ends right above the hairline
    if (trailing.isValid())
        QCOMPARE(at(image, 360, (top / 2.0 + 604) / 2), trailing);
}

void TestSnapshot::proxiedCloudIsOrange() {
    const QColor orange(255, 149, 0);
    for (const QString& name : {QStringLiteral("dns"), QStringLiteral("dns-readonly")}) {
        const QImage image = picture(name);
        QVERIFY2(contains(image, QRectF(290, 150, 30, 25), orange),
                 qPrintable(name)); // the A record
        QVERIFY2(!contains(image, QRectF(290, 190, 30, 70), orange), qPrintable(name)); // CNAME, MX
    }
    QVERIFY(!contains(picture(QStringLiteral("domains")), QRectF(0, 0, 380, 604), orange));
}

void TestSnapshot::trafficMarksOnlyThePeak() {
    const QImage image = picture(QStringLiteral("traffic"));
    const QColor bar(212, 212, 216);
    QCOMPARE(runs(image, 272, 20, 360, kInk), 1);
    QCOMPARE(runs(image, 272, 20, 360, bar), 23);
}

// The first of the two sample profiles is the active one: its mark is the filled green circle.
void TestSnapshot::settingsShowTheActiveProfile() {
    const QImage image = picture(QStringLiteral("settings"));
    const QColor emerald(16, 185, 129);
    QVERIFY(contains(image, QRectF(24, 86, 20, 20), emerald));
    QVERIFY(!contains(image, QRectF(24, 131, 20, 20), emerald));
}

QTEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
