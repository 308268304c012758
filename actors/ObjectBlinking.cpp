/*
 * Hides its set of objects at start and rolls once to decide whether they blink. If so, EnableObj
 * and DisableObj schedule each other in turn, drawing a new random wait at each switch, and the
 * whole set changes together.
 */
#include "actors/ObjectBlinking.h"

#include "engine/core/Random.h"

REGISTER_TYPE(ObjectBlinking);

void ObjectBlinking::Reflect(TypeBuilder<ObjectBlinking>& t) {
    t.Field("m_objects", &ObjectBlinking::m_objects)
        .Field("m_blinkingChance", &ObjectBlinking::m_blinkingChance)
        .OldField("m_blinlinkChance", "m_blinkingChance")
        .Field("m_enableTimeMin", &ObjectBlinking::m_enableTimeMin)
        .Field("m_enableTimeMax", &ObjectBlinking::m_enableTimeMax)
        .Field("m_disableTimeMin", &ObjectBlinking::m_disableTimeMin)
        .Field("m_disableTimeMax", &ObjectBlinking::m_disableTimeMax)
        .Method("Enable", &ObjectBlinking::Enable)
        .Method("EnableObj", &ObjectBlinking::EnableObj)
        .Method("DisableObj", &ObjectBlinking::DisableObj);
}

void ObjectBlinking::Start() {
    Enable(false);
    // A chance of 0.25 needs a roll of at least 0.75; on a lower roll the objects stay hidden.
    if (Random::Value() >= 1 - m_blinkingChance) EnableObj();
}

void ObjectBlinking::Enable(bool isEnable) {
    for (auto& o : m_objects) {
        if (o) o->SetActive(isEnable);
    }
}

void ObjectBlinking::EnableObj() {
    Enable(true);
    Invoke("DisableObj", Random::Range(m_enableTimeMin, m_enableTimeMax));
}

void ObjectBlinking::DisableObj() {
    Enable(false);
    Invoke("EnableObj", Random::Range(m_disableTimeMin, m_disableTimeMax));
}
