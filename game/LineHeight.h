#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/render/MeshRenderer.h"

/// One marker of the aiming preview: finds out with a ray straight down whether it is over a ramp
/// and how high the ramp's surface is there.
class LineHeight : public Component {
public:
    bool m_isOnTrampoline = false;
    float y = 0; ///< ramp surface height under the marker plus m_pointHeight, from the last ramp hit
    Ref<MeshRenderer> m_meshRenderer;
    float m_rayHeight = 5.0f;   ///< world height the ray starts from
    float m_pointHeight = 0.2f; ///< added above the ramp surface
    /// Look of a marker on a ramp or in the hop after it, so a jump reads before the release.
    Color m_hopTint = Color(1.0f, 0.55f, 0.1f, 0.95f);
    float m_hopScale = 1.5f;

    void UpdateRay();
    /// Switches the marker between its road look and its hop look.
    void ShowHop(bool hop);
    bool IsHopShown() const { return m_isHopShown; }
    /// Hides the marker for good.
    void DisableRenderer();

    static void Reflect(TypeBuilder<LineHeight>& t);

private:
    bool m_isHopShown = false;
    Color m_roadTint;
    Vec3 m_roadScale{1};
};
