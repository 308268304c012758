/*
 * Turns a string into glyph quads for the draw list. Emit picks a raster size in pixels and
 * compares it, the text, the font, the rectangle and the other layout settings with a cached key.
 * Only when something differs does Layout run: it has BreakLines cut the text into byte ranges,
 * then places the visible glyphs in the element's space. Quads are built from those cached glyphs
 * on every drawn frame, so a new colour or outline needs no new layout. Line widths are measured
 * in raster pixels and scaled to canvas units by font size over pixel size.
 */
#include "engine/ui/Text.h"

#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>

REGISTER_ENUM(TextAnchor, {{"UpperLeft", static_cast<int>(TextAnchor::UpperLeft)},
                           {"UpperCenter", static_cast<int>(TextAnchor::UpperCenter)},
                           {"UpperRight", static_cast<int>(TextAnchor::UpperRight)},
                           {"MiddleLeft", static_cast<int>(TextAnchor::MiddleLeft)},
                           {"MiddleCenter", static_cast<int>(TextAnchor::MiddleCenter)},
                           {"MiddleRight", static_cast<int>(TextAnchor::MiddleRight)},
                           {"LowerLeft", static_cast<int>(TextAnchor::LowerLeft)},
                           {"LowerCenter", static_cast<int>(TextAnchor::LowerCenter)},
                           {"LowerRight", static_cast<int>(TextAnchor::LowerRight)}});

namespace {
// Upper bound on the raster size. Larger text still gets its full size, because Layout scales by
// fontSize / pixelSize and so stretches the 512-pixel glyphs.
constexpr int kMaxPixelSize = 512;

/// Decodes one UTF-8 sequence at `i` and moves past it; a broken byte reads as U+FFFD.
uint32_t NextCodepoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte's high bits give the number of continuation bytes: 0xE2 >> 4 is 0xE, so two
    // follow. A stray continuation byte matches no pattern and gives -1.
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the string is broken too. Only one byte is skipped, so the
    // bytes after it are decoded on their own.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. For E2 82 AC, 2 becomes 0x82 and then 0x20AC.
    uint32_t cp = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((n & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3Fu);
    }
    i += 1 + static_cast<size_t>(extra);
    return cp;
}
} // namespace

void Text::BreakLines(const Font& font, int pixelSize, float maxWidth) const {
    m_lines.clear();
    size_t lineBegin = 0;
    float width = 0;
    size_t lastSpace = std::string::npos; ///< byte of the last space on this line
    float widthAtSpace = 0;
    Font::Glyph prev;
    bool hasPrev = false;
    size_t i = 0;
    // Runs one step past the last byte so that the end of the text closes a line just as '\n'
    // does: "a\n" gives two lines, the second empty.
    while (i <= m_text.size()) {
        if (i == m_text.size() || m_text[i] == '\n') {
            m_lines.push_back({lineBegin, i, width});
            lineBegin = ++i;
            width = 0;
            lastSpace = std::string::npos;
            hasPrev = false;
            continue;
        }
        size_t at = i;
        uint32_t cp = NextCodepoint(m_text, i);
        Font::Glyph g = font.GetGlyph(cp, pixelSize);
        float advance = g.advance + (hasPrev ? font.Kerning(prev, g, pixelSize) : 0);
        // The width is saved before the space is added, so a line broken here is aligned without
        // it. A space never causes a break itself.
        if (cp == ' ') {
            lastSpace = at;
            widthAtSpace = width;
        } else if (m_wrap && width + advance > maxWidth && lastSpace != std::string::npos) {
            // Break at the last space; the word that did not fit starts the next line.
            m_lines.push_back({lineBegin, lastSpace, widthAtSpace});
            // Goes back to the byte after the space and measures the word again. With advances of
            // 10 and a limit of 45, "ab cd" overflows at 'd', gives the line "ab" of width 20 and
            // resumes at 'c'. Clearing lastSpace means a word wider than the line runs over
            // instead of breaking forever.
            lineBegin = lastSpace + 1;
            i = lineBegin;
            width = 0;
            lastSpace = std::string::npos;
            hasPrev = false;
            continue;
        }
        width += advance;
        prev = g;
        hasPrev = true;
    }
}

void Text::Layout(const Font& font, int pixelSize, const Vec2& rectMin, const Vec2& rectMax) const {
    m_glyphs.clear();
    const float unitsPerPixel = m_fontSize / static_cast<float>(pixelSize);
    BreakLines(font, pixelSize, (rectMax.x - rectMin.x) / unitsPerPixel);

    Font::LineMetrics m = font.Metrics(pixelSize);
    float lineHeight = (m.ascent - m.descent + m.lineGap) * unitsPerPixel * m_lineSpacing;
    // The gap after the last line is taken off, so it does not push middle and lower alignment
    // upwards.
    float blockHeight = lineHeight * static_cast<float>(m_lines.size()) -
                        (m_lines.empty() ? 0 : m.lineGap * unitsPerPixel * m_lineSpacing);
    // Relies on TextAnchor listing three columns for each row: LowerCenter is 7, so column 1 and
    // row 2.
    int column = static_cast<int>(m_alignment) % 3;
    int row = static_cast<int>(m_alignment) / 3;
    float top = row == 0   ? rectMax.y
                : row == 1 ? 0.5f * (rectMin.y + rectMax.y) + 0.5f * blockHeight
                           : rectMin.y + blockHeight;

    for (size_t l = 0; l < m_lines.size(); ++l) {
        const Line& line = m_lines[l];
        float lineWidth = line.width * unitsPerPixel;
        float x = column == 0   ? rectMin.x
                  : column == 1 ? 0.5f * (rectMin.x + rectMax.x - lineWidth)
                                : rectMax.x - lineWidth;
        // The element's y points up, so later lines subtract more.
        float baseline = top - m.ascent * unitsPerPixel - static_cast<float>(l) * lineHeight;
        Font::Glyph prev;
        bool hasPrev = false;
        size_t i = line.begin;
        while (i < line.end) {
            uint32_t cp = NextCodepoint(m_text, i);
            Font::Glyph g = font.GetGlyph(cp, pixelSize);
            if (hasPrev) x += font.Kerning(prev, g, pixelSize) * unitsPerPixel;
            if (g.visible) {
                // Glyph boxes count y downwards from the baseline, so y1 gives the lower edge. An
                // invisible glyph, such as a space, adds no box but still moves x on.
                m_glyphs.push_back({Vec2(x + g.x0 * unitsPerPixel, baseline - g.y1 * unitsPerPixel),
                                    Vec2(x + g.x1 * unitsPerPixel, baseline - g.y0 * unitsPerPixel), g.uvMin,
                                    g.uvMax});
            }
            x += g.advance * unitsPerPixel;
            prev = g;
            hasPrev = true;
        }
    }
}

void Text::Emit(const UIElementFrame& frame, UIDrawList& out) const {
    Color color = DrawColor(frame);
    // Written as a negation so that a NaN font size is refused as well; Layout divides by a scale
    // derived from it.
    if (color.a <= 0 || m_text.empty() || !(m_fontSize > 0)) return;
    std::shared_ptr<const Font> font = m_font ? m_font : Font::Default();
    if (!font) return;

    // Rasterise at the size the canvas shows the text, so it is sharp at scale 1; an element's
    // own animated scale stretches the glyphs instead of making new ones every frame.
    int pixelSize = static_cast<int>(std::lround(m_fontSize * frame.pixelsPerUnit));
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);

    LayoutKey& k = m_layout;
    const Texture* atlas = &font->Atlas();
    if (!k.valid || k.font != font.get() || k.atlasVersion != atlas->Version() || k.pixelSize != pixelSize ||
        k.fontSize != m_fontSize || k.lineSpacing != m_lineSpacing || k.rectMin != frame.rectMin ||
        k.rectMax != frame.rectMax || k.alignment != m_alignment || k.wrap != m_wrap || k.text != m_text) {
        Layout(*font, pixelSize, frame.rectMin, frame.rectMax);
        k.text = m_text;
        k.font = font.get();
        // Read after placing: the glyphs this text just added are in its own layout.
        k.atlasVersion = atlas->Version();
        k.pixelSize = pixelSize;
        k.fontSize = m_fontSize;
        k.lineSpacing = m_lineSpacing;
        k.rectMin = frame.rectMin;
        k.rectMax = frame.rectMax;
        k.alignment = m_alignment;
        k.wrap = m_wrap;
        k.valid = true;
    }
    auto emitGlyphs = [&](const Vec2& offset, const Color& c) {
        for (const PlacedGlyph& g : m_glyphs) {
            UIQuad q = MakeQuad(frame, g.min + offset, g.max + offset, c);
            q.texture = atlas;
            q.uvMin = g.uvMin;
            q.uvMax = g.uvMax;
            out.quads.push_back(q);
        }
    };
    if (m_outlineWidth > 0 && m_outlineColor.a > 0) {
        // Copies around the glyphs, under them: an edge that reads over any background.
        Color edge = m_outlineColor;
        // Fades the outline with the text: if the text's own alpha is 0.8 and it is drawn at 0.4,
        // the edge alpha is halved. The floor avoids dividing by zero.
        edge.a *= color.a / std::max(m_color.a, 1e-6f);
        // 0.7071 is about 1/√2, which keeps the diagonal copies at distance d too.
        const float d = m_outlineWidth, diag = d * 0.7071f;
        for (const Vec2& o : {Vec2(d, 0), Vec2(-d, 0), Vec2(0, d), Vec2(0, -d), Vec2(diag, diag),
                              Vec2(-diag, diag), Vec2(diag, -diag), Vec2(-diag, -diag)})
            emitGlyphs(o, edge);
    }
    emitGlyphs(Vec2(0), color);
}

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Base<Graphic>()
        .Field("text", &Text::m_text)
        .Field("font", &Text::m_font)
        .Field("fontSize", &Text::m_fontSize)
        .Field("alignment", &Text::m_alignment)
        .Field("lineSpacing", &Text::m_lineSpacing)
        .Field("wrap", &Text::m_wrap)
        .Field("outlineColor", &Text::m_outlineColor)
        .Field("outlineWidth", &Text::m_outlineWidth);
}

REGISTER_TYPE(Text);
