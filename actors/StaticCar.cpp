/*
 * Switches the alarm light off at the start and on at a collision, ignoring objects tagged
 * "NoCollide"; a collision without an object still counts.
 */
#include "actors/StaticCar.h"

#include "engine/physics/Collision.h"

REGISTER_TYPE(StaticCar);

void StaticCar::Reflect(TypeBuilder<StaticCar>& t) {
    t.Field("m_alarmLight", &StaticCar::m_alarmLight);
}

void StaticCar::Start() {
    if (m_alarmLight) m_alarmLight->SetActive(false);
}

void StaticCar::OnCollisionEnter(const Collision& collision) {
    if (collision.object && collision.object->CompareTag("NoCollide")) return;
    if (m_alarmLight) m_alarmLight->SetActive(true);
}
