#pragma once

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

#include <memory>
#include <string>

class Texture;

/// A rectangle of a texture with a pivot, drawn at `pixelsPerUnit` texels per world unit.
/// Content: "textures/a.png" (the whole image) or {"texture": "textures/a.png",
/// "rect": [x, y, w, h] (pixels, origin top-left), "pivot": [0.5, 0.5], "pixelsPerUnit": 100}.
class Sprite {
public:
    Sprite(std::shared_ptr<const Texture> texture, const Vec4& rect, const Vec2& pivot,
           float pixelsPerUnit = 100);
    /// The whole texture, pivot in the centre.
    static std::shared_ptr<const Sprite> Create(std::shared_ptr<const Texture> texture);

    const std::shared_ptr<const Texture>& GetTexture() const { return m_texture; }
    /// x, y, width, height in pixels of the texture, origin top-left.
    Vec4 Rect() const { return m_rect; }
    /// 0..1 across the rectangle, (0, 0) its bottom-left corner.
    Vec2 Pivot() const { return m_pivot; }
    float PixelsPerUnit() const { return m_pixelsPerUnit; }
    /// Size in world units.
    Vec2 WorldSize() const { return Vec2(m_rect.z, m_rect.w) / m_pixelsPerUnit; }
    /// Texture coordinates of the rectangle (v down, as the pixels are stored).
    Vec2 UvMin() const;
    Vec2 UvMax() const;

    static std::shared_ptr<const Sprite> LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                                   std::string& error);

private:
    std::shared_ptr<const Texture> m_texture;
    Vec4 m_rect;
    Vec2 m_pivot;
    float m_pixelsPerUnit;
};
