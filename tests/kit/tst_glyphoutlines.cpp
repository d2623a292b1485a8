// The symbol font's outlines as the kit reads them from the file: the same shapes, where they
// are, as Qt's own reading of the file gives; nothing for a missing file or a character the font
// does not have.

#include "kit/GlyphOutlines.h"

#include <QRawFont>
#include <QtTest>

namespace {

const QString kFile = QStringLiteral(
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

} // namespace

class TestGlyphOutlines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asQtReadsThem_data();
    void asQtReadsThem();
    void nothingToRead();
};

void TestGlyphOutlines::asQtReadsThem_data() {
    QTest::addColumn<uint>("code");
    QTest::newRow("lock outline") << 0xe899u;  // contours inside one another
    QTest::newRow("check") << 0xe5cau;         // straight lines only
    QTest::newRow("refresh") << 0xe5d5u;       // curves
    QTest::newRow("warning amber") << 0xf083u; // a hole in a filled shape
}

void TestGlyphOutlines::asQtReadsThem() {
    QFETCH(uint, code);
    const Kit::GlyphOutlines outlines(kFile, 100);
    QVERIFY(outlines.isValid());
    const QPainterPath ours = outlines.outline(char32_t(code));
    QVERIFY(!ours.isEmpty());

    const QRawFont raw(kFile, 100, QFont::PreferNoHinting);
    QVERIFY(raw.isValid());
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(char16_t(code))));
    QCOMPARE(glyphs.size(), 1);
    const QPainterPath qts = raw.pathForGlyph(glyphs.front());

    // Where the ink is, to a hundredth of a pixel at this size, y pointing down.
    const QRectF a = ours.boundingRect();
    const QRectF b = qts.boundingRect();
    for (const auto& [x, y] : {std::pair{a.left(), b.left()},
                               {a.top(), b.top()},
                               {a.right(), b.right()},
                               {a.bottom(), b.bottom()}})
        QVERIFY2(std::abs(x - y) < 0.01, qPrintable(QStringLiteral("%1 against %2").arg(x).arg(y)));
    QVERIFY(a.bottom() <= 1); // above the baseline (glyphs sit on it or a hair below)
    // The same filled area: points inside one are inside the other, holes included.
    int checked = 0;
    for (qreal x = b.left(); x < b.right(); x += b.width() / 23) {
        for (qreal y = b.top(); y < b.bottom(); y += b.height() / 23) {
            QCOMPARE(ours.contains(QPointF(x, y)), qts.contains(QPointF(x, y)));
            ++checked;
        }
    }
    QVERIFY(checked > 400);
}

void TestGlyphOutlines::nothingToRead() {
    const Kit::GlyphOutlines missing(QStringLiteral("/nonexistent/font.ttf"), 100);
    QVERIFY(!missing.isValid());
    QVERIFY(missing.outline(U'a').isEmpty());
    const Kit::GlyphOutlines outlines(kFile, 100);
    QVERIFY(outlines.isValid());
    QVERIFY(outlines.outline(U'\U0001F600').isEmpty()); // no such glyph in the symbol font
}

QTEST_MAIN(TestGlyphOutlines)
#include "tst_glyphoutlines.moc"
