#pragma once

#include "engine/ui/Graphic.h"

#include <memory>

class Sprite;

/// A filled rectangle: flat colour with optionally rounded corners, or a sprite tinted by the
/// colour.
class Image : public Graphic {
public:
    /// Canvas units; 0 for sharp corners.
    float CornerRadius() const { return m_cornerRadius; }
    void SetCornerRadius(float radius) { m_cornerRadius = radius; }
    const std::shared_ptr<const Sprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<const Sprite> sprite) { m_sprite = std::move(sprite); }

    void Emit(const UIElementFrame& frame, UIDrawList& out) const override;

    static void Reflect(TypeBuilder<Image>& t);

private:
    float m_cornerRadius = 0; ///< canvas units
    std::shared_ptr<const Sprite> m_sprite;
};
