// The secret store's library is loaded when the token store is first used, not when the program
// starts: the first window need not wait for it and the libraries it brings (GIO, GObject and
// more). Nothing else in this test touches the token store before the check.

#include "platform/Keychain.h"

#include <QFile>
#include <QtTest>

namespace {

// True when a library whose file name contains `name` is mapped into this process.
bool mapped(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(name);
}

} // namespace

class TestKeychainLoading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadedOnFirstUse();
};

void TestKeychainLoading::loadedOnFirstUse() {
    QVERIFY(QFile::exists(QStringLiteral("/proc/self/maps")));
    QVERIFY(!mapped("/libsecret-1.so"));
    Keychain::tokenAccounts(); // whether a secret service answers does not matter here
    QVERIFY(mapped("/libsecret-1.so"));
}

QTEST_GUILESS_MAIN(TestKeychainLoading)
#include "tst_keychain_loading.moc"
