#pragma once

// The one palette every screen is drawn in, and the kit-wide switch of the screenshot mode.
// Besides these colours the views use only white (panels, cards), black at low opacity (card
// borders and shadows) and, for the proxied-record glyph, the system's orange (`proxied`).

#include <QColor>

namespace HL {

namespace detail {
// An opaque sRGB grey or colour from three 0...255 channels, kept at full 16-bit precision.
constexpr QColor rgb(int r, int g, int b) {
    return QColor(QColor::Rgb, 0xffff, ushort(r * 0x101), ushort(g * 0x101), ushort(b * 0x101));
}
// Black at an opacity between 0 and 1.
constexpr QColor black(double opacity) {
    return QColor(QColor::Rgb, ushort(opacity * 0xffff + 0.5), 0, 0, 0);
}
} // namespace detail

inline constexpr QColor stone = detail::rgb(244, 244, 244);      // quiet fills
inline constexpr QColor paper = detail::rgb(250, 250, 250);      // footer bar, row hover
inline constexpr QColor ink = detail::rgb(10, 10, 10);           // text and foreground
inline constexpr QColor inkSoft = detail::rgb(82, 82, 82);       // secondary text and glyphs
inline constexpr QColor muted = detail::rgb(115, 115, 115);      // captions, footer notes
inline constexpr QColor faint = detail::rgb(163, 163, 163);      // chevrons, paused state
inline constexpr QColor line = detail::black(0.07);              // hairlines, card borders
inline constexpr QColor lineStrong = detail::rgb(229, 229, 229); // visible borders, tracks
inline constexpr QColor emerald = detail::rgb(16, 185, 129);     // healthy, active
inline constexpr QColor amber = detail::rgb(245, 158, 11);       // warnings, pending
inline constexpr QColor red = detail::rgb(239, 68, 68);          // errors, failures
inline constexpr QColor spark = detail::rgb(164, 164, 172);      // sparkline stroke
inline constexpr QColor bar = detail::rgb(212, 212, 216);        // traffic chart bars

inline constexpr QColor white = detail::rgb(255, 255, 255);
inline constexpr QColor proxied = detail::rgb(255, 149, 0); // the proxied-record glyph
inline constexpr QColor cardBorder = detail::black(0.07);
inline constexpr QColor cardShadow = detail::black(0.04);

} // namespace HL

namespace Kit {

// Set once by the screenshot mode before any screen is built: screen bodies are then laid out
// flat, from the top, without a scroll view. Nothing sets it back.
inline bool _flat = false;

} // namespace Kit
