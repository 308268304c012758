#include "engine/render/Texture.h"

Texture::Texture(int width, int height, Format format)
    : m_width(width), m_height(height), m_format(format),
      m_pixels(static_cast<size_t>(width) * height * (format == Format::RGBA8 ? 4 : 1), 0) {}
