#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <array>
#include <cstddef>
#include <memory>

class Texture;

/// A soft dark patch on the surface under its object, so the eye can tell where the object stands
/// against a ramp, a hole or another car. It lies on the nearest ramp surface (layer "Raycast")
/// below the object, or else on the ground plane, and fades as the object rises above it.
/// Content: {"type": "ContactShadow", "size": [1.9, 4.0], "opacity": 0.55}.
class ContactShadow : public Component {
public:
    /// Width (along the object's x) and length (along its z) of the patch, world units.
    Vec2 Size() const { return m_size; }
    void SetSize(const Vec2& size) { m_size = size; }
    float Opacity() const { return m_opacity; }
    void SetOpacity(float opacity) { m_opacity = opacity; }

    /// Where the patch lies this frame: four corners going round it and its alpha. False when it
    /// has faded out altogether.
    bool Footprint(std::array<Vec3, 4>& corners, float& alpha) const;

    /// White with a soft rounded-rectangle alpha, shared by every shadow.
    static const std::shared_ptr<const Texture>& BlobTexture();

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<ContactShadow>& t);

    size_t m_renderSlot = static_cast<size_t>(-1);

private:
    Vec2 m_size{1, 1};
    float m_opacity = 0.5f;
    float m_fadeHeight = 4;   ///< units above the surface where the patch is gone
    float m_groundHeight = 0; ///< the ground plane, where no ramp is below
};
