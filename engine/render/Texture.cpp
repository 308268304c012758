/*
 * Holds pixels in memory and loads them from image files through a cache keyed by path. LoadAsset
 * passes a path to Load, which reads the file and has Decode turn it into RGBA8. The version
 * number tells the renderer when its GPU copy is out of date.
 */
#include "engine/render/Texture.h"

#include "engine/data/Content.h"
#include "engine/render/GpuResources.h"

#include <map>
#include <stb_image.h>

Texture::Texture(int width, int height, Format format)
    : m_width(width), m_height(height), m_format(format),
      m_pixels(static_cast<size_t>(width) * height * (format == Format::RGBA8 ? 4 : 1), 0) {}

// The GPU fields are left at their defaults; sharing the handle would make both destructors retire
// the same object.
Texture::Texture(const Texture& other)
    : m_width(other.m_width), m_height(other.m_height), m_format(other.m_format), m_pixels(other.m_pixels) {}

Texture& Texture::operator=(const Texture& other) {
    if (this != &other) {
        m_width = other.m_width;
        m_height = other.m_height;
        m_format = other.m_format;
        m_pixels = other.m_pixels;
        // This texture keeps its own GPU handle, so the version must move for the new pixels to be
        // uploaded.
        ++m_version;
    }
    return *this;
}

Texture::~Texture() {
    GpuResources::Retire(GpuResources::Kind::Texture, m_gpuHandle, m_gpuContext);
}

namespace {
std::map<std::string, std::shared_ptr<const Texture>, std::less<>>& Cache() {
    // The map is never deleted, so its textures are not destroyed during static destruction at
    // exit.
    static auto* cache = new std::map<std::string, std::shared_ptr<const Texture>, std::less<>>;
    return *cache;
}
} // namespace

std::shared_ptr<Texture> Texture::Decode(std::string_view name, const std::string& bytes,
                                         std::string& error) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = std::string(name) + ": image file too large";
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds, which matches the size of the
    // RGBA8 buffer copied into below.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        error = std::string(name) + ": not a readable image (" + stbi_failure_reason() + ")";
        return nullptr;
    }
    auto tex = std::make_shared<Texture>(w, h, Format::RGBA8);
    std::copy(data, data + static_cast<size_t>(w) * h * 4, tex->m_pixels.begin());
    stbi_image_free(data);
    return tex;
}

std::shared_ptr<const Texture> Texture::Load(std::string_view path, std::string& error) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto bytes = Content::ReadText(path, error);
    if (!bytes) return nullptr;
    std::shared_ptr<const Texture> tex = Decode(path, *bytes, error);
    // Only successes are stored, so a failed path is read again on the next call.
    if (tex) cache.emplace(std::string(path), tex);
    return tex;
}

std::shared_ptr<const Texture> Texture::LoadAsset(const nlohmann::json& value, LoadContext&,
                                                  std::string& error) {
    if (!value.is_string()) {
        error = "expected the content path of an image";
        return nullptr;
    }
    return Load(value.get<std::string>(), error);
}

void Texture::ClearCache() {
    Cache().clear();
}
