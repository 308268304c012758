#include "game/LineHeight.h"

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"

REGISTER_TYPE(LineHeight);

void LineHeight::Reflect(TypeBuilder<LineHeight>& t) {
    t.Field("m_meshRenderer", &LineHeight::m_meshRenderer)
        .Field("m_rayHeight", &LineHeight::m_rayHeight)
        .Field("m_pointHeight", &LineHeight::m_pointHeight);
}

void LineHeight::UpdateRay() {
    constexpr float kRayLength = 5.0f;
    Vec3 p = GetTransform().Position();
    auto hit = Physics::Raycast(Vec3(p.x, m_rayHeight, p.z), Vec3(0, -1, 0), kRayLength,
                                Layers::GetMask({"Raycast"}));
    m_isOnTraplin = false;
    if (!hit) {
        y = 0;
    } else if (hit->object && hit->object->CompareTag("TramplinBound")) {
        m_isOnTraplin = true;
        y = m_rayHeight - hit->distance + m_pointHeight;
    }
}

void LineHeight::DisableRenderer() {
    if (m_meshRenderer) m_meshRenderer->SetEnabled(false);
}
