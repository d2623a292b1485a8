// How the notifier learns whether the desktop has a notification service: it asks the bus
// without waiting for the answer, asks once while a question is open, and asks again when a
// question went unanswered. The bus here is a fake served in this process over a peer-to-peer
// connection, so it can hold its answers or refuse them.

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString notifications = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// The two questions the notifier asks of the bus daemon, answered as the test says.
class FakeBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus")
public:
    enum class Mode { answer, hold, refuse };

    Mode mode = Mode::answer;
    bool owned = false;
    QStringList activatable;
    QStringList asked; // the methods called, in arrival order

    // Answers every held question with what the fields say now.
    void answerHeld() {
        for (const QDBusMessage& call : std::as_const(m_held))
            m_connection.send(call.createReply(valueFor(call)));
        m_held.clear();
    }

public Q_SLOTS:
    bool NameHasOwner(const QString& name) {
        handle(QStringLiteral("NameHasOwner"));
        return owned && name == notifications;
    }
    QStringList ListActivatableNames() {
        handle(QStringLiteral("ListActivatableNames"));
        return activatable;
    }

private:
    void handle(const QString& method) {
        asked << method;
        m_connection = connection();
        if (mode == Mode::hold) {
            setDelayedReply(true);
            m_held << message();
        } else if (mode == Mode::refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not now"));
        }
    }

    QVariant valueFor(const QDBusMessage& call) const {
        if (call.member() == u"NameHasOwner")
            return owned && call.arguments().value(0).toString() == notifications;
        return activatable;
    }

    QDBusConnection m_connection{QString()};
    QList<QDBusMessage> m_held;
};

class TestNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void presence_data();
    void presence();
    void neverWaitsForTheBus();
    void unansweredQuestionIsAskedAgain();
    void noConnection();

private:
    std::unique_ptr<DBusNotifier> notifier(std::chrono::milliseconds timeout);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QDBusServer> m_server;
    std::unique_ptr<FakeBus> m_bus;
    std::optional<QDBusConnection> m_serverSide;
    QString m_peerName;
};

void TestNotifier::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<QDBusServer>(QStringLiteral("unix:dir=") + m_dir->path());
    QVERIFY2(m_server->isConnected(), qPrintable(m_server->lastError().message()));
    m_bus = std::make_unique<FakeBus>();
    connect(m_server.get(), &QDBusServer::newConnection, this,
            [this](const QDBusConnection& connection) {
                m_serverSide = connection;
                m_serverSide->registerObject(QStringLiteral("/org/freedesktop/DBus"), m_bus.get(),
                                             QDBusConnection::ExportAllSlots);
            });
    static int peers = 0;
    m_peerName = QStringLiteral("peer-%1").arg(++peers);
    const QDBusConnection client = QDBusConnection::connectToPeer(m_server->address(), m_peerName);
    QVERIFY2(client.isConnected(), qPrintable(client.lastError().message()));
    QTRY_VERIFY(m_serverSide.has_value());
}

void TestNotifier::cleanup() {
    QDBusConnection::disconnectFromPeer(m_peerName);
    m_serverSide.reset();
    m_server.reset();
    m_bus.reset();
    // The bus library unlinks the server's socket on a thread of its own, so the folder may still
    // be changing here: remove it quietly, once more if a file vanished under the first pass.
    m_dir->setAutoRemove(false);
    const QString path = m_dir->path();
    m_dir.reset();
    if (!QDir(path).removeRecursively())
        QTRY_VERIFY(QDir(path).removeRecursively());
}

std::unique_ptr<DBusNotifier> TestNotifier::notifier(std::chrono::milliseconds timeout) {
    return std::make_unique<DBusNotifier>(QDBusConnection(m_peerName), timeout);
}

void TestNotifier::presence_data() {
    QTest::addColumn<bool>("owned");
    QTest::addColumn<QStringList>("activatable");
    QTest::addColumn<bool>("available");

    QTest::newRow("running") << true << QStringList() << true;
    QTest::newRow("started on demand") << false << QStringList{notifications} << true;
    QTest::newRow("neither") << false << QStringList{QStringLiteral("org.example.Other")} << false;
}

void TestNotifier::presence() {
    QFETCH(bool, owned);
    QFETCH(QStringList, activatable);
    QFETCH(bool, available);

    m_bus->owned = owned;
    m_bus->activatable = activatable;
    const auto n = notifier(std::chrono::seconds(5));
    QTRY_COMPARE(m_bus->asked.size(), 2);
    QTRY_COMPARE(n->available(), available);
    // Once known, the answer is kept (a watch on the name keeps it current): no more questions.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(n->available(), available);
    QTest::qWait(0);
    QCOMPARE(m_bus->asked.size(), 2);
}

// An alert is due while the bus has not answered: the question returns at once, and the answer
// counts when it comes.
void TestNotifier::neverWaitsForTheBus() {
    m_bus->mode = FakeBus::Mode::hold;
    m_bus->owned = true;
    const std::chrono::milliseconds timeout = std::chrono::seconds(4);
    const auto n = notifier(timeout);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i)
        QVERIFY(!n->available());
    QVERIFY2(timer.elapsed() < timeout.count() / 2,
             qPrintable(QStringLiteral("waited %1 ms").arg(timer.elapsed())));

    // One question is out, however often the answer was wanted meanwhile.
    QTRY_COMPARE(m_bus->asked, (QStringList{QStringLiteral("NameHasOwner"),
                                            QStringLiteral("ListActivatableNames")}));
    m_bus->answerHeld();
    QTRY_VERIFY(n->available());
    QCOMPARE(m_bus->asked.size(), 2);
}

void TestNotifier::unansweredQuestionIsAskedAgain() {
    m_bus->mode = FakeBus::Mode::refuse;
    const auto n = notifier(std::chrono::seconds(5));
    QTRY_COMPARE(m_bus->asked.size(), 2);
    QVERIFY(!n->available()); // refused, or not answered yet: absent either way

    // Once the refusals are in, the next question goes out again, and its answer counts.
    m_bus->mode = FakeBus::Mode::answer;
    m_bus->owned = true;
    QTRY_VERIFY(n->available());
    QCOMPARE(m_bus->asked.size(), 4);
}

void TestNotifier::noConnection() {
    const QDBusConnection none = QDBusConnection::connectToPeer(
        QStringLiteral("unix:path=") + m_dir->filePath(QStringLiteral("nobody")),
        QStringLiteral("nobody"));
    QVERIFY(!none.isConnected());
    DBusNotifier n(none);
    QVERIFY(!n.available());
    n.post(QStringLiteral("Title"), QStringLiteral("Body")); // goes nowhere, and says nothing
    QDBusConnection::disconnectFromPeer(QStringLiteral("nobody"));
}

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
