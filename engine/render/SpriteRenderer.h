#pragma once

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

#include <memory>

/// Draws a sprite as a quad in the object's x-y plane, tinted by a colour, blended.
/// Content: {"type": "SpriteRenderer", "sprite": "textures/a.png", "color": [1, 1, 1, 1]}.
class SpriteRenderer : public Renderer {
public:
    const std::shared_ptr<const Sprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<const Sprite> sprite) { m_sprite = std::move(sprite); }
    Color GetColor() const { return m_color; }
    void SetColor(const Color& c) { m_color = c; }

    ShaderKind DefaultShader() const override { return ShaderKind::Tint; }

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<SpriteRenderer>& t);

    size_t m_renderSlot = static_cast<size_t>(-1);

private:
    std::shared_ptr<const Sprite> m_sprite;
    Color m_color = Color::White();
};
