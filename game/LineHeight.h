#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/MeshRenderer.h"

/// One marker of the aiming preview: finds out with a ray straight down whether it is over a ramp
/// and how high the ramp's surface is there.
class LineHeight : public Component {
public:
    bool m_isOnTraplin = false;
    float y = 0; ///< ramp surface height under the marker plus m_pointHeight, from the last ramp hit
    Ref<MeshRenderer> m_meshRenderer;
    float m_rayHeight = 5.0f;   ///< world height the ray starts from
    float m_pointHeight = 0.2f; ///< added above the ramp surface

    void UpdateRay();
    /// Hides the marker for good.
    void DisableRenderer();

    static void Reflect(TypeBuilder<LineHeight>& t);
};
