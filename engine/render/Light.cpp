/*
 * Lists the light in its scene's RenderWorld while it is enabled, and derives its direction from
 * the transform on request.
 */
#include "engine/render/Light.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

Vec3 Light::Direction() const {
    return Math::Normalized(GetTransform().Forward());
}

void Light::OnEnable() {
    GetScene().System<RenderWorld>().m_lights.Add(this, m_renderSlot);
}

void Light::OnDisable() {
    // Without a RenderWorld there is no list to leave.
    if (auto* world = GetScene().FindSystem<RenderWorld>()) world->m_lights.Remove(m_renderSlot);
}

void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("color", &Light::m_color)
        .Field("intensity", &Light::m_intensity)
        .Field("shadows", &Light::m_shadows);
}

REGISTER_TYPE(Light);
