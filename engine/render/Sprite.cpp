/*
 * Describes a rectangle of a texture and converts it to texture coordinates. Sprites come from
 * code through Create or from content through LoadAsset, which accepts a bare image path or an
 * object with optional settings. The content path checks its values before constructing, while the
 * constructor itself only limits the scale.
 */
#include "engine/render/Sprite.h"

#include "engine/render/Texture.h"

#include <algorithm>

// The lower limit on the scale keeps WorldSize from dividing by zero.
Sprite::Sprite(std::shared_ptr<const Texture> texture, const Vec4& rect, const Vec2& pivot,
               float pixelsPerUnit)
    : m_texture(std::move(texture)), m_rect(rect), m_pivot(pivot),
      m_pixelsPerUnit(std::max(pixelsPerUnit, 1e-3f)) {}

std::shared_ptr<const Sprite> Sprite::Create(std::shared_ptr<const Texture> texture) {
    // The size is read before the texture is moved away below. Without a texture the rectangle is
    // 1 by 1.
    Vec4 rect(0, 0, texture ? static_cast<float>(texture->Width()) : 1,
              texture ? static_cast<float>(texture->Height()) : 1);
    return std::make_shared<Sprite>(std::move(texture), rect, Vec2(0.5f, 0.5f));
}

// In a 256 by 128 texture, the rectangle (64, 32, 64, 32) runs from (0.25, 0.25) to (0.5, 0.5).
Vec2 Sprite::UvMin() const {
    if (!m_texture) return {0, 0};
    return {m_rect.x / static_cast<float>(m_texture->Width()),
            m_rect.y / static_cast<float>(m_texture->Height())};
}

Vec2 Sprite::UvMax() const {
    if (!m_texture) return {1, 1};
    return {(m_rect.x + m_rect.z) / static_cast<float>(m_texture->Width()),
            (m_rect.y + m_rect.w) / static_cast<float>(m_texture->Height())};
}

std::shared_ptr<const Sprite> Sprite::LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                                std::string& error) {
    if (value.is_string()) {
        auto tex = Texture::LoadAsset(value, ctx, error);
        return tex ? Create(std::move(tex)) : nullptr;
    }
    if (!value.is_object() || !value.contains("texture")) {
        error = "expected an image path or {\"texture\", \"rect\", \"pivot\", \"pixelsPerUnit\"}";
        return nullptr;
    }
    auto tex = Texture::LoadAsset(value["texture"], ctx, error);
    if (!tex) return nullptr;
    // Keys left out of the object keep these defaults: whole image, centred pivot, 100 texels per
    // unit.
    Vec4 rect(0, 0, static_cast<float>(tex->Width()), static_cast<float>(tex->Height()));
    Vec2 pivot(0.5f, 0.5f);
    float ppu = 100;
    FieldError e;
    for (auto& [key, v] : value.items()) {
        bool ok = true;
        if (key == "rect") {
            // Passing the address of x relies on the vector's components lying next to each other
            // in memory.
            ok = detail::ReadVecN(v, &rect.x, 4, e);
        } else if (key == "pivot") {
            ok = detail::ReadVecN(v, &pivot.x, 2, e);
        } else if (key == "pixelsPerUnit") {
            // The comma expression sets the message and yields false when the number parses but is
            // not above 0.
            ok =
                detail::ReadFloat(v, ppu, e) && (ppu > 0 || (e.message = "expected a number above 0", false));
        } else if (key != "texture") {
            e.message = "unknown key of a sprite";
            ok = false;
        }
        if (!ok) {
            error = "/" + key + e.pointer + ": " + e.message;
            return nullptr;
        }
    }
    // Touching the edge is allowed: x 64 with width 64 fits a 128 pixel image.
    if (rect.z <= 0 || rect.w <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.x + rect.z > static_cast<float>(tex->Width()) ||
        rect.y + rect.w > static_cast<float>(tex->Height())) {
        error = "/rect: the rectangle must lie inside the " + std::to_string(tex->Width()) + "x" +
                std::to_string(tex->Height()) + " image";
        return nullptr;
    }
    return std::make_shared<Sprite>(std::move(tex), rect, pivot, ppu);
}
