// Wrapping text with a line limit: it takes as many lines as it needs up to the limit, never
// more, and a text that fits takes its own height.

#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/Text.h"

#include <QApplication>
#include <QtTest>

#include <cmath>

class TestTextFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineLimit_data();
    void lineLimit();
    void middleDotKeepsItsNeighbours();
};

void TestTextFlow::lineLimit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("lines");
    const QString longText = QStringLiteral(
        "Cloudflare rejected this token. The request could not be authenticated because the "
        "token has expired or was rolled, and every further word only adds another line here.");
    QTest::newRow("no limit") << longText << 0 << -1; // as many as it needs, more than two
    QTest::newRow("cut at two") << longText << 2 << 2;
    QTest::newRow("cut at one") << longText << 1 << 1;
    QTest::newRow("short text") << QStringLiteral("Paste an API token first.") << 2 << 1;
    QTest::newRow("line breaks count") << QStringLiteral("a\nb\nc\nd") << 2 << 2;
}

void TestTextFlow::lineLimit() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(int, lines);
    Kit::TextFlow flow(text, Kit::font(12), HL::red);
    flow.setMaximumLines(limit);
    const int line = int(std::ceil(Kit::lineMetrics(Kit::font(12)).height()));
    const int height = flow.heightForWidth(200);
    if (lines < 0)
        QVERIFY2(height > 2 * line + 2, qPrintable(QString::number(height)));
    else
        QVERIFY2(std::abs(height - lines * line) <= lines, qPrintable(QString::number(height)));
}

// The parts of a permission's name stay together: at no width does a line start or end with
// the dot between them.
void TestTextFlow::middleDotKeepsItsNeighbours() {
    Kit::TextFlow flow({{QStringLiteral("Editing records needs a token with "), {}, {}},
                        {QStringLiteral("Zone \u00b7 DNS \u00b7 Edit"),
                         Kit::font(12, QFont::Normal, Kit::Design::mono),
                         {}},
                        {QStringLiteral(". Add it on Cloudflare."), {}, {}}},
                       Kit::font(12), HL::inkSoft);
    int wrapped = 0;
    for (int width = 120; width <= 400; ++width) {
        const QStringList lines = flow.lines(width);
        wrapped += lines.size() > 1;
        for (const QString& line : lines) {
            const QString trimmed = line.trimmed();
            QVERIFY2(!trimmed.startsWith(QChar(0x00b7)) && !trimmed.endsWith(QChar(0x00b7)),
                     qPrintable(QStringLiteral("%1: \"%2\"").arg(width).arg(line)));
        }
    }
    QVERIFY(wrapped > 0);
    // Where it fits, the dot and its spaces look as written.
    QCOMPARE(flow.lines(2000).join(QString()).remove(QChar(0x00a0)).count(QChar(0x00b7)), 2);
}

QTEST_MAIN(TestTextFlow)
#include "tst_textflow.moc"
