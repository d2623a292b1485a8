// The preferences value: how it is read from and written to the user's preferences file. Every
// test works on a file of its own in a temporary folder; fixtures are written and results read
// back with QSettings directly, so the checks do not go through the code under test.

#include "access/Prefs.h"

#include "platform/Defaults.h"

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <limits>

// Failures print the value as its JSON.
char* toString(const Prefs& prefs) {
    // Qt Test finds this overload through the namespace of Prefs, so it has to stay outside the
    // unnamed namespace below. The returned text is allocated by QTest::toString and released by
    // the comparison that prints it.
    return QTest::toString(QString::fromUtf8(prefs.encode()));
}

namespace {

// The whole value is stored under this one key, as JSON in a byte array.
const QString prefsKey = QStringLiteral("prefs");
// Where Prefs::load copies a stored value it cannot read, so that the next save, which overwrites
// "prefs", does not destroy it.
const QString unreadableKey = QStringLiteral("prefs.unreadable");

// Starts from the defaults, so a table row names only the fields in which its expected value
// differs.
Prefs with(const std::function<void(Prefs&)>& change) {
    Prefs p;
    change(p);
    return p;
}

// The 15 minutes are the upper end of the accepted range, so loading does not clamp them and the
// value compares equal after a round trip. One profile has an accountID and the other has none,
// which covers both stored forms.
Prefs fullValue() {
    Prefs p;
    p.refreshMinutes = 15;
    p.openAtLogin = true;
    p.sslAlerts = false;
    p.spikeAlerts = true;
    p.warnUnproxied = false;
    p.purgeConfirm = false;
    p.purgeNotify = false;
    p.accountID = QStringLiteral("acc-legacy");
    p.profiles = {
        {QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), QStringLiteral("Work"),
         QStringLiteral("x9Qz"), QStringLiteral("acc-1")},
        {QStringLiteral("7E57D004-2B97-0E7A-B45F-5387367791CD"), QString(), QStringLiteral("ab"),
         std::nullopt},
    };
    p.activeProfileID = QStringLiteral("7E57D004-2B97-0E7A-B45F-5387367791CD");
    return p;
}

// A missing key, a value of another type and text that does not parse all give an empty object, so
// the comparison in the calling test fails instead of this helper. The type check keeps JSON
// stored as a string from passing for the byte array that save must write.
QJsonObject storedObject(const QString& path) {
    const QVariant stored = QSettings(path, QSettings::IniFormat).value(prefsKey);
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    return QJsonDocument::fromJson(stored.toByteArray()).object();
}

QStringList sortedKeys(const QJsonObject& o) {
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

} // namespace

class TestPrefs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void load_data();
    void load();
    void unreadableValueIsKept_data();
    void unreadableValueIsKept();
    void roundTrip_data();
    void roundTrip();
    void storedFormat();
    void accountIDAbsentDiffersFromEmpty();
    void standardFile();
    void unwritableFileIsSilent();

private:
    QString file() const { return m_dir->filePath(QStringLiteral("orvex.conf")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before every data row. Replacing the pointer deletes the previous folder with its file, so
// no row finds a "prefs" or "prefs.unreadable" key left by another.
void TestPrefs::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// There is no middle way in these rows: either the value is read and nothing is copied aside, or
// expected is the plain defaults and kept is true. A single bad field is not skipped on its own.
void TestPrefs::load_data() {
    QTest::addColumn<QVariant>("stored"); // invalid: no "prefs" key at all
    QTest::addColumn<Prefs>("expected");
    QTest::addColumn<bool>("kept"); // the stored value is copied to "prefs.unreadable"

    const Prefs defaults;
    // The type matters as much as the text: the same JSON held as a QString is refused in the last
    // row.
    const auto bytes = [](const char* json) { return QVariant(QByteArray(json)); };

    QTest::newRow("missing key") << QVariant() << defaults << false;
    QTest::newRow("empty object") << bytes("{}") << defaults << false;
    QTest::newRow("only spikeAlerts") << bytes(R"({"spikeAlerts":true})")
                                      << with([](Prefs& p) { p.spikeAlerts = true; }) << false;
    // Null counts as absent for these members. The required id of a profile is stricter: null
    // there, further down, makes the whole value unreadable.
    QTest::newRow("nulls keep defaults")
        << bytes(R"({"refreshMinutes":null,"sslAlerts":null,"profiles":null,"accountID":null})")
        << defaults << false;
    // The settings offer 1 to 15 minutes: a value outside is read as the nearer end.
    QTest::newRow("refreshMinutes 0 reads as 1")
        << bytes(R"({"refreshMinutes":0})") << with([](Prefs& p) { p.refreshMinutes = 1; })
        << false;
    QTest::newRow("negative refreshMinutes reads as 1")
        << bytes(R"({"refreshMinutes":-40})") << with([](Prefs& p) { p.refreshMinutes = 1; })
        << false;
    QTest::newRow("refreshMinutes 15 is kept")
        << bytes(R"({"refreshMinutes":15})") << with([](Prefs& p) { p.refreshMinutes = 15; })
        << false;
    QTest::newRow("refreshMinutes 16 reads as 15")
        << bytes(R"({"refreshMinutes":16})") << with([](Prefs& p) { p.refreshMinutes = 15; })
        << false;
    // 2^53 is a whole number that fits in qint64, so it is clamped to 15. The 1e19 further down
    // does not fit and is refused instead, which drops the whole value.
    QTest::newRow("huge refreshMinutes reads as 15")
        << bytes(R"({"refreshMinutes":9007199254740992})")
        << with([](Prefs& p) { p.refreshMinutes = 15; }) << false;
    QTest::newRow("whole number written as 5.0")
        << bytes(R"({"refreshMinutes":5.0})") << with([](Prefs& p) { p.refreshMinutes = 5; })
        << false;
    QTest::newRow("unknown keys ignored")
        << bytes(R"({"theme":"dark","profiles":[{"id":"i","name":"n","tail":"t","x":1}]})")
        << with([](Prefs& p) {
               p.profiles = {{"i", "n", "t", std::nullopt}};
           })
        << false;
    QTest::newRow("profile accountID null is absent")
        << bytes(R"({"profiles":[{"id":"i","name":"","tail":"t","accountID":null}]})")
        << with([](Prefs& p) {
               p.profiles = {{"i", "", "t", std::nullopt}};
           })
        << false;
    QTest::newRow("every key") << QVariant(fullValue().encode()) << fullValue() << false;

    // Anything wrong drops the whole value, the saved profiles included.
    QTest::newRow("refreshMinutes as text")
        << bytes(R"({"refreshMinutes":"5","spikeAlerts":true})") << defaults << true;
    // 5.0 above reads as 5 because nothing is lost, but 2.5 has a fraction and is refused, not
    // rounded. spikeAlerts is valid here and still falls back to its default.
    QTest::newRow("refreshMinutes 2.5")
        << bytes(R"({"refreshMinutes":2.5,"spikeAlerts":true})") << defaults << true;
    QTest::newRow("refreshMinutes beyond 64 bits")
        << bytes(R"({"refreshMinutes":1e19})") << defaults << true;
    QTest::newRow("bool as number") << bytes(R"({"openAtLogin":1})") << defaults << true;
    QTest::newRow("activeProfileID as number")
        << bytes(R"({"activeProfileID":7,"profiles":[{"id":"i","name":"n","tail":"t"}]})")
        << defaults << true;
    // The first profile is complete, yet it is lost too: the missing tail in the second fails the
    // list, and the list fails the value.
    QTest::newRow("profile without tail")
        << bytes(R"({"spikeAlerts":true,"profiles":[{"id":"a","name":"A","tail":"1234"},)"
                 R"({"id":"b","name":"B"}]})")
        << defaults << true;
    QTest::newRow("profile id null")
        << bytes(R"({"profiles":[{"id":null,"name":"n","tail":"t"}]})") << defaults << true;
    QTest::newRow("profile accountID as number")
        << bytes(R"({"profiles":[{"id":"i","name":"n","tail":"t","accountID":1}]})") << defaults
        << true;
    QTest::newRow("profiles not a list") << bytes(R"({"profiles":{}})") << defaults << true;
    QTest::newRow("null profile in the list")
        << bytes(R"({"profiles":[null]})") << defaults << true;
    QTest::newRow("not JSON") << bytes("refreshMinutes=5") << defaults << true;
    // The byte 0xff cannot occur in UTF-8, so this is refused although its braces and quotes are
    // well formed.
    QTest::newRow("not UTF-8") << QVariant(QByteArray("{\"accountID\":\"\xff\"}")) << defaults
                               << true;
    QTest::newRow("trailing garbage") << bytes(R"({"spikeAlerts":true} x)") << defaults << true;
    QTest::newRow("JSON list") << bytes(R"([{"spikeAlerts":true}])") << defaults << true;
    QTest::newRow("JSON null") << bytes("null") << defaults << true;
    // The key exists here, so unlike the missing key in the first row, empty data counts as
    // unreadable and is copied aside.
    QTest::newRow("empty data") << QVariant(QByteArray()) << defaults << true;
    QTest::newRow("text, not data")
        << QVariant(QStringLiteral(R"({"spikeAlerts":true})")) << defaults << true;
}

void TestPrefs::load() {
    QFETCH(QVariant, stored);
    QFETCH(Prefs, expected);
    QFETCH(bool, kept);
    // An invalid QVariant means no key, so nothing is written and loading starts without a file.
    // Otherwise fixture goes out of scope at the closing brace, which writes the file before
    // Defaults opens it.
    if (stored.isValid()) {
        QSettings fixture(file(), QSettings::IniFormat);
        fixture.setValue(prefsKey, stored);
    }

    Defaults defaults(file());
    QCOMPARE(Prefs::load(defaults), expected);

    // Loading never changes "prefs"; only what cannot be read is copied aside.
    QSettings after(file(), QSettings::IniFormat);
    // In the row without a key both sides are invalid variants, so this also shows that loading
    // does not write defaults into the file.
    QCOMPARE(after.value(prefsKey), stored);
    QCOMPARE(after.contains(unreadableKey), kept);
}

void TestPrefs::unreadableValueIsKept_data() {
    QTest::addColumn<QVariant>("stored");
    // The type the copy must have: a string is to be kept as a string, not turned into bytes on
    // the way.
    QTest::addColumn<QMetaType>("kind");

    QTest::newRow("profile without tail")
        << QVariant(QByteArray(
               R"({"profiles":[{"id":"a","name":"Work","accountID":"acc-1"}],"activeProfileID":"a"})"))
        << QMetaType::fromType<QByteArray>();
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end. 17 counts the 16 written bytes and the terminator, so the copy has to preserve a zero
    // byte at either end.
    QTest::newRow("bytes that are not UTF-8")
        << QVariant(QByteArray("\x00\xff{\"name\":\"Work\"", 17))
        << QMetaType::fromType<QByteArray>();
    QTest::newRow("text, not data")
        << QVariant(QStringLiteral(R"({"profiles":[]})")) << QMetaType::fromType<QString>();
}

void TestPrefs::unreadableValueIsKept() {
    QFETCH(QVariant, stored);
    QFETCH(QMetaType, kind);
    {
        QSettings fixture(file(), QSettings::IniFormat);
        fixture.setValue(prefsKey, stored);
    }
    {
        // Order matters in this block. load makes the copy while "prefs" still holds the
        // unreadable value, and save then replaces it; saving without loading first would leave
        // nothing to copy.
        Defaults defaults(file());
        const Prefs loaded = Prefs::load(defaults);
        QCOMPARE(loaded, Prefs());
        // What the store does next: save the value it now holds, which replaces "prefs".
        Prefs changed = loaded;
        // 9 differs from the default of 2 and lies within 1 to 15, so reading it back unclamped
        // proves that the new value was stored.
        changed.refreshMinutes = 9;
        changed.save(defaults);
        // A second start reads the new value and leaves the kept copy alone.
        QCOMPARE(Prefs::load(defaults), changed);
    }

    QSettings after(file(), QSettings::IniFormat);
    const QVariant kept = after.value(unreadableKey);
    QCOMPARE(kept.metaType(), kind);
    QCOMPARE(kept, stored);
    // The copy must not have kept the new value out: "prefs" itself now holds readable JSON.
    QCOMPARE(storedObject(file()).value(QStringLiteral("refreshMinutes")).toInteger(), 9);
}

void TestPrefs::roundTrip_data() {
    QTest::addColumn<Prefs>("value");

    QTest::newRow("defaults") << Prefs();
    QTest::newRow("every field set") << fullValue();
    // QString() in an optional means present but empty, unlike nullopt, and has to come back as
    // present. A null string may return as an empty one, which QString's comparison treats as
    // equal.
    QTest::newRow("extremes") << with([](Prefs& p) {
        p.refreshMinutes = std::numeric_limits<qint64>::min();
        p.accountID = QString();
        p.activeProfileID = QString();
        p.profiles = {
            {QString(), QString(), QString(), QString()},
            // A lone surrogate is written escaped and read back unchanged.
            {QStringLiteral("id"), QString(QChar(0xD800)) + QStringLiteral("\"\\\n\u00e9"),
             QStringLiteral(u"\U0001F600"), std::nullopt},
        };
    });
    QTest::newRow("largest interval")
        << with([](Prefs& p) { p.refreshMinutes = std::numeric_limits<qint64>::max(); });
}

void TestPrefs::roundTrip() {
    QFETCH(Prefs, value);
    {
        Defaults defaults(file());
        value.save(defaults);
    }
    // Read from the file by a fresh reader: the value went to disk.
    QVERIFY(QSettings(file(), QSettings::IniFormat).value(prefsKey).typeId() ==
            QMetaType::QByteArray);
    // Every number is written exactly; the interval is read back within the offered range.
    QCOMPARE(storedObject(file()).value(QStringLiteral("refreshMinutes")).toInteger(),
             value.refreshMinutes);
    // The value expected after loading is the saved one with only the interval changed: the
    // smallest qint64 becomes 1, the largest becomes 15, and the default 2 stays.
    Prefs read = value;
    read.refreshMinutes =
        std::clamp(value.refreshMinutes, Prefs::kFewestRefreshMinutes, Prefs::kMostRefreshMinutes);
    Defaults defaults(file());
    QCOMPARE(Prefs::load(defaults), read);
    QVERIFY(!QSettings(file(), QSettings::IniFormat).contains(unreadableKey));
}

void TestPrefs::storedFormat() {
    Defaults defaults(file());
    // Listed alphabetically, because it is compared with the output of sortedKeys. A new key that
    // is written in every case belongs at its place in that order.
    const QStringList alwaysWritten{"openAtLogin", "profiles",       "purgeConfirm",
                                    "purgeNotify", "refreshMinutes", "spikeAlerts",
                                    "sslAlerts",   "warnUnproxied"};

    Prefs bare;
    bare.profiles = {{QStringLiteral("i"), QStringLiteral("n"), QStringLiteral("t"), std::nullopt}};
    bare.save(defaults);
    QJsonObject o = storedObject(file());
    QCOMPARE(sortedKeys(o), alwaysWritten);
    QCOMPARE(sortedKeys(o.value(QStringLiteral("profiles")).toArray().at(0).toObject()),
             (QStringList{"id", "name", "tail"}));
    QVERIFY(o.value(QStringLiteral("refreshMinutes")).isDouble());
    // 2 is the default interval. The fallback of -1 would show up if the stored number were not
    // whole.
    QCOMPARE(o.value(QStringLiteral("refreshMinutes")).toInteger(-1), 2);
    QCOMPARE(o.value(QStringLiteral("sslAlerts")), QJsonValue(true));

    // Saving replaces what was there: the optional keys go when they become absent.
    fullValue().save(defaults);
    o = storedObject(file());
    QStringList all = alwaysWritten + QStringList{"accountID", "activeProfileID"};
    // The two optional keys were appended behind "warnUnproxied", so the list has to be sorted
    // again before it can match sortedKeys.
    all.sort();
    QCOMPARE(sortedKeys(o), all);
    QCOMPARE(o.value(QStringLiteral("accountID")), QJsonValue("acc-legacy"));
    const QJsonArray profiles = o.value(QStringLiteral("profiles")).toArray();
    QCOMPARE(profiles.size(), 2);
    QCOMPARE(profiles.at(0).toObject().value(QStringLiteral("accountID")), QJsonValue("acc-1"));
    // The second profile has no accountID, so its key is left out and not written as null.
    QVERIFY(!profiles.at(1).toObject().contains(QStringLiteral("accountID")));

    bare.save(defaults);
    QCOMPARE(sortedKeys(storedObject(file())), alwaysWritten);
    // Compact text.
    QVERIFY(!QSettings(file(), QSettings::IniFormat).value(prefsKey).toByteArray().contains(' '));
}

void TestPrefs::accountIDAbsentDiffersFromEmpty() {
    const TokenProfile absent{QStringLiteral("i"), QStringLiteral("n"), QStringLiteral("t"),
                              std::nullopt};
    const TokenProfile empty{QStringLiteral("i"), QStringLiteral("n"), QStringLiteral("t"),
                             QString()};
    QVERIFY(absent != empty);
    QVERIFY(qHash(absent) != qHash(empty));
    // The two absent values collapse into one entry while empty stays apart, so three insertions
    // leave two elements.
    QCOMPARE(QSet<TokenProfile>({absent, empty, absent}).size(), 2);
    // Equal values must hash alike, or a QSet would hold the same profile twice.
    QCOMPARE(qHash(absent), qHash(TokenProfile(absent)));
    // Each field takes part.
    for (const TokenProfile& other :
         {TokenProfile{"j", "n", "t", std::nullopt}, TokenProfile{"i", "m", "t", std::nullopt},
          TokenProfile{"i", "n", "u", std::nullopt}})
        QVERIFY(absent != other);

    // The difference survives the file.
    Prefs value;
    value.profiles = {absent, empty};
    Defaults defaults(file());
    value.save(defaults);
    const Prefs loaded = Prefs::load(defaults);
    QCOMPARE(loaded.profiles.size(), std::size_t(2));
    QVERIFY(!loaded.profiles[0].accountID.has_value());
    // An optional without a value never equals a QString, so this checks that accountID is present
    // as well as that it is empty.
    QCOMPARE(loaded.profiles[1].accountID, QString());
    // The order of the profiles is part of the value: the same two profiles swapped make different
    // preferences.
    QVERIFY(with([&](Prefs& p) { p.profiles = {empty, absent}; }) != value);
}

void TestPrefs::standardFile() {
    // The user's file lives in the XDG configuration folder, which need not exist yet.
    struct RestoreEnv {
        // wasSet is recorded separately because qgetenv returns an empty array both for an unset
        // variable and for an empty one. The destructor also runs when a failing check returns
        // early, so later tests do not inherit the changed folder.
        bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        QByteArray value = qgetenv("XDG_CONFIG_HOME");
        ~RestoreEnv() {
            if (wasSet)
                qputenv("XDG_CONFIG_HOME", value);
            else
                qunsetenv("XDG_CONFIG_HOME");
        }
    } restore;
    const QString config = m_dir->filePath(QStringLiteral("config"));
    // Has to come before the first use of the standard path, or the save below would go to the
    // real preferences of whoever runs the tests.
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    const QString expectedPath = config + QStringLiteral("/orvex/orvex.conf");
    QCOMPARE(Defaults::standardPath(), expectedPath);

    // Without an argument, save and load use the standard file. Nothing here has created the
    // "config" folder, so saving has to make it along with "orvex" inside it.
    fullValue().save();
    QVERIFY(QFile::exists(expectedPath));
    QCOMPARE(storedObject(expectedPath).value(QStringLiteral("refreshMinutes")).toInteger(), 15);
    QCOMPARE(Prefs::load(), fullValue());
}

void TestPrefs::unwritableFileIsSilent() {
    // The file's folder cannot be made: a plain file stands in its place.
    QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Defaults defaults(blocker.fileName() + QStringLiteral("/orvex.conf"));
    // save must simply return here. That the value could not be written shows only in sync, which
    // reports false.
    fullValue().save(defaults);
    QVERIFY(!defaults.sync());
    QVERIFY(!QFile::exists(defaults.path()));
}

QTEST_GUILESS_MAIN(TestPrefs)
#include "tst_prefs.moc"
