/*
 * Samples the ramp height beneath a preview marker with a downward ray, and swaps the marker
 * between its road and hop looks, storing the road scale and tint on the way in so they can be put
 * back.
 */
#include "game/LineHeight.h"

#include "engine/core/LayerMask.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"

REGISTER_TYPE(LineHeight);

namespace {
const LayerMask kRamps{"Raycast"}; // looked up once, not per preview ray
} // namespace

void LineHeight::Reflect(TypeBuilder<LineHeight>& t) {
    t.Field("m_meshRenderer", &LineHeight::m_meshRenderer)
        .Field("m_rayHeight", &LineHeight::m_rayHeight)
        .Field("m_pointHeight", &LineHeight::m_pointHeight)
        .Field("m_hopTint", &LineHeight::m_hopTint)
        .Field("m_hopScale", &LineHeight::m_hopScale);
}

void LineHeight::UpdateRay() {
    constexpr float kRayLength = 5.0f;
    Vec3 p = GetTransform().Position();
    auto hit = Physics::Raycast(Vec3(p.x, m_rayHeight, p.z), Vec3(0, -1, 0), kRayLength, kRamps.Bits());
    m_isOnTrampoline = false;
    // A hit on something without the ramp tag clears the flag but leaves y as it was.
    if (!hit) {
        y = 0;
    } else if (hit->object && hit->object->CompareTag("TramplinBound")) {
        m_isOnTrampoline = true;
        // With the ray from 5.0, a hit at distance 4.2 and an offset of 0.2, y is 1.0.
        y = m_rayHeight - hit->distance + m_pointHeight;
    }
}

void LineHeight::DisableRenderer() {
    if (m_meshRenderer) m_meshRenderer->SetEnabled(false);
}

void LineHeight::ShowHop(bool hop) {
    // A repeated call must stop here, or the enlarged scale would be stored as the road scale.
    if (hop == m_isHopShown) return;
    Transform& t = GetTransform();
    if (hop) {
        m_roadScale = t.LocalScale();
        t.SetLocalScale(m_roadScale * m_hopScale);
    } else {
        t.SetLocalScale(m_roadScale);
    }
    if (m_meshRenderer) {
        Material& material = m_meshRenderer->GetMaterial();
        if (hop) m_roadTint = material.GetColor("_TintColor");
        material.SetColor("_TintColor", hop ? m_hopTint : m_roadTint);
    }
    m_isHopShown = hop;
}
