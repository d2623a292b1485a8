#pragma once

// The kit's typefaces. One point of the design is one device-independent pixel; every font of
// every view is made here, so that sizes (fractional ones included) and families are decided in
// one place.

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace Kit {

// The three designs the views use: the system text face, the monospaced face for technical
// values and figures, and the serif face of a title's italic accent.
enum class Design { standard, mono, serif };

// The family that serves a design on this desktop: the kit's chosen face when it is installed,
// otherwise the desktop's own sans, monospaced or serif family.
QString family(Design design);

// A font whose pixel height is `points` device-independent pixels at the screen's logical DPI.
// `tracking` is extra space after every character, in points.
QFont font(qreal points, QFont::Weight weight = QFont::Normal, Design design = Design::standard,
           qreal tracking = 0, bool italic = false);

// Makes the kit's text face at 12 points the application's default font. Little is drawn in the
// default font (every view chooses its own), but Qt lays out some text in it all the same: a line
// edit lays out its empty text in it while it is made, before it has its own font. Under the kit's
// face that costs nothing more, where the desktop's default would be a face of its own, opened
// and matched against every installed font for one invisible line. Call once the application
// object exists, before the first window is built.
void useAsDefaultFont();

// ---- Text at exact sizes --------------------------------------------------------------------
// Qt's font engines work in whole pixels: a font asked for at 11.5 pixels is drawn at 12. The
// kit's texts are therefore measured and drawn through these helpers, which take a fractional
// size from a font four times as large under a quarter scale.

// The size in device-independent pixels a kit font was asked for.
qreal pixelSize(const QFont& font);

struct LineMetrics {
    qreal ascent = 0;
    qreal descent = 0;
    qreal height() const { return ascent + descent; }
};
LineMetrics lineMetrics(const QFont& font);

qreal textWidth(const QFont& font, const QString& text);
// The text cut with "…" to fit `width` (at its end, or where `mode` says); the whole text when
// it fits.
QString elide(const QFont& font, const QString& text, qreal width,
              Qt::TextElideMode mode = Qt::ElideRight);
// Draws one line with its baseline starting at `baseline`, in the painter's pen.
void drawText(QPainter& painter, QPointF baseline, const QFont& font, const QString& text);

// The font to lay text out with and the scale to draw that layout at.
struct ScaledFont {
    QFont font;
    qreal factor = 1; // layout units per device-independent pixel
};
ScaledFont scaled(const QFont& font);
inline constexpr qreal kOversample = 4;
// Whether the font's size is a whole number of pixels (Qt draws it as asked).
bool isWhole(const QFont& font);
// The font `k` times as large, its letter spacing included.
QFont enlarged(const QFont& font, qreal k);

} // namespace Kit
