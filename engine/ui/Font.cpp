/*
 * Loads TrueType files through stb_truetype and rasterises glyphs on demand into one shared atlas.
 * Load keeps each successfully opened font in a process-wide cache. GetGlyph first looks for a
 * stored glyph, then measures it, reserves atlas space with Pack and draws the bitmap there. When
 * no space is left, both the atlas and the glyph cache are emptied together, because cached
 * texture coordinates point into the atlas.
 */
#include "engine/ui/Font.h"

#include "engine/core/Log.h"
#include "engine/data/Content.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cmath>
#include <map>

namespace {
constexpr int kPadding = 1; ///< empty pixels around each glyph, so neighbours do not bleed in

// The transparent comparator lets Load search with a string_view without building a string first.
std::map<std::string, std::shared_ptr<const Font>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const Font>, std::less<>> cache;
    return cache;
}
} // namespace

Font::Font(std::string path, std::vector<unsigned char> bytes)
    : m_path(std::move(path)), m_bytes(std::move(bytes)), m_info(std::make_unique<stbtt_fontinfo>()) {}

Font::~Font() = default;

// stb_truetype keeps a pointer into m_bytes rather than a copy, so the bytes must stay unchanged
// for as long as m_info is used.
bool Font::Init() {
    int offset = stbtt_GetFontOffsetForIndex(m_bytes.data(), 0);
    return offset >= 0 && stbtt_InitFont(m_info.get(), m_bytes.data(), offset) != 0;
}

std::shared_ptr<const Font> Font::Load(std::string_view path, std::string& error) {
    auto& cache = Cache();
    // Only successes are cached; a failed path is read again on the next call.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto text = Content::ReadText(path, error);
    if (!text) return nullptr;
    std::vector<unsigned char> bytes(text->begin(), text->end());
    std::shared_ptr<Font> font(new Font(std::string(path), std::move(bytes)));
    if (!font->Init()) {
        error = std::string(path) + ": not a TrueType font";
        return nullptr;
    }
    cache.emplace(std::string(path), font);
    return font;
}

std::shared_ptr<const Font> Font::LoadAsset(const nlohmann::json& value, LoadContext&, std::string& error) {
    if (!value.is_string()) {
        error = "expected the content path of a font";
        return nullptr;
    }
    return Load(value.get<std::string>(), error);
}

std::shared_ptr<const Font> Font::Default() {
    static bool reported = false;
    std::string error;
    auto font = Load(kDefaultPath, error);
    if (!font && !reported) {
        reported = true;
        Log::Write("Text: no default font: " + error);
    }
    return font;
}

Font::LineMetrics Font::Metrics(int pixelSize) const {
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(m_info.get(), &ascent, &descent, &lineGap);
    // This scale makes ascent minus descent equal pixelSize; the line gap comes on top of that.
    float scale = stbtt_ScaleForPixelHeight(m_info.get(), static_cast<float>(pixelSize));
    return {ascent * scale, descent * scale, lineGap * scale};
}

float Font::Kerning(const Glyph& left, const Glyph& right, int pixelSize) const {
    int kern = stbtt_GetGlyphKernAdvance(m_info.get(), left.index, right.index);
    return kern == 0 ? 0.0f : kern * stbtt_ScaleForPixelHeight(m_info.get(), static_cast<float>(pixelSize));
}

// Destroys every cached Glyph, so references returned by earlier GetGlyph calls become invalid.
void Font::ClearAtlas() const {
    m_glyphs.clear();
    std::fill(m_atlas.EditPixels().begin(), m_atlas.EditPixels().end(), uint8_t{0});
    m_shelfX = m_shelfY = m_shelfHeight = 0;
    m_atlas.MarkChanged();
}

// Fills the atlas in rows, each as tall as its tallest cell. A 10x12 glyph takes a 12x14 cell: the
// first lands at (1, 1) and the next cell starts at x = 12. When a row runs out of width, the next
// begins below it. Returns false when the height is used up.
bool Font::Pack(int width, int height, int& x, int& y) const {
    if (m_shelfX + width + 2 * kPadding > kAtlasSize) {
        m_shelfY += m_shelfHeight;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + height + 2 * kPadding > kAtlasSize) return false;
    x = m_shelfX + kPadding;
    y = m_shelfY + kPadding;
    m_shelfX += width + 2 * kPadding;
    m_shelfHeight = std::max(m_shelfHeight, height + 2 * kPadding);
    return true;
}

const Font::Glyph& Font::GetGlyph(uint32_t codepoint, int pixelSize) const {
    // Size in the high 32 bits and codepoint in the low 32 keep the same character at two sizes
    // apart.
    uint64_t key = (uint64_t(pixelSize) << 32) | codepoint;
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second;

    Glyph g;
    // A codepoint the font lacks yields index 0, the font's missing-glyph shape.
    g.index = stbtt_FindGlyphIndex(m_info.get(), static_cast<int>(codepoint));
    float scale = stbtt_ScaleForPixelHeight(m_info.get(), static_cast<float>(pixelSize));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(m_info.get(), g.index, &advance, &bearing);
    g.advance = advance * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(m_info.get(), g.index, scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    // Guarantees that Pack succeeds on an empty atlas, which the retry after ClearAtlas relies on.
    // A larger glyph is cached as invisible but keeps its advance, so the text around it stays
    // spaced.
    bool fits = w + 2 * kPadding <= kAtlasSize && h + 2 * kPadding <= kAtlasSize;
    if (w > 0 && h > 0 && fits) {
        int px = 0, py = 0;
        if (!Pack(w, h, px, py)) {
            // Full: start a fresh atlas. Texts drawn earlier this frame show wrong glyphs once.
            Log::Write("Font " + m_path + ": glyph atlas full, starting it afresh");
            ClearAtlas();
            Pack(w, h, px, py);
        }
        {
            // One byte per pixel, with the atlas width as row stride, so the bitmap is written
            // straight into its place.
            unsigned char* dst = m_atlas.EditPixels().data() + py * kAtlasSize + px;
            stbtt_MakeGlyphBitmap(m_info.get(), dst, w, h, kAtlasSize, scale, scale, g.index);
            m_atlas.MarkChanged();
            g.x0 = static_cast<float>(x0);
            g.y0 = static_cast<float>(y0);
            g.x1 = static_cast<float>(x1);
            g.y1 = static_cast<float>(y1);
            const float inv = 1.0f / kAtlasSize;
            // Padding is left out of the coordinates: px = 1 and w = 10 give u from 1/1024 to
            // 11/1024.
            g.uvMin = Vec2(px * inv, py * inv);
            g.uvMax = Vec2((px + w) * inv, (py + h) * inv);
            g.visible = true;
        }
    }
    // Map nodes do not move on rehash, so the reference survives later insertions until the atlas
    // is cleared.
    return m_glyphs.emplace(key, g).first->second;
}
