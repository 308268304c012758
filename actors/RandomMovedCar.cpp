/*
 * Start puts the car in its unhit look, ragdoll flag and alarm light off, and matches its night
 * objects to the level's night flag as read at that moment, skipping empty references.
 */
#include "actors/RandomMovedCar.h"

#include "actors/MoveTrigger.h"
#include "car/LevelInPlay.h"

REGISTER_TYPE(RandomMovedCar);

void RandomMovedCar::Reflect(TypeBuilder<RandomMovedCar>& t) {
    t.Field("m_alarmLight", &RandomMovedCar::m_alarmLight)
        .Field("m_moveTrigger", &RandomMovedCar::m_moveTrigger)
        .Field("m_nightObjects", &RandomMovedCar::m_nightObjects);
}

void RandomMovedCar::Start() {
    if (m_moveTrigger) m_moveTrigger->m_isEnableRagdoll = false;
    if (m_alarmLight) m_alarmLight->SetActive(false);
    const bool night = LevelInPlay::isNight;
    for (auto& o : m_nightObjects) {
        if (o) o->SetActive(night);
    }
}
