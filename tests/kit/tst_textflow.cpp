// Wrapping text with a line limit: it takes as many lines as it needs up to the limit, never
// more, and a text that fits takes its own height. A flow keeps the layout it drew; a change of
// text, limit, font or width draws anew.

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
    void drawsWhatItWasLastGiven_data();
    void drawsWhatItWasLastGiven();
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

void TestTextFlow::drawsWhatItWasLastGiven_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("text") << "text";
    QTest::newRow("line limit") << "limit";
    QTest::newRow("font") << "font";
    QTest::newRow("width") << "width";
}

// Drawn once, changed, drawn again: the picture is that of a flow made as it ends up.
void TestTextFlow::drawsWhatItWasLastGiven() {
    QFETCH(QString, change);
    const QString before = QStringLiteral("Keys rotate every ninety days; the old one stays valid "
                                          "for a day after the new one is made.");
    const QString after = QStringLiteral("Purged. Edge servers fetch the files anew.");
    const auto make = [](const QString& text, int limit, const QFont& font, int width) {
        auto flow = std::make_unique<Kit::TextFlow>(text, font, HL::ink);
        flow->setMaximumLines(limit);
        flow->resize(width, 60);
        return flow;
    };
    auto flow = make(before, 0, Kit::font(12), 220);
    const QImage first = flow->grab().toImage();
    QString text = before;
    int limit = 0;
    QFont font = Kit::font(12);
    int width = 220;
    if (change == QLatin1String("text"))
        flow->setPlainText(text = after);
    else if (change == QLatin1String("limit"))
        flow->setMaximumLines(limit = 1);
    else if (change == QLatin1String("font"))
        flow->setFont(font = Kit::font(13, QFont::Medium));
    else
        flow->resize(width = 160, 60);
    const QImage drawn = flow->grab().toImage();
    QVERIFY(drawn != first);
    QCOMPARE(drawn, make(text, limit, font, width)->grab().toImage());
}

QTEST_MAIN(TestTextFlow)
#include "tst_textflow.moc"
