/*
 * Turns one character into a painter path by walking its FreeType outline. The constructor opens
 * the library and the face and keeps them only when every step succeeds, so a null m_face marks
 * the object unusable and outline() then returns an empty path. outline() loads the glyph into the
 * face's single slot and has FreeType call the four functions below, which append to one Drawing.
 */
#include "kit/GlyphOutlines.h"

#include <QFile>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace Kit {

struct GlyphOutlines::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face goes first: FT_Done_FreeType would release it with the library, and FT_Done_Face
    // would then touch freed memory.
    ~Face() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// The path being drawn. The outline comes in 26.6 fixed-point pixels with y pointing up.
struct Drawing {
    QPainterPath path;
    // Divides by 64 and flips y: (96, 128) becomes (1.5, -2).
    static QPointF at(const FT_Vector* v) { return {v->x / 64.0, -v->y / 64.0}; }
};

int moveTo(const FT_Vector* to, void* drawing) {
    auto* d = static_cast<Drawing*>(drawing);
    // FreeType reports no end of a contour, so each start closes the one before; outline() closes
    // the last.
    d->path.closeSubpath(); // the contour before, if any
    d->path.moveTo(d->at(to));
    return 0;
}

int lineTo(const FT_Vector* to, void* drawing) {
    auto* d = static_cast<Drawing*>(drawing);
    d->path.lineTo(d->at(to));
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* drawing) {
    auto* d = static_cast<Drawing*>(drawing);
    d->path.quadTo(d->at(control), d->at(to));
    return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
            void* drawing) {
    auto* d = static_cast<Drawing*>(drawing);
    d->path.cubicTo(d->at(control1), d->at(control2), d->at(to));
    return 0;
}

} // namespace

GlyphOutlines::GlyphOutlines(const QString& file, int pixels) {
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0)
        return;
    if (FT_New_Face(face->library, QFile::encodeName(file).constData(), 0, &face->face) != 0 ||
        !FT_IS_SCALABLE(face->face) || FT_Set_Pixel_Sizes(face->face, 0, FT_UInt(pixels)) != 0)
        return;
    m_face = std::move(face);
}

GlyphOutlines::~GlyphOutlines() = default;

QPainterPath GlyphOutlines::outline(char32_t character) const {
    if (!m_face)
        return {};
    const FT_UInt index = FT_Get_Char_Index(m_face->face, FT_ULong(character));
    // Index 0 is the font's missing-glyph shape, which must not pass for the symbol.
    if (index == 0 ||
        FT_Load_Glyph(m_face->face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        m_face->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    static const FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
    Drawing drawing;
    if (FT_Outline_Decompose(&m_face->face->glyph->outline, &funcs, &drawing) != 0)
        return {};
    drawing.path.closeSubpath();
    return drawing.path;
}

} // namespace Kit
