/*
 * Picks an object's materials, shader and main colour by time of day. Start passes the level's
 * night flag to Apply, where three independent switches each change one part of the look, in a
 * fixed order.
 */
#include "car/DayNightMatSwitch.h"

#include "car/CarAssets.h"
#include "car/LevelInPlay.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"

REGISTER_TYPE(DayNightMatSwitch);

void DayNightMatSwitch::Reflect(TypeBuilder<DayNightMatSwitch>& t) {
    t.Field("m_renderer", &DayNightMatSwitch::m_renderer)
        .Field("m_useLocalMat", &DayNightMatSwitch::m_useLocalMat)
        .Field("m_dayMat", &DayNightMatSwitch::m_dayMat)
        .Field("m_nightMat", &DayNightMatSwitch::m_nightMat)
        .Field("m_useCarMat", &DayNightMatSwitch::m_useCarMat)
        .Field("m_useDayNightShader", &DayNightMatSwitch::m_useDayNightShader)
        .Field("m_dayShaderColor", &DayNightMatSwitch::m_dayShaderColor)
        .Field("m_nightShaderColor", &DayNightMatSwitch::m_nightShaderColor);
}

void DayNightMatSwitch::Start() {
    Apply(LevelInPlay::isNight);
}

void DayNightMatSwitch::Apply(bool isNight) {
    const CarAssets* assets = CarAssets::Current();
    if (m_useLocalMat && m_renderer) {
        auto mat = isNight ? m_nightMat : m_dayMat;
        if (mat) m_renderer->SetSharedMaterial(mat);
    }
    // Comes after the local material, so the car material wins when both switches are on.
    if (m_useCarMat && m_renderer && assets) {
        auto mat = assets->CarMaterial(isNight);
        if (mat) m_renderer->SetSharedMaterial(mat);
    }
    if (m_useDayNightShader) {
        auto shader = assets ? assets->CarShader(isNight) : nullptr;
        for (MeshRenderer* renderer : GetSceneObject().GetComponentsInChildren<MeshRenderer>()) {
            // Renderers disabled at this moment keep their old look, as Apply does not come back
            // to them by itself.
            if (!renderer->Enabled()) continue;
            Material& mat = renderer->GetMaterial();
            if (shader) mat.SetShader(shader);
            // Set even when no provider or shader was found; the material then keeps its shader
            // and only changes colour.
            mat.SetMainColor(isNight ? m_nightShaderColor : m_dayShaderColor);
        }
    }
}
