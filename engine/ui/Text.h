#pragma once

#include "engine/ui/Graphic.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Font;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// Lines of text in the element's rectangle: UTF-8, '\n' starts a line, and with wrapping on a
/// line that is too wide breaks at its last space that fits.
class Text : public Graphic {
public:
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    /// Null uses the default font.
    const std::shared_ptr<const Font>& GetFont() const { return m_font; }
    void SetFont(std::shared_ptr<const Font> font) { m_font = std::move(font); }
    /// Canvas units from line to line before line spacing, roughly the height of capitals plus descenders.
    float FontSize() const { return m_fontSize; }
    void SetFontSize(float size) { m_fontSize = size; }
    TextAnchor Alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor a) { m_alignment = a; }
    float LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float s) { m_lineSpacing = s; }
    bool Wraps() const { return m_wrap; }
    void SetWrap(bool wrap) { m_wrap = wrap; }
    /// An edge of this colour and width (canvas units) drawn around the glyphs; 0 for none.
    float OutlineWidth() const { return m_outlineWidth; }
    void SetOutline(const Color& color, float width) {
        m_outlineColor = color;
        m_outlineWidth = width;
    }

    void Emit(const UIElementFrame& frame, UIDrawList& out) const override;

    static void Reflect(TypeBuilder<Text>& t);

private:
    struct Line {
        size_t begin, end; ///< bytes of m_text
        float width;       ///< pixels at the raster size
    };
    struct PlacedGlyph {
        Vec2 min, max; ///< in the element's space
        Vec2 uvMin, uvMax;
    };
    /// What the glyphs were placed for: they are placed again only when one of these changes.
    struct LayoutKey {
        std::string text;
        const Font* font = nullptr;
        uint64_t atlasVersion = 0; ///< a glyph added or the atlas started afresh
        int pixelSize = 0;
        float fontSize = 0, lineSpacing = 0;
        Vec2 rectMin{0}, rectMax{0};
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool wrap = false;
        bool valid = false;
    };
    void BreakLines(const Font& font, int pixelSize, float maxWidthPixels) const;
    void Layout(const Font& font, int pixelSize, const Vec2& rectMin, const Vec2& rectMax) const;

    std::string m_text;
    std::shared_ptr<const Font> m_font;
    float m_fontSize = 14; ///< canvas units
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    float m_lineSpacing = 1;
    bool m_wrap = true;
    Color m_outlineColor{0, 0, 0, 1};
    float m_outlineWidth = 0;          ///< canvas units
    mutable std::vector<Line> m_lines; ///< reused from frame to frame
    mutable std::vector<PlacedGlyph> m_glyphs;
    mutable LayoutKey m_layout;
};
