// The wrapping row: the flow pass as a table (line breaks, overflow, the exact fit, line
// heights, no children), the layout's height for a width and its ideal size, and the tag row
// on it (hidden while empty, relabelled in place, laid out in a stack by its width).

#include "kit/Flow.h"
#include "kit/Pills.h"

#include <QBoxLayout>
#include <QtTest>

Q_DECLARE_METATYPE(std::vector<QSizeF>)
Q_DECLARE_METATYPE(std::vector<QPointF>)

class TestFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pass_data();
    void pass();
    void layoutSizes();
    void tagRow();
    void tagRowInAStack();
};

void TestFlow::pass_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<std::vector<QSizeF>>("sizes");
    QTest::addColumn<std::vector<QPointF>>("points");
    QTest::addColumn<qreal>("height");
    QTest::newRow("two share a line, the third wraps")
        << 100.0 << std::vector<QSizeF>{{60, 20}, {30, 20}, {20, 20}}
        << std::vector<QPointF>{{0, 0}, {66, 0}, {0, 26}} << 46.0;
    QTest::newRow("wider than the width: stays first, overflows")
        << 100.0 << std::vector<QSizeF>{{150, 20}, {10, 20}}
        << std::vector<QPointF>{{0, 0}, {0, 26}} << 46.0;
    QTest::newRow("ending exactly at the width stays")
        << 100.0 << std::vector<QSizeF>{{60, 20}, {34, 20}} << std::vector<QPointF>{{0, 0}, {66, 0}}
        << 20.0;
    QTest::newRow("one point too wide wraps") << 100.0 << std::vector<QSizeF>{{60, 20}, {35, 20}}
                                              << std::vector<QPointF>{{0, 0}, {0, 26}} << 46.0;
    QTest::newRow("the tallest child sets its line's height")
        << 70.0 << std::vector<QSizeF>{{30, 20}, {30, 30}, {50, 10}}
        << std::vector<QPointF>{{0, 0}, {36, 0}, {0, 36}} << 46.0;
    QTest::newRow("three lines") << 10.0 << std::vector<QSizeF>{{20, 20}, {20, 20}, {20, 20}}
                                 << std::vector<QPointF>{{0, 0}, {0, 26}, {0, 52}} << 72.0;
    QTest::newRow("no children") << 100.0 << std::vector<QSizeF>{} << std::vector<QPointF>{} << 0.0;
}

void TestFlow::pass() {
    QFETCH(qreal, width);
    QFETCH(std::vector<QSizeF>, sizes);
    QFETCH(std::vector<QPointF>, points);
    QFETCH(qreal, height);
    const FlowLayout::Pass pass = FlowLayout::layout(width, sizes, 6);
    QCOMPARE(pass.points, points);
    QCOMPARE(pass.size, QSizeF(width, height)); // the width given, not the widest line's
}

void TestFlow::layoutSizes() {
    QWidget host;
    auto* flow = new FlowLayout(6, &host);
    for (const int w : {60, 30, 20}) {
        auto* child = new QWidget;
        child->setFixedSize(w, 20);
        flow->addWidget(child);
    }
    QVERIFY(flow->hasHeightForWidth());
    QCOMPARE(flow->heightForWidth(100), 46);
    QCOMPARE(flow->heightForWidth(400), 20);
    QCOMPARE(flow->sizeHint(), QSize(340, 20)); // asked for its ideal size: 340 wide
    flow->setGeometry(QRect(10, 5, 100, 46));
    QCOMPARE(flow->itemAt(1)->geometry(), QRect(76, 5, 30, 20));
    QCOMPARE(flow->itemAt(2)->geometry(), QRect(10, 31, 20, 20));

    // A hidden child takes no room.
    flow->itemAt(0)->widget()->hide();
    QCOMPARE(flow->heightForWidth(100), 20);
}

void TestFlow::tagRow() {
    FlowTags row;
    QVERIFY(row.isHidden()); // no tags: no room at all
    row.setTags({QStringLiteral("SSL \u00b7 Full"), QStringLiteral("TLS 1.3")});
    QVERIFY(!row.isHidden());
    QCOMPARE(row.tags(),
             (QStringList{QStringLiteral("SSL \u00b7 Full"), QStringLiteral("TLS 1.3")}));
    const QList<Tag*> first = row.tagViews();
    QVERIFY(first[0]->ring());
    QVERIFY(!first[0]->warn());

    row.setTags({QStringLiteral("SSL \u00b7 Flexible"), QStringLiteral("TLS 1.3"),
                 QStringLiteral("HTTP/3")});
    QCOMPARE(row.tagViews().mid(0, 2), first); // relabelled in place
    QCOMPARE(row.tagViews()[0]->text(), QStringLiteral("SSL \u00b7 Flexible"));
    row.setTags({});
    QVERIFY(row.isHidden());
    QVERIFY(row.tagViews().isEmpty());
}

void TestFlow::tagRowInAStack() {
    QWidget column;
    auto* stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto* row = new FlowTags;
    stack->addWidget(row);
    auto* below = new QWidget;
    below->setFixedHeight(10);
    stack->addWidget(below);
    stack->addStretch(1);
    column.resize(120, 300);
    column.show();

    // Tags wider together than the column wrap, and what follows sits under the last line.
    row->setTags({QStringLiteral("SSL \u00b7 Full (strict)"), QStringLiteral("TLS 1.3"),
                  QStringLiteral("HTTP/3")});
    QTRY_VERIFY(row->tagViews()[1]->y() > 0);
    QCOMPARE(row->tagViews()[0]->pos(), QPoint(0, 0));
    const int height = row->flow()->heightForWidth(120);
    QVERIFY(height >= 46);
    QCOMPARE(row->height(), height);
    QCOMPARE(below->y(), height + 12);

    // Without tags the row and its spacing are gone.
    row->setTags({});
    QTRY_COMPARE(below->y(), 0);
}

QTEST_MAIN(TestFlow)
#include "tst_flow.moc"
