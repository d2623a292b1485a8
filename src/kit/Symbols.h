#pragma once

// The symbol registry: every symbol name the views use, mapped to a glyph of the Material Icons
// font (Debian package fonts-material-design-icons-iconfont), drawn as a vector path so that it
// stays crisp at any scale.
//
// A `Symbol` made from a name that is not in the registry does not compile: the constructor
// from a name is evaluated by the compiler, so every name in the code is checked at build time.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

class QPainter;

namespace Kit {

// How a symbol is drawn: its glyph alone, its glyph with a slash through the middle, or from
// lines of its own where the font has no glyph for it (then `code` is 0).
enum class SymbolDrawing { glyph, glyphWithSlash, cylinder };

struct SymbolGlyph {
    std::string_view name; // the symbol's name in the views
    char16_t code;         // its code point in the icon font
    double scale;          // size against the other glyphs, for glyphs drawn small in the font
    SymbolDrawing drawing = SymbolDrawing::glyph;
};

inline constexpr std::array<SymbolGlyph, 30> kSymbols{{
    {"arrow.clockwise", 0xe5d5, 1.0},       // refresh
    {"arrow.up.right", 0xf1e1, 1.0},        // north_east
    {"bolt", 0xea0b, 1.0},                  // bolt
    {"checkmark", 0xe5ca, 1.0},             // check
    {"checkmark.circle.fill", 0xe86c, 1.0}, // check_circle
    {"chevron.left", 0xe5cb, 1.3},          // chevron_left
    {"chevron.left.forwardslash.chevron.right", 0xe86f, 1.0, SymbolDrawing::glyphWithSlash}, // code
    {"chevron.right", 0xe5cc, 1.3},            // chevron_right
    {"chevron.up.chevron.down", 0xe5d7, 1.15}, // unfold_more
    {"circle", 0xe836, 1.0},                   // radio_button_unchecked
    {"cloud", 0xe2c2, 1.0},                    // cloud_queue
    {"cloud.fill", 0xe2bd, 1.0},               // cloud
    {"cylinder", 0, 1.0, SymbolDrawing::cylinder},
    {"doc", 0xe873, 1.0},                      // description
    {"doc.on.doc", 0xe14d, 1.0},               // content_copy
    {"ellipsis", 0xe5d3, 1.0},                 // more_horiz
    {"exclamationmark.triangle", 0xf083, 1.0}, // warning_amber
    {"folder", 0xe2c7, 1.0},                   // folder
    {"globe", 0xe894, 1.0},                    // language
    {"info.circle", 0xe88f, 1.0},              // info_outline
    {"lock", 0xe899, 1.0},                     // lock_outline
    {"magnifyingglass", 0xe8b6, 1.0},          // search
    {"pencil", 0xe3c9, 1.0},                   // edit
    {"plus", 0xe145, 1.0},                     // add
    {"questionmark", 0xeb8b, 0.7},             // question_mark, as heavy as the check mark
    {"slider.horizontal.3", 0xe429, 1.0},      // tune
    {"square.and.arrow.down", 0xe171, 1.0},    // save_alt
    {"tag", 0xf05b, 1.0},                      // sell
    {"trash", 0xe92e, 1.0},                    // delete_outline
    {"xmark", 0xe5cd, 1.0},                    // close
}};

// A symbol of the registry, or none.
class Symbol {
public:
    constexpr Symbol() = default;
    // From a name known at compile time; an unknown name is a compile error.
    consteval Symbol(const char* name)
        : m_index(require(name)) {}

    // From a name known only at run time.
    static std::optional<Symbol> named(QStringView name);
    static constexpr int find(std::string_view name) {
        for (std::size_t i = 0; i < kSymbols.size(); ++i)
            if (kSymbols[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    constexpr bool isNull() const { return m_index < 0; }
    constexpr int index() const { return m_index; }
    constexpr explicit operator bool() const { return !isNull(); }
    QString name() const;
    char16_t code() const { return isNull() ? 0 : kSymbols[m_index].code; }
    constexpr bool operator==(const Symbol&) const = default;

private:
    static consteval int require(std::string_view name) {
        const int index = find(name);
        if (index < 0)
            throw "the symbol is not in the registry";
        return index;
    }
    constexpr explicit Symbol(int index, int)
        : m_index(index) {}

    int m_index = -1;
};

// Whether the icon font is there; without it symbols draw nothing.
bool symbolFontAvailable();

// The symbol's outline as drawn with the system font at `points`, its ink box at the origin.
QPainterPath symbolPath(Symbol symbol, qreal points);

// The space the symbol takes at `points`: its ink box, never empty for a known symbol.
QSizeF symbolSize(Symbol symbol, qreal points);

// Draws the symbol centred in `box`. Heavier weights thicken the outline.
void drawSymbol(QPainter& painter, const QRectF& box, Symbol symbol, qreal points,
                const QColor& color, QFont::Weight weight = QFont::Normal);

// The symbol as an icon (menus), drawn at any size the icon is asked for.
QIcon symbolIcon(Symbol symbol, const QColor& color);

} // namespace Kit
