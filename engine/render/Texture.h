#pragma once

#include "engine/core/Reflection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Pixels in memory, row 0 at the top. The renderer uploads them again whenever the version moves.
class Texture {
public:
    enum class Format { RGBA8, Alpha8 };

    Texture(int width, int height, Format format);
    ~Texture();
    /// A copy has the pixels, not the GPU object.
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Format PixelFormat() const { return m_format; }
    int BytesPerPixel() const { return m_format == Format::RGBA8 ? 4 : 1; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    std::vector<uint8_t>& EditPixels() { return m_pixels; }
    /// Call after editing the pixels.
    void MarkChanged() { ++m_version; }
    uint64_t Version() const { return m_version; }

    /// A PNG (or any format stb_image reads) under the content folder, as RGBA8; loaded once and
    /// cached by path. Null with a message naming the file when it cannot be read.
    static std::shared_ptr<const Texture> Load(std::string_view path, std::string& error);
    /// For texture fields: the value is the image's content path.
    static std::shared_ptr<const Texture> LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                                    std::string& error);
    /// Decodes an image file held in memory; `name` is used in messages.
    static std::shared_ptr<Texture> Decode(std::string_view name, const std::string& bytes,
                                           std::string& error);
    /// Forgets every cached texture (tests; live users keep theirs).
    static void ClearCache();

    /// Renderer-side cache: the GPU object and the version it holds. Only the renderer writes it.
    mutable unsigned m_gpuHandle = 0;
    mutable uint64_t m_gpuVersion = 0;
    mutable uint32_t m_gpuContext = 0; ///< the GL context the handle belongs to

private:
    int m_width;
    int m_height;
    Format m_format;
    std::vector<uint8_t> m_pixels;
    uint64_t m_version = 1;
};
