/*
 * Switches the light and particle objects of a car model on and off, skipping references that are
 * not set. Awake turns them off, and StartAlarm then has SwitchLight flip the alarm light at a
 * fixed interval.
 */
#include "car/SkinHero.h"

REGISTER_TYPE(SkinHero);

void SkinHero::Reflect(TypeBuilder<SkinHero>& t) {
    t.Field("m_carColor", &SkinHero::m_carColor)
        .Field("m_stopLight", &SkinHero::m_stopLight)
        .Field("m_alarmLight", &SkinHero::m_alarmLight)
        .Field("m_particles", &SkinHero::m_particles)
        .Field("m_alarmSwitchTime", &SkinHero::m_alarmSwitchTime)
        .Method("SwitchLight", &SkinHero::SwitchLight);
}

void SkinHero::Awake() {
    StopLight(false);
    SetParticle(false);
    if (m_alarmLight) m_alarmLight->SetActive(false);
}

void SkinHero::StopLight(bool isEnable) {
    if (m_stopLight) m_stopLight->SetActive(isEnable);
}

void SkinHero::SetParticle(bool isEnable) {
    for (const Ref<SceneObject>& p : m_particles) {
        if (p) p->SetActive(isEnable);
    }
}

void SkinHero::StartAlarm() {
    // The first flip comes without delay. At 0.5 s per flip the light is on for 0.5 s and off for
    // 0.5 s, a full blink each second.
    InvokeRepeating("SwitchLight", 0, m_alarmSwitchTime);
}

void SkinHero::SwitchLight() {
    if (m_alarmLight) m_alarmLight->SetActive(!m_alarmLight->ActiveSelf());
}
