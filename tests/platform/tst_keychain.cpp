// The token store against the real Secret Service (gnome-keyring on a private bus, see
// scripts/with-keyring.sh). What was stored is checked independently with secret-tool. Every test
// uses account names of its own, so other tests sharing the keyring do not interfere.

#include "platform/Keychain.h"

#include <QProcess>
#include <QUuid>
#include <QtTest>

namespace {

// Drives Keychain from one side and looks at the keyring from the other, through secret-tool run
// as a child process, so a mistake made alike in saving and loading still shows. The helpers below
// wrap that tool: one reads a secret, one counts items, one plants items that Keychain did not
// make. Tests that store something work on accounts with a new UUID, apart from the fixed legacy
// account, and remove their items at the end. The classify and errorText tables work on plain
// values and store nothing.
const QString ourService = QString::fromLatin1(Keychain::service);
// A second value for the service attribute, for items that Keychain must neither list, read,
// replace nor remove.
const QString otherService = QStringLiteral("com.other.app");

// An exit code of -1 means that the tool did not start, did not finish in time or crashed; any
// other value is the tool's own.
struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The input goes to the tool's standard input, which is where its store command reads the secret
// from.
ToolResult secretTool(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    if (!tool.waitForStarted())
        return {};
    tool.write(input);
    // Closing the channel gives the tool its end of input. Without it, a store would go on waiting
    // for more of the secret until the time limit below.
    tool.closeWriteChannel();
    // The limit is in milliseconds. On a timeout the QProcess is destroyed on return, which kills
    // the child.
    if (!tool.waitForFinished(30000))
        return {};
    // The exit code means something only after a normal exit, so a crash is turned into -1.
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            tool.readAllStandardOutput(), tool.readAllStandardError()};
}

// The secret of the one item (service, account) as secret-tool reads it; nothing when there is
// none.
std::optional<QByteArray> toolLookup(const QString& service, const QString& account) {
    const ToolResult r = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), service,
                                     QStringLiteral("account"), account});
    // A tool that could not run has -1 here and so gives nothing too, just like a missing item.
    if (r.exitCode != 0)
        return std::nullopt;
    // Returned untrimmed: the round trip with a trailing newline compares these bytes exactly.
    return r.out;
}

// How many items have these attributes (secret-tool prints one "[path]" line per item).
int toolCount(const QString& service, const QString& account) {
    // Without --all the tool reports only the first match, and a duplicate would go unseen.
    const ToolResult r =
        secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"),
                    service, QStringLiteral("account"), account});
    int count = 0;
    for (const QByteArray& line : r.out.split('\n'))
        if (line.startsWith('['))
            ++count;
    // A run that failed has no output and counts as 0, so a 0 alone does not prove that the tool
    // worked.
    return count;
}

bool toolStore(const QString& service, const QString& account, const QByteArray& secret) {
    return secretTool({QStringLiteral("store"), QStringLiteral("--label=test item"),
                       QStringLiteral("service"), service, QStringLiteral("account"), account},
                      secret)
               .exitCode == 0;
}

// A fresh account name under our prefix.
QString freshAccount(const QString& tag = {}) {
    // The prefix matters: tokenAccounts() lists only accounts that begin with it.
    return QString::fromLatin1(Keychain::accountPrefix) +
           QUuid::createUuid().toString(QUuid::WithoutBraces) + tag;
}

} // namespace

// The class has no data members, so no test depends on what another one left in it.
class TestKeychain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void saveAddsThenReplaces();
    void saveReplacesAnItemMadeElsewhere();
    void roundTrip_data();
    void roundTrip();
    void loadGivesNothing_data();
    void loadGivesNothing();
    void listsOnlyPrefixedAccountsSorted();
    void otherServiceIsNeverTouched();
    void removeDeletesAndIsSilentWhenMissing();
    void classify_data();
    void classify();
    void errorText_data();
    void errorText();
};

void TestKeychain::initTestCase() {
    // Only the ability to run is checked: a search without matches passes whatever its exit code,
    // while a missing tool gives -1. A failure here makes Qt Test skip all the other tests.
    QVERIFY2(
        secretTool({QStringLiteral("search"), QStringLiteral("service"), ourService}).exitCode >= 0,
        "secret-tool must be installed (libsecret-tools)");
}

// Counts the items as well as reading them, since reading one secret cannot show whether a second
// item lies beside it.
void TestKeychain::saveAddsThenReplaces() {
    const QString account = freshAccount();
    QCOMPARE(toolCount(ourService, account), 0);

    Keychain::save(QStringLiteral("first-token"), account);
    QCOMPARE(toolCount(ourService, account), 1);
    QCOMPARE(toolLookup(ourService, account), QByteArray("first-token"));

    Keychain::save(QStringLiteral("second-token"), account);
    // Still 1 after the second save; 2 would mean that save() added an item instead of replacing
    // the first.
    QCOMPARE(toolCount(ourService, account), 1);
    QCOMPARE(toolLookup(ourService, account), QByteArray("second-token"));
    QCOMPARE(Keychain::load(account), QStringLiteral("second-token"));

    // The item carries the fixed label, and nothing of the token.
    const ToolResult r =
        secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"),
                    ourService, QStringLiteral("account"), account});
    // The line feed is part of the check, so a label with anything after the fixed words fails.
    QVERIFY2(r.out.contains("label = Orvex API token\n"), r.out.constData());
    Keychain::remove(account);
}

void TestKeychain::saveReplacesAnItemMadeElsewhere() {
    // An item under our attributes that another tool made (secret-tool records another schema).
    const QString account = freshAccount();
    QVERIFY(toolStore(ourService, account, "old-token"));

    // save() has to find the old item by service and account alone. If the schema had to match
    // too, the old item would stay and the count below would be 2.
    Keychain::save(QStringLiteral("new-token"), account);
    QCOMPARE(toolCount(ourService, account), 1);
    QCOMPARE(toolLookup(ourService, account), QByteArray("new-token"));
    QCOMPARE(Keychain::load(account), QStringLiteral("new-token"));
    Keychain::remove(account);
}

// Each row gives the text handed to save() and the exact bytes the item must then hold.
void TestKeychain::roundTrip_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("plain") << QStringLiteral("AbC_123-xyz") << QByteArray("AbC_123-xyz");
    // Covers each UTF-8 length: 1, 2, 1, 3 and 4 bytes, 11 in all. The last character is a
    // surrogate pair in the QString, so 6 UTF-16 units go in.
    QTest::newRow("non-ASCII") << QStringLiteral(u"t\u00f6k\u20ac\U0001F600")
                               << QByteArray("t\xc3\xb6k\xe2\x82\xac\xf0\x9f\x98\x80");
    // A leading byte order mark is part of the text, not dropped on the way back.
    QTest::newRow("leading BOM") << QStringLiteral(u"\ufeffabc")
                                 << QByteArray("\xef\xbb\xbf"
                                               "abc");
    QTest::newRow("trailing newline kept") << QStringLiteral("abc\n") << QByteArray("abc\n");
    // The data is stored with its length, not cut at a NUL.
    QTest::newRow("embedded NUL") << QString::fromUtf8("a\0b", 3) << QByteArray("a\0b", 3);
}

// The bytes are checked between save() and load(), so an encoding error that load() happens to
// undo is still caught.
void TestKeychain::roundTrip() {
    QFETCH(QString, token);
    QFETCH(QByteArray, stored);
    const QString account = freshAccount();
    Keychain::save(token, account);
    // The item holds the UTF-8 bytes and nothing else.
    QCOMPARE(toolLookup(ourService, account), stored);
    QCOMPARE(Keychain::load(account), token);
    Keychain::remove(account);
}

// Bytes that are not valid UTF-8 must give the same answer as no item at all, not a text with
// replacement characters.
void TestKeychain::loadGivesNothing_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("missing item") << false << QByteArray();
    QTest::newRow("invalid byte") << true << QByteArray("tok\xff");
    // A two-byte spelling of the slash, U+002F, which has to be written in one byte.
    QTest::newRow("overlong form") << true << QByteArray("\xc0\xaf");
    // After "ab" come the three bytes that would encode U+D800, half of a surrogate pair and no
    // character of its own.
    QTest::newRow("encoded surrogate") << true << QByteArray("ab\xed\xa0\x80");
    // Decodes to U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << true << QByteArray("\xf4\x90\x80\x80");
    // The first two bytes of the three-byte euro sign, with the third missing.
    QTest::newRow("truncated sequence") << true << QByteArray("abc\xe2\x82");
}

void TestKeychain::loadGivesNothing() {
    QFETCH(bool, present);
    QFETCH(QByteArray, stored);
    const QString account = freshAccount();
    if (present) {
        // Planted with secret-tool because save() takes a QString and could not write such bytes.
        // The lookup then proves they are in the keyring, so the empty result comes from load()
        // refusing them.
        QVERIFY(toolStore(ourService, account, stored));
        QCOMPARE(toolLookup(ourService, account), stored);
    }
    QCOMPARE(Keychain::load(account), std::nullopt);
    Keychain::remove(account);
}

void TestKeychain::listsOnlyPrefixedAccountsSorted() {
    // The tag marks the accounts of this run, so that they can be picked out of a keyring other
    // tests also write to.
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString prefix = QString::fromLatin1(Keychain::accountPrefix);
    const auto named = [&](QChar letter) { return prefix + tag + QLatin1Char('-') + letter; };
    const QString legacy = QString::fromLatin1(Keychain::legacyAccount);
    // Case matters: this one does not begin with the prefix.
    const QString upper = QStringLiteral("Cloudflare-API-Token.") + tag;
    // Has both the prefix and the tag, so only its service can keep it out of the lists.
    const QString foreign = prefix + tag + QStringLiteral("-foreign");

    // Created in an order that is neither the sorted order nor its reverse, with the legacy item
    // among them.
    QStringList created;
    // Together with the second loop, the items are made in the order B, A, legacy, D, F, C, E.
    for (const QChar letter : QStringLiteral("BA")) {
        created.append(named(letter));
        Keychain::save(QStringLiteral("token"), created.last());
    }
    Keychain::save(QStringLiteral("legacy"), legacy);
    for (const QChar letter : QStringLiteral("DFCE")) {
        created.append(named(letter));
        Keychain::save(QStringLiteral("token"), created.last());
    }
    Keychain::save(QStringLiteral("upper"), upper);
    QVERIFY(toolStore(otherService, foreign, "other"));

    // The list may hold accounts of other tests: each must have the prefix, but only those with
    // the tag are compared.
    const QStringList listed = Keychain::tokenAccounts();
    QStringList ours;
    for (const QString& account : listed) {
        QVERIFY2(account.startsWith(prefix), qPrintable(account));
        if (account.contains(tag))
            ours.append(account);
    }
    QStringList expected;
    for (const QChar letter : QStringLiteral("ABCDEF"))
        expected.append(named(letter));
    // An exact comparison, so a wrong order, a missing account and one listed twice all fail.
    QCOMPARE(ours, expected);
    QVERIFY(!listed.contains(legacy));
    QVERIFY(std::is_sorted(listed.begin(), listed.end()));

    // Every account of the service, the legacy one and the upper-case one included; none of
    // another service.
    const std::optional<QStringList> stored = Keychain::storedAccounts();
    // Must come before the uses of stored below: a failed QVERIFY leaves the function, so an empty
    // optional is not dereferenced.
    QVERIFY(stored);
    for (const QString& account : created + QStringList{legacy, upper})
        QVERIFY2(stored->contains(account), qPrintable(account));
    QVERIFY(!stored->contains(foreign));
    QVERIFY(std::is_sorted(stored->begin(), stored->end()));

    for (const QString& account : created + QStringList{legacy, upper})
        Keychain::remove(account);
    const QStringList after = Keychain::tokenAccounts();
    for (const QString& account : created)
        QVERIFY(!after.contains(account));
    const std::optional<QStringList> storedAfter = Keychain::storedAccounts();
    QVERIFY(storedAfter);
    for (const QString& account : created + QStringList{legacy, upper})
        QVERIFY(!storedAfter->contains(account));
    // Keychain::remove() works on our service only, so the foreign item has to be cleared with the
    // tool that made it.
    QVERIFY(secretTool({QStringLiteral("clear"), QStringLiteral("service"), otherService,
                        QStringLiteral("account"), foreign})
                .exitCode == 0);
}

// First only the other service has an item under the account, and Keychain must act as if there
// were none. Then both services have one.
void TestKeychain::otherServiceIsNeverTouched() {
    const QString account = freshAccount();
    QVERIFY(toolStore(otherService, account, "theirs"));

    QVERIFY(!Keychain::tokenAccounts().contains(account));
    QCOMPARE(Keychain::load(account), std::nullopt);
    Keychain::remove(account);
    QCOMPARE(toolLookup(otherService, account), QByteArray("theirs"));

    // With an item of ours under the same account, each operation reaches only ours.
    Keychain::save(QStringLiteral("ours"), account);
    QCOMPARE(Keychain::load(account), QStringLiteral("ours"));
    // Two items now share the account name, and the list must show it once. A 2 would mean that
    // the other service's item was listed too.
    QCOMPARE(Keychain::tokenAccounts().count(account), 1);
    Keychain::save(QStringLiteral("ours again"), account);
    QCOMPARE(toolLookup(otherService, account), QByteArray("theirs"));
    Keychain::remove(account);
    QCOMPARE(toolCount(ourService, account), 0);
    QCOMPARE(toolLookup(otherService, account), QByteArray("theirs"));

    QVERIFY(secretTool({QStringLiteral("clear"), QStringLiteral("service"), otherService,
                        QStringLiteral("account"), account})
                .exitCode == 0);
}

void TestKeychain::removeDeletesAndIsSilentWhenMissing() {
    const QString account = freshAccount();
    Keychain::save(QStringLiteral("to be removed"), account);
    QCOMPARE(toolCount(ourService, account), 1);
    Keychain::remove(account);
    QCOMPARE(toolCount(ourService, account), 0);
    QCOMPARE(Keychain::load(account), std::nullopt);

    // Removing again, and removing an account that never had an item, do nothing.
    Keychain::remove(account);
    Keychain::remove(freshAccount());
    QCOMPARE(toolCount(ourService, account), 0);

    // An item another tool made under our attributes is the account's item too.
    QVERIFY(toolStore(ourService, account, "made elsewhere"));
    QCOMPARE(Keychain::load(account), QStringLiteral("made elsewhere"));
    Keychain::remove(account);
    QCOMPARE(toolCount(ourService, account), 0);

    // erase() does the same, and says nothing when nothing is left.
    QVERIFY(toolStore(ourService, account, "made elsewhere"));
    Keychain::erase(account);
    QCOMPARE(toolCount(ourService, account), 0);
    // With no item left this must not throw; an exception leaving the test function would fail the
    // test.
    Keychain::erase(account);
    QCOMPARE(Keychain::read(account), std::nullopt);
}

// classify() works on a domain, a code and a message, so failures that are hard to provoke can be
// tested as plain values. A code means nothing without its domain: 2 is a locked collection for
// secret-error, no service for D-Bus and an ordinary failure for g-file-error-quark.
void TestKeychain::classify_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<KeychainProblem>("problem");

    const QString secretError = QStringLiteral("secret-error");
    const QString io = QStringLiteral("g-io-error-quark");
    const QString dbus = QStringLiteral("g-dbus-error-quark");
    // secret-error: IsLocked 2, NoSuchObject 3, Protocol 1.
    QTest::newRow("locked collection")
        << secretError << 2 << QStringLiteral("Cannot create an item in a locked collection")
        << KeychainProblem::locked;
    QTest::newRow("no such collection")
        << secretError << 3 << QStringLiteral("No such object") << KeychainProblem::noCollection;
    QTest::newRow("protocol") << secretError << 1 << QStringLiteral("bad reply")
                              << KeychainProblem::other;
    // GIO: NotFound 1 (no socket), ConnectionRefused 39; Cancelled 19 and TimedOut 24 are not.
    QTest::newRow("no bus socket")
        << io << 1 << QStringLiteral("Could not connect: No such file or directory")
        << KeychainProblem::noService;
    QTest::newRow("bus refused") << io << 39 << QStringLiteral("Could not connect: refused")
                                 << KeychainProblem::noService;
    // The same number, 19, stands for an unknown method in the D-Bus rows; here it must not be
    // taken for a keyring problem.
    QTest::newRow("cancelled") << io << 19 << QStringLiteral("Operation was cancelled")
                               << KeychainProblem::other;
    QTest::newRow("timed out") << io << 24 << QStringLiteral("Timeout was reached")
                               << KeychainProblem::other;
    QTest::newRow("no bus to autolaunch")
        << QStringLiteral("g-spawn-exit-error-quark") << 1
        << QStringLiteral("Error spawning command line \u201cdbus-launch\u201d")
        << KeychainProblem::noService;
    // D-Bus: ServiceUnknown 2, NameHasNoOwner 3, Spawn.ChildExited 25, UnknownMethod 19,
    // UnknownObject 41, AccessDenied 9.
    QTest::newRow("no service file")
        << dbus << 2
        << QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files")
        << KeychainProblem::noService;
    QTest::newRow("no owner") << dbus << 3 << QStringLiteral("no owner")
                              << KeychainProblem::noService;
    QTest::newRow("service failed to start")
        << dbus << 25 << QStringLiteral("exited with 1") << KeychainProblem::noService;
    // Shared by two rows, as the missing collection may be reported as an unknown method or as an
    // unknown object.
    const QString noLogin = QStringLiteral(
        "Object does not exist at path \u201c/org/freedesktop/secrets/collection/login\u201d");
    QTest::newRow("no login collection") << dbus << 19 << noLogin << KeychainProblem::noCollection;
    QTest::newRow("no login collection object")
        << dbus << 41 << noLogin << KeychainProblem::noCollection;
    // Same domain and code as the missing login collection above, so only the message tells the
    // two apart.
    QTest::newRow("unknown method elsewhere")
        << dbus << 19 << QStringLiteral("No such method \u201cFrob\u201d")
        << KeychainProblem::other;
    QTest::newRow("access denied")
        << dbus << 9 << QStringLiteral("denied") << KeychainProblem::other;
    QTest::newRow("unknown domain") << QStringLiteral("g-file-error-quark") << 2
                                    << QStringLiteral("whatever") << KeychainProblem::other;
}

void TestKeychain::classify() {
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(KeychainProblem, problem);
    QCOMPARE(Keychain::classify(domain, code, message), problem);
}

// Each row gives a problem, the library's own text for it and the whole sentence the user gets to
// read.
void TestKeychain::errorText_data() {
    QTest::addColumn<KeychainProblem>("problem");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");

    // Without a detail the sentence ends there, with no parentheses.
    QTest::newRow("locked, no detail")
        << KeychainProblem::locked << QString()
        << QStringLiteral("The keyring is locked. Unlock it, then try again.");
    QTest::newRow("no service, library text kept as a detail")
        << KeychainProblem::noService
        << QStringLiteral("Could not connect: No such file or directory")
        << QStringLiteral("No keyring service is running: gnome-keyring or KWallet's Secret "
                          "Service provide one. Start one, then try again. (Could not connect: "
                          "No such file or directory)");
    // A detail of blanks counts as none, so no empty parentheses may follow the sentence.
    QTest::newRow("no login keyring, blank detail")
        << KeychainProblem::noCollection << QStringLiteral("  ")
        << QStringLiteral("There is no login keyring to keep the token in. Create one with the "
                          "desktop's password manager, then try again.");
    // The space at the end of the detail is dropped before the closing parenthesis.
    QTest::newRow("other") << KeychainProblem::other << QStringLiteral("odd failure ")
                           << QStringLiteral("The keyring could not be used. (odd failure)");
}

void TestKeychain::errorText() {
    QFETCH(KeychainProblem, problem);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    const KeychainError error(problem, detail);
    QCOMPARE(error.problem(), problem);
    QCOMPARE(error.detail(), detail.trimmed());
    QCOMPARE(error.message(), text);
    // what() gives bytes, and they have to be the UTF-8 form of the same message, so code that
    // catches only std::exception shows the same words.
    QCOMPARE(QString::fromUtf8(error.what()), text);
    // The text equals the message by now, so this keeps the class name out of what users see.
    QVERIFY(!text.contains(QStringLiteral("Keychain")));
}

// The guiless main makes a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
