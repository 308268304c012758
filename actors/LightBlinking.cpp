/*
 * Switches a light on at start and decides with one random roll whether it blinks. If it does,
 * EnableLight and DisableLight keep scheduling each other through Invoke, and both queue their
 * tint change through Fade on an effect component added for this purpose.
 */
#include "actors/LightBlinking.h"

#include "effects/EffectProc.h"
#include "effects/FxMaterialTintColor.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

REGISTER_TYPE(LightBlinking);

void LightBlinking::Reflect(TypeBuilder<LightBlinking>& t) {
    t.Field("m_light", &LightBlinking::m_light)
        .Field("m_lightOffColor", &LightBlinking::m_lightOffColor)
        .Field("m_lightOnColor", &LightBlinking::m_lightOnColor)
        .Field("m_lightChangeTime", &LightBlinking::m_lightChangeTime)
        .Field("m_blinkingChance", &LightBlinking::m_blinkingChance)
        .OldField("m_blinlinkChance", "m_blinkingChance")
        .Field("m_enableTimeMin", &LightBlinking::m_enableTimeMin)
        .Field("m_enableTimeMax", &LightBlinking::m_enableTimeMax)
        .Field("m_disableTimeMin", &LightBlinking::m_disableTimeMin)
        .Field("m_disableTimeMax", &LightBlinking::m_disableTimeMax)
        .Method("EnableLight", &LightBlinking::EnableLight)
        .Method("DisableLight", &LightBlinking::DisableLight);
}

void LightBlinking::Start() {
    if (m_light) m_light->SetActive(true);
    // With a chance of 0.3, a roll below 0.7 leaves the light steadily on.
    if (Random::Value() < 1 - m_blinkingChance) return;
    if (Renderer* renderer = m_light ? m_light->GetComponent<Renderer>() : nullptr) {
        // Lights are cloned from one template: fade this light's own copy only.
        renderer->GetMaterial();
        m_lightMat = renderer->SharedMaterial();
    }
    // The material's own tint replaces the configured lit colour, so fading back on restores the
    // look the light started with.
    if (m_lightMat) m_lightOnColor = m_lightMat->GetColor("_TintColor");
    proc = GetSceneObject().AddComponent<EffectProc>();
    EnableLight();
}

void LightBlinking::Fade(const Color& from, const Color& to) {
    if (proc && m_lightMat)
        proc->AddEffect(
            std::make_unique<FxMaterialTintColor>(m_lightMat, from, to, m_lightChangeTime, false));
}

void LightBlinking::EnableLight() {
    Fade(m_lightOffColor, m_lightOnColor);
    // The wait counts from this call, so the fade uses up part of the lit interval instead of
    // extending it.
    Invoke("DisableLight", Random::Range(m_enableTimeMin, m_enableTimeMax));
}

void LightBlinking::DisableLight() {
    Fade(m_lightOnColor, m_lightOffColor);
    Invoke("EnableLight", Random::Range(m_disableTimeMin, m_disableTimeMax));
}
