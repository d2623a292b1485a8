#include "kit/Symbols.h"

#include "kit/GlyphOutlines.h"

#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <cmath>

namespace Kit {

namespace {

const char* const kFamily = "Material Icons";
const char* const kFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The icon font's em against the text size: its glyphs leave a sixth of the em empty around
// them, so this makes a 13-point symbol about as tall as the capitals and ascenders it sits with.
constexpr qreal kEmPerPoint = 1.3;

// Outlines are taken large and scaled, so that no hinting distorts them.
constexpr int kOutlinePixels = 100;

// The symbol font's outlines read straight from its TrueType file. Asking fontconfig for the
// family instead may give the package's WOFF2 copy of the same font, which FreeType decompresses
// first (a third of the processor time of the first frame went to that), after a match against
// every font.
const GlyphOutlines& outlines() {
    static const GlyphOutlines file(QLatin1String(kFontFile), kOutlinePixels);
    return file;
}

bool loadFont() {
    if (outlines().isValid() || QFontDatabase::hasFamily(QLatin1String(kFamily)))
        return true;
    // Fontconfig may not have listed the file yet (a fresh install without a cache refresh).
    if (QFontDatabase::addApplicationFont(QLatin1String(kFontFile)) >= 0 &&
        QFontDatabase::hasFamily(QLatin1String(kFamily)))
        return true;
    qWarning().noquote() << "The symbol font" << kFamily
                         << "is not installed; symbols are not drawn.";
    return false;
}

// How much a weight thickens a glyph's outline, in points per point of size.
qreal strokeFor(QFont::Weight weight) {
    if (weight >= QFont::DemiBold)
        return 0.045;
    if (weight >= QFont::Medium)
        return 0.025;
    return 0;
}

// The icon font's glyphs are drawn on a grid of 24 units: the drawn parts use it too.
constexpr qreal kGrid = 24;
// The width of a glyph's lines on that grid.
constexpr qreal kLine = 2;

// A cylinder's outline, as a line drawing: the top ellipse, the sides and the bottom's front.
QPainterPath cylinder(qreal unit) {
    const qreal left = 5 * unit;
    const qreal right = 19 * unit;
    const qreal top = 4 * unit;
    const qreal rim = 5 * unit; // the ellipses' height
    const qreal bottom = 20 * unit;
    QPainterPath lines;
    lines.addEllipse(QRectF(left, top, right - left, rim));
    lines.moveTo(left, top + rim / 2);
    lines.lineTo(left, bottom - rim / 2);
    lines.arcTo(QRectF(left, bottom - rim, right - left, rim), 180, 180);
    lines.lineTo(right, top + rim / 2);
    QPainterPathStroker stroker;
    stroker.setWidth(0.8 * kLine * unit);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(lines).simplified();
}

// A slash across the middle of a glyph whose ink box spans the grid from 2 to 22 across and
// from 6 to 18 down (the "code" brackets), as wide as the glyph's own lines.
QPainterPath slashThrough(const QRectF& ink) {
    const qreal unit = ink.width() / 20;
    const auto at = [&](qreal x, qreal y) {
        return QPointF(ink.left() + (x - 2) * unit, ink.top() + (y - 6) * unit);
    };
    QPainterPath line;
    line.moveTo(at(13.8, 4.6));
    line.lineTo(at(10.2, 19.4));
    QPainterPathStroker stroker;
    stroker.setWidth(kLine * unit);
    stroker.setCapStyle(Qt::FlatCap);
    return stroker.createStroke(line);
}

// The symbol's outline at a 100-pixel em, anywhere.
QPainterPath outline(const SymbolGlyph& glyph) {
    constexpr int kEm = 100; // outlines are taken large and scaled, so no hinting distorts them
    if (glyph.drawing == SymbolDrawing::cylinder)
        return cylinder(kEm / kGrid);
    static_assert(kEm == kOutlinePixels);
    QPainterPath path;
    if (const GlyphOutlines& file = outlines(); file.isValid()) {
        path = file.outline(glyph.code);
    } else {
        QFont f{QLatin1String(kFamily)};
        f.setPixelSize(kEm);
        path.addText(0, 0, f, QString(QChar(glyph.code)));
    }
    path.setFillRule(Qt::WindingFill);
    if (glyph.drawing == SymbolDrawing::glyphWithSlash && !path.isEmpty())
        path.addPath(slashThrough(path.boundingRect()));
    return path;
}

class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(Symbol symbol, QColor color)
        : m_symbol(symbol)
        , m_color(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        drawSymbol(*painter, rect, m_symbol, rect.height() / kEmPerPoint * 0.85, m_color);
        painter->restore();
    }
    QIconEngine* clone() const override { return new SymbolEngine(m_symbol, m_color); }

private:
    Symbol m_symbol;
    QColor m_color;
};

} // namespace

std::optional<Symbol> Symbol::named(QStringView name) {
    const QByteArray latin = name.toLatin1();
    const int index = find(std::string_view(latin.constData(), std::size_t(latin.size())));
    if (index < 0)
        return std::nullopt;
    return Symbol(index, 0);
}

QString Symbol::name() const {
    if (isNull())
        return {};
    const std::string_view n = kSymbols[m_index].name;
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

bool symbolFontAvailable() {
    static const bool available = loadFont();
    return available;
}

QPainterPath symbolPath(Symbol symbol, qreal points) {
    if (symbol.isNull() || !symbolFontAvailable())
        return {};
    const int index = symbol.index();
    const qreal em = points * kEmPerPoint * kSymbols[index].scale;
    // Paths are kept per symbol and size: the views draw a handful of sizes over and over.
    static QHash<QPair<int, int>, QPainterPath> cache;
    const QPair<int, int> key(index, int(std::lround(em * 64)));
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QPainterPath path = outline(kSymbols[index]);
    const QRectF ink = path.boundingRect();
    QTransform t;
    t.scale(em / kOutlinePixels, em / kOutlinePixels);
    t.translate(-ink.left(), -ink.top());
    path = t.map(path);
    cache.insert(key, path);
    return path;
}

QSizeF symbolSize(Symbol symbol, qreal points) {
    const QRectF ink = symbolPath(symbol, points).boundingRect();
    if (ink.isEmpty())
        return symbol.isNull() ? QSizeF() : QSizeF(points, points);
    return ink.size();
}

void drawSymbol(QPainter& painter, const QRectF& box, Symbol symbol, qreal points,
                const QColor& color, QFont::Weight weight) {
    const QPainterPath path = symbolPath(symbol, points);
    if (path.isEmpty())
        return;
    const QSizeF size = path.boundingRect().size();
    const QPointF origin(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    painter.fillPath(path, color);
    if (const qreal stroke = strokeFor(weight) * points; stroke > 0)
        painter.strokePath(path, QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

QIcon symbolIcon(Symbol symbol, const QColor& color) {
    return QIcon(new SymbolEngine(symbol, color));
}

} // namespace Kit
