#pragma once

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct stbtt_fontinfo;

/// A TrueType font and the atlas of the glyphs drawn with it so far, one Alpha8 texture for all
/// sizes. Glyphs are rasterised the first time a text needs them at a pixel size.
class Font {
public:
    /// Pixel metrics of one glyph at one size; boxes are relative to the pen on the baseline, y down.
    struct Glyph {
        int index = 0; ///< glyph index in the font, for kerning
        float advance = 0;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Vec2 uvMin{0, 0}, uvMax{0, 0};
        bool visible = false; ///< false for spaces and glyphs that did not fit
    };
    /// Vertical metrics at one pixel size, in pixels: ascent above the baseline (positive),
    /// descent below it (negative), and the gap between lines.
    struct LineMetrics {
        float ascent = 0, descent = 0, lineGap = 0;
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Path() const { return m_path; }
    LineMetrics Metrics(int pixelSize) const;
    const Glyph& GetGlyph(uint32_t codepoint, int pixelSize) const;
    /// Extra advance between two glyphs, in pixels.
    float Kerning(const Glyph& left, const Glyph& right, int pixelSize) const;
    const Texture& Atlas() const { return m_atlas; }

    /// Loads (once) and caches a font under the content folder.
    static std::shared_ptr<const Font> Load(std::string_view path, std::string& error);
    /// For font fields: the value is the font's content path.
    static std::shared_ptr<const Font> LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                                 std::string& error);
    /// The font texts use when they name none; null (with one log line) when it is missing.
    static std::shared_ptr<const Font> Default();
    static constexpr const char* kDefaultPath = "fonts/DejaVuSans.ttf";
    static constexpr int kAtlasSize = 1024; ///< pixels a side

private:
    Font(std::string path, std::vector<unsigned char> bytes);
    bool Init();
    bool Pack(int width, int height, int& x, int& y) const;
    void ClearAtlas() const;

    std::string m_path;
    std::vector<unsigned char> m_bytes;
    std::unique_ptr<stbtt_fontinfo> m_info;
    // The glyph cache is render-side state: it grows while the font itself stays the same.
    mutable std::unordered_map<uint64_t, Glyph> m_glyphs;
    mutable Texture m_atlas{kAtlasSize, kAtlasSize, Texture::Format::Alpha8};
    mutable int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
};
