#pragma once

// Glyph outlines read straight from a font file with FreeType, for symbols the views draw as
// paths. A font engine would do more than outlines need: Qt's raw font matches the file against
// every installed font through fontconfig to learn how to render it, and opens a shaping face.

#include <QPainterPath>
#include <QString>

#include <memory>

namespace Kit {

class GlyphOutlines {
public:
    // The font file's first face, its outlines taken at an em of `pixels`, unhinted.
    GlyphOutlines(const QString& file, int pixels);
    ~GlyphOutlines();
    GlyphOutlines(const GlyphOutlines&) = delete;
    GlyphOutlines& operator=(const GlyphOutlines&) = delete;

    // False when the file is missing or no font FreeType reads.
    bool isValid() const { return m_face != nullptr; }

    // The outline of the character's glyph with its origin on the baseline, y pointing down;
    // empty when the font has no glyph for it.
    QPainterPath outline(char32_t character) const;

private:
    struct Face;
    std::unique_ptr<Face> m_face;
};

} // namespace Kit
