#pragma once

#include "engine/core/Reflection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// Pixels in memory, row 0 at the top. The renderer uploads them again whenever the version moves.
class Texture {
public:
    enum class Format { RGBA8, Alpha8 };

    Texture(int width, int height, Format format);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Format PixelFormat() const { return m_format; }
    int BytesPerPixel() const { return m_format == Format::RGBA8 ? 4 : 1; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    std::vector<uint8_t>& EditPixels() { return m_pixels; }
    /// Call after editing the pixels.
    void MarkChanged() { ++m_version; }
    uint64_t Version() const { return m_version; }

    /// Renderer-side cache: the GPU object and the version it holds. Only the renderer writes it.
    mutable unsigned m_gpuHandle = 0;
    mutable uint64_t m_gpuVersion = 0;

private:
    int m_width;
    int m_height;
    Format m_format;
    std::vector<uint8_t> m_pixels;
    uint64_t m_version = 1;
};
