// Start-up: the profiles rebuilt from the secret store, the legacy token, the active profile,
// what starts (a refresh and the timer) only when a token was found, and a profile chosen while
// start-up waits for the keyring.

#include "StoreFixture.h"

#include <deque>

using namespace fixture;

namespace {

// Holds the store's calls to the secret store until the test runs them, in the order it
// chooses, as a keyring that is slow to answer (or waits for the user to unlock it) does. A call
// runs on the test's thread; the store takes its answer from the event loop.
class HeldKeyring {
public:
    ~HeldKeyring() { runAll(); }

    std::function<void(std::function<void()>)> worker() {
        return [this](std::function<void()> call) {
            m_calls.push_back(std::move(call));
            ++m_asked;
        };
    }
    int held() const { return int(m_calls.size()); }
    int asked() const { return m_asked; }
    // Runs the call asked for first (or last), and what the store does with its answer.
    void runOldest() { run(m_calls.begin()); }
    void runNewest() { run(std::prev(m_calls.end())); }
    // Runs the calls held now and those asked for meanwhile, oldest first.
    void runAll() {
        while (!m_calls.empty())
            runOldest();
    }

private:
    void run(std::deque<std::function<void()>>::iterator at) {
        const std::function<void()> call = std::move(*at);
        m_calls.erase(at);
        call();
        QCoreApplication::processEvents();
    }

    std::deque<std::function<void()>> m_calls;
    int m_asked = 0;
};

TokenProfile profile(const char* id, const char* name, const char* tail = "xxxx") {
    return TokenProfile{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(tail),
                        std::nullopt};
}

QStringList ids(const std::vector<TokenProfile>& profiles) {
    QStringList out;
    for (const TokenProfile& p : profiles)
        out << p.id;
    return out;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bootstrap_data();
    void bootstrap();
    void restoredProfilesKeepStoredDetails();
    void lastChoiceWins_data();
    void lastChoiceWins();
};

Q_DECLARE_METATYPE(std::vector<TokenProfile>)

void TestStartup::bootstrap_data() {
    QTest::addColumn<QStringList>("items"); // keychain profile ids, each with a token
    QTest::addColumn<QString>("legacy");    // the legacy token, "" for none
    QTest::addColumn<std::vector<TokenProfile>>("stored");
    QTest::addColumn<QString>("storedActive"); // "" for none
    QTest::addColumn<QStringList>("profiles"); // ids after start-up ("*" = a new UUID)
    QTest::addColumn<QString>("active");       // "" for none, "*" = the new profile
    QTest::addColumn<bool>("token");

    const auto samples = std::vector<TokenProfile>{
        profile("p1", "Acme Studio"), profile("A", "Mine"), profile("p2", "Client · Fernbrook")};
    QTest::newRow("nothing at all")
        << QStringList() << "" << std::vector<TokenProfile>() << "" << QStringList() << "" << false;
    QTest::newRow("items, no stored profiles")
        << QStringList{"B", "A"} << "" << std::vector<TokenProfile>() << "" << QStringList{"A", "B"}
        << "A" << true;
    QTest::newRow("samples dropped, B appended after A")
        << QStringList{"A", "B"} << "" << samples << "" << QStringList{"A", "B"} << "A" << true;
    QTest::newRow("stored active profile kept")
        << QStringList{"A", "B"} << ""
        << std::vector<TokenProfile>{profile("A", "a"), profile("B", "b")} << "B"
        << QStringList{"A", "B"} << "B" << true;
    QTest::newRow("active id names no profile")
        << QStringList{"A", "B"} << ""
        << std::vector<TokenProfile>{profile("A", "a"), profile("B", "b")} << "gone"
        << QStringList{"A", "B"} << "A" << true;
    QTest::newRow("active profile without an item: no token")
        << QStringList{"A"} << "" << std::vector<TokenProfile>{profile("A", "a"), profile("C", "c")}
        << "C" << QStringList{"A", "C"} << "C" << false;
    QTest::newRow("legacy token becomes the one profile")
        << QStringList() << "legacy-token-9876" << std::vector<TokenProfile>() << ""
        << QStringList{"*"} << "*" << true;
    QTest::newRow("legacy token ignored beside profiles")
        << QStringList{"A"} << "legacy-token-9876" << std::vector<TokenProfile>() << ""
        << QStringList{"A"} << "A" << true;
}

void TestStartup::bootstrap() {
    QFETCH(QStringList, items);
    QFETCH(QString, legacy);
    QFETCH(std::vector<TokenProfile>, stored);
    QFETCH(QString, storedActive);
    QFETCH(QStringList, profiles);
    QFETCH(QString, active);
    QFETCH(bool, token);

    Store f;
    f.serve({zone("z1", "example.com")}, {account("acc-1", "Acme")});
    for (const QString& id : items)
        Keychain::save(QStringLiteral("token-of-") + id, keychainAccount(id));
    if (!legacy.isEmpty())
        Keychain::save(legacy, QString::fromLatin1(Keychain::legacyAccount));
    {
        Prefs prefs;
        prefs.profiles = stored;
        prefs.accountID = QStringLiteral("legacy-account");
        if (!storedActive.isEmpty())
            prefs.activeProfileID = storedActive;
        Defaults file(f.prefsPath());
        prefs.save(file);
    }

    auto store = f.make();
    QVERIFY(!store->tokenKnown());
    await(store->bootstrap());
    QVERIFY(store->tokenKnown()); // a token or none

    QStringList got = ids(store->prefs().profiles);
    if (profiles == QStringList{"*"}) {
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.front().size(), 36);
        const TokenProfile p = store->prefs().profiles.front();
        QCOMPARE(p.accountID, QStringLiteral("legacy-account"));
        QCOMPARE(p.tail, QStringLiteral("9876"));
        QCOMPARE(p.name, QString());
        QCOMPARE(Keychain::load(keychainAccount(p.id)), legacy);
        // The legacy item stays where it was.
        QCOMPARE(Keychain::load(QString::fromLatin1(Keychain::legacyAccount)), legacy);
        QCOMPARE(store->prefs().activeProfileID, p.id);
    } else {
        QCOMPARE(got, profiles);
        QCOMPARE(store->prefs().activeProfileID.value_or(QString()), active);
    }
    QCOMPARE(store->hasToken(), token);
    // The choices are saved.
    Defaults file(f.prefsPath());
    QCOMPARE(Prefs::load(file).activeProfileID, store->prefs().activeProfileID);

    // Only with a token do a refresh and the timer start.
    QCOMPARE(store->timerMinutes().has_value(), token);
    QVERIFY(settle(*store));
    QCOMPARE(f.count("GET", "/zones"), token ? 1 : 0);
    QCOMPARE(store->zones().size(), size_t(token ? 1 : 0));
    if (token && !active.isEmpty() && active != "*")
        QCOMPARE(f.server.requests().last().header("authorization"),
                 "Bearer token-of-" + active.toUtf8());
}

void TestStartup::restoredProfilesKeepStoredDetails() {
    Store f;
    f.serve({}, {});
    Keychain::save(QStringLiteral("token-of-A"), keychainAccount(QStringLiteral("A")));
    Keychain::save(QStringLiteral(""), keychainAccount(QStringLiteral("empty")));
    {
        Prefs prefs;
        TokenProfile a = profile("A", "Named", "ABCD");
        a.accountID = QStringLiteral("acc-9");
        prefs.profiles = {a, profile("missing", "No item")};
        Defaults file(f.prefsPath());
        prefs.save(file);
    }
    auto store = f.make();
    await(store->bootstrap());
    // A profile without an item is not removed; an item without a token adds nothing.
    QCOMPARE(ids(store->prefs().profiles), (QStringList{"A", "missing"}));
    const TokenProfile a = store->prefs().profiles.front();
    QCOMPARE(a.name, QStringLiteral("Named"));
    QCOMPARE(a.tail, QStringLiteral("ABCD"));
    QCOMPARE(a.accountID, QStringLiteral("acc-9"));
    QVERIFY(settle(*store));
}

void TestStartup::lastChoiceWins_data() {
    QTest::addColumn<bool>("duringRestore"); // Beta is chosen before start-up reads a token
    QTest::addColumn<bool>("switchFirst");   // Beta's read ends before start-up's
    QTest::addColumn<int>("asked");          // calls to the keyring in all

    // Start-up stops where it is: Beta's token is not read twice (a locked keyring would ask
    // the user twice to unlock it).
    QTest::newRow("Beta chosen while the profiles are restored") << true << false << 2;
    QTest::newRow("Beta chosen during Alpha's read, Alpha's read ends first")
        << false << false << 3;
    QTest::newRow("Beta chosen during Alpha's read, Beta's read ends first") << false << true << 3;
}

// Start-up reads Alpha's token while the user picks Beta (from the tray's menu): Beta's token is
// the one applied, whichever read ends first, and nothing is ever asked with Alpha's.
void TestStartup::lastChoiceWins() {
    QFETCH(bool, duringRestore);
    QFETCH(bool, switchFirst);
    QFETCH(int, asked);

    Store f;
    f.serve({zone("z1", "example.com")}, {account("acc-1", "Acme")});
    Keychain::save(QStringLiteral("tok-aaaa"), keychainAccount(QStringLiteral("A")));
    Keychain::save(QStringLiteral("tok-bbbb"), keychainAccount(QStringLiteral("B")));
    {
        Prefs prefs;
        prefs.profiles = {profile("A", "Alpha", "aaaa"), profile("B", "Beta", "bbbb")};
        prefs.activeProfileID = QStringLiteral("A");
        Defaults file(f.prefsPath());
        prefs.save(file);
    }
    HeldKeyring keyring;
    StoreEnvironment env = f.env();
    env.keyringWorker = keyring.worker();
    AppStore store(true, env);

    QCoro::Task<> start = store.bootstrap(); // the profiles are being restored
    QCOMPARE(keyring.held(), 1);
    if (!duringRestore) {
        keyring.runOldest(); // restored: now Alpha's token is read
        QCOMPARE(keyring.held(), 1);
    }
    QCoro::Task<> switching = store.activate(QStringLiteral("B"), false);
    QCOMPARE(keyring.held(), 2);
    if (switchFirst) {
        keyring.runNewest();
        QCOMPARE(store.tokenTail(), QStringLiteral("bbbb"));
        QVERIFY(settle(store)); // Beta's first refresh, while Alpha's read still waits
    } else {
        keyring.runOldest(); // start-up's: it applies nothing, and nothing is known yet
        QVERIFY(!store.tokenKnown());
    }
    keyring.runAll();
    await(std::move(start));
    await(std::move(switching));
    QVERIFY(settle(store));

    QCOMPARE(keyring.asked(), asked);
    QCOMPARE(store.prefs().activeProfileID, QStringLiteral("B"));
    QCOMPARE(store.tokenTail(), QStringLiteral("bbbb"));
    QVERIFY(store.tokenKnown());
    QVERIFY(store.timerMinutes());
    QCOMPARE(store.zones().size(), size_t(1));
    QCOMPARE(f.count("GET", "/zones"), 1); // one refresh, Beta's
    for (const RecordedRequest& r : f.server.requests())
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-bbbb"));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
