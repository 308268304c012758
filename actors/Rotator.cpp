/*
 * Turns the object by speed times frame time, so the rate doesn't depend on the frame rate.
 */
#include "actors/Rotator.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

REGISTER_TYPE(Rotator);

void Rotator::Reflect(TypeBuilder<Rotator>& t) {
    t.Field("RotationSpeed", &Rotator::RotationSpeed);
}

void Rotator::Update() {
    GetTransform().Rotate(Vec3(0, RotationSpeed * Time::DeltaTime(), 0), Space::Self);
}
