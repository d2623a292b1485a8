#include "kit/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>

namespace Kit {

namespace {

// The chosen faces (Debian packages fonts-inter, fonts-jetbrains-mono and fonts-noto-core).
// JetBrains Mono's digits are all of one width, which the figures rely on; Noto Serif has a
// drawn italic rather than a slanted roman.
const char* const kStandard = "Inter";
const char* const kMono = "JetBrains Mono";
const char* const kSerif = "Noto Serif";

// Whether `family` is one of the installed families, as `QFontDatabase::families()` lists them
// (a family that several foundries make is listed once per foundry, as "Family [Foundry]").
bool listed(const QStringList& installed, QLatin1String family) {
    return std::any_of(installed.begin(), installed.end(), [&](const QString& name) {
        return name.compare(family, Qt::CaseInsensitive) == 0 ||
               (name.startsWith(family, Qt::CaseInsensitive) &&
                QStringView(name).mid(family.size()).startsWith(QLatin1String(" [")));
    });
}

QString resolve(Design design, const QStringList& installed) {
    switch (design) {
    case Design::standard:
        if (listed(installed, QLatin1String(kStandard)))
            return QLatin1String(kStandard);
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    case Design::mono:
        if (listed(installed, QLatin1String(kMono)))
            return QLatin1String(kMono);
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    case Design::serif: {
        if (listed(installed, QLatin1String(kSerif)))
            return QLatin1String(kSerif);
        QFont serif;
        serif.setStyleHint(QFont::Serif);
        serif.setFamilies({QStringLiteral("serif")});
        return QFontInfo(serif).family();
    }
    }
    return {};
}

qreal logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0;
    return dpi > 0 ? dpi : 96;
}

} // namespace

QString family(Design design) {
    // Decided once per run: the installed fonts do not change while the program runs. The list
    // is searched rather than asking `QFontDatabase::hasFamily`, which first puts each name
    // through fontconfig's substitution.
    static const std::array<QString, 3> families = [] {
        const QStringList installed = QFontDatabase::families();
        return std::array<QString, 3>{resolve(Design::standard, installed),
                                      resolve(Design::mono, installed),
                                      resolve(Design::serif, installed)};
    }();
    return families[static_cast<std::size_t>(design)];
}

QFont font(qreal points, QFont::Weight weight, Design design, qreal tracking, bool italic) {
    QFont f(family(design));
    f.setPointSizeF(points * 72.0 / logicalDpi());
    f.setWeight(weight);
    f.setItalic(italic);
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    f.setKerning(true);
    return f;
}

void useAsDefaultFont() {
    QGuiApplication::setFont(font(12));
}

qreal pixelSize(const QFont& f) {
    if (f.pixelSize() > 0)
        return f.pixelSize();
    return f.pointSizeF() * logicalDpi() / 72.0;
}

ScaledFont scaled(const QFont& f) {
    if (isWhole(f))
        return {f, 1};
    return {enlarged(f, kOversample), kOversample};
}

bool isWhole(const QFont& f) {
    const qreal px = pixelSize(f);
    return std::abs(px - std::round(px)) < 1e-6;
}

QFont enlarged(const QFont& f, qreal k) {
    QFont big = f;
    if (f.pixelSize() > 0)
        big.setPixelSize(int(std::lround(f.pixelSize() * k)));
    else
        big.setPointSizeF(f.pointSizeF() * k);
    if (f.letterSpacingType() == QFont::AbsoluteSpacing && f.letterSpacing() != 0)
        big.setLetterSpacing(QFont::AbsoluteSpacing, f.letterSpacing() * k);
    return big;
}

LineMetrics lineMetrics(const QFont& f) {
    const ScaledFont s = scaled(f);
    const QFontMetricsF fm(s.font);
    return {fm.ascent() / s.factor, fm.descent() / s.factor};
}

qreal textWidth(const QFont& f, const QString& text) {
    const ScaledFont s = scaled(f);
    return QFontMetricsF(s.font).horizontalAdvance(text) / s.factor;
}

QString elide(const QFont& f, const QString& text, qreal width, Qt::TextElideMode mode) {
    if (textWidth(f, text) <= width + 0.01)
        return text;
    const ScaledFont s = scaled(f);
    return QFontMetricsF(s.font).elidedText(text, mode, width * s.factor);
}

// Left to right whatever the text's first letter: a line that starts in a right-to-left script
// keeps its order (a name "שלום.txt" ends in ".txt" on the right).
void drawText(QPainter& painter, QPointF baseline, const QFont& f, const QString& text) {
    const ScaledFont s = scaled(f);
    if (s.factor == 1) {
        const Qt::LayoutDirection direction = painter.layoutDirection();
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.setFont(f);
        painter.drawText(baseline, text);
        painter.setLayoutDirection(direction);
        return;
    }
    painter.save();
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.translate(baseline);
    painter.scale(1 / s.factor, 1 / s.factor);
    painter.setFont(s.font);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
}

} // namespace Kit
