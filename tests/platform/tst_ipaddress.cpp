// The address check of the DNS editor: only the standard textual forms pass, nothing around
// them, and an IPv4 text is no IPv6 address. And which of them are loopback addresses (the
// update feed may be plain http there, in tests).

#include "platform/IpAddress.h"

#include <QtTest>

// Runs tables of address texts through the three checks of the ip namespace. Qt Test pairs each
// test with the function of the same name ending in _data and runs the test once per row, so a new
// case needs only a new row. The forms table states the expected answer of both family checks for
// each text, and the loopback table states one answer. Nothing is shared between rows.
class TestIpAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forms_data();
    void forms();
    void loopback_data();
    void loopback();
};

void TestIpAddress::forms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("v4");
    QTest::addColumn<bool>("v6");
    QTest::newRow("dotted quad") << "192.0.2.1" << true << false;
    QTest::newRow("zeros") << "0.0.0.0" << true << false;
    QTest::newRow("top") << "255.255.255.255" << true << false;
    QTest::newRow("part too large") << "256.1.1.1" << false << false;
    QTest::newRow("two parts") << "127.1" << false << false;
    QTest::newRow("three parts") << "1.2.3" << false << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false << false;
    QTest::newRow("hex part") << "0x7f.0.0.1" << false << false;
    // Some parsers take a leading zero as octal, so such a text could mean two different
    // addresses.
    QTest::newRow("leading zero") << "01.2.3.4" << false << false;
    QTest::newRow("trailing space") << "192.0.2.1 " << false << false;
    QTest::newRow("leading space") << " 192.0.2.1" << false << false;
    QTest::newRow("inner space") << "192.0. 2.1" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("word") << "abc" << false << false;
    // U+FF11 counts as a digit for QChar::isDigit(), so a check built on that would let it
    // through.
    QTest::newRow("fullwidth digit") << QStringLiteral("\uff11.2.3.4") << false << false;
    QTest::newRow("nul inside") << QString(QStringLiteral("1.2.3.4") + QChar(0) +
                                           QStringLiteral("x"))
                                << false << false;
    QTest::newRow("v6 compressed") << "2001:db8::1" << false << true;
    QTest::newRow("v6 any") << "::" << false << true;
    QTest::newRow("v6 full") << "2001:0db8:0000:0000:0000:0000:0000:0001" << false << true;
    QTest::newRow("v6 upper case") << "2001:DB8::A" << false << true;
    QTest::newRow("v6 with v4 tail") << "::ffff:192.0.2.1" << false << true;
    QTest::newRow("v6 scope id") << "fe80::1%eth0" << false << false;
    // With two gaps nobody can tell how many zero groups each one stands for.
    QTest::newRow("v6 two gaps") << "2001:db8::1::2" << false << false;
    QTest::newRow("v6 triple colon") << "2001:db8:::1" << false << false;
    QTest::newRow("v6 bracketed") << "[2001:db8::1]" << false << false;
    QTest::newRow("v6 trailing space") << "2001:db8::1 " << false << false;
    QTest::newRow("v6 group too long") << "2001:db8::12345" << false << false;
}

void TestIpAddress::forms() {
    QFETCH(QString, text);
    QFETCH(bool, v4);
    QFETCH(bool, v6);
    QCOMPARE(ip::isIPv4(text), v4);
    QCOMPARE(ip::isIPv6(text), v6);
}

void TestIpAddress::loopback_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("v4 usual") << "127.0.0.1" << true;
    QTest::newRow("v4 whole block") << "127.255.0.9" << true;
    QTest::newRow("v4 next block") << "128.0.0.1" << false;
    QTest::newRow("v4 private") << "10.0.0.1" << false;
    QTest::newRow("v4 shortened") << "127.1" << false;
    QTest::newRow("v6") << "::1" << true;
    QTest::newRow("v6 full") << "0:0:0:0:0:0:0:1" << true;
    QTest::newRow("v6 any") << "::" << false;
    QTest::newRow("v6 other") << "2001:db8::1" << false;
    // The last 32 bits hold the IPv4 address, and that address decides.
    QTest::newRow("v4-mapped loopback") << "::ffff:127.0.0.1" << true;
    QTest::newRow("v4-mapped other") << "::ffff:192.0.2.1" << false;
    // Only literal addresses count; a name is not resolved.
    QTest::newRow("name") << "localhost" << false;
    QTest::newRow("bracketed") << "[::1]" << false;
}

void TestIpAddress::loopback() {
    QFETCH(QString, text);
    QFETCH(bool, loopback);
    QCOMPARE(ip::isLoopback(text), loopback);
}

QTEST_GUILESS_MAIN(TestIpAddress)
#include "tst_ipaddress.moc"
