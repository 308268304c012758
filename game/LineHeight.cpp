#include "game/LineHeight.h"

REGISTER_TYPE(LineHeight);

void LineHeight::Reflect(TypeBuilder<LineHeight>& t) {
    t.Field("m_meshRenderer", &LineHeight::m_meshRenderer)
        .Field("m_rayHeight", &LineHeight::m_rayHeight)
        .Field("m_pointHeight", &LineHeight::m_pointHeight);
}

void LineHeight::UpdateRay() {
    // Ramps are found by ray casts once the physics layer is in; until then no marker is over one.
    m_isOnTraplin = false;
    y = 0;
}

void LineHeight::DisableRenderer() {
    if (m_meshRenderer) m_meshRenderer->SetEnabled(false);
}
