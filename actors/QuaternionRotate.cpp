/*
 * While working, sets the local Euler angles on physics ticks, with one axis following a sine and
 * the other two held at the values Start read. The sine's phase comes from the game clock, so
 * objects with equal speed swing in step. Without a chosen axis all three angles are zero.
 */
#include "actors/QuaternionRotate.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <cmath>

using SwingAxis = QuaternionRotate::directionRotation;
REGISTER_ENUM(SwingAxis, {{"none", 0}, {"fwdX", 1}, {"fwdY", 2}, {"fwdZ", 3}});
REGISTER_TYPE(QuaternionRotate);

void QuaternionRotate::Reflect(TypeBuilder<QuaternionRotate>& t) {
    t.Field("setDirectionRotation", &QuaternionRotate::setDirectionRotation)
        .Field("loop", &QuaternionRotate::loop)
        .Field("angle", &QuaternionRotate::angle)
        .Field("m_startAngle", &QuaternionRotate::m_startAngle)
        .Field("speed", &QuaternionRotate::speed)
        .Field("IsWorking", &QuaternionRotate::IsWorking);
}

// The pointer leads into startPosX, startPosY or startPosZ, so writing through it changes the
// angles FixedUpdate applies; null means no axis.
float* QuaternionRotate::SwingAxis() {
    switch (setDirectionRotation) {
    case directionRotation::fwdX:
        return &startPosX;
    case directionRotation::fwdY:
        return &startPosY;
    case directionRotation::fwdZ:
        return &startPosZ;
    case directionRotation::none:
        break;
    }
    return nullptr;
}

float QuaternionRotate::Swing() const {
    return std::sin(Time::TimeSinceStart() * speed) * currentAngle + static_cast<float>(m_startAngle);
}

void QuaternionRotate::Start() {
    stop = false;
    currentAngle = static_cast<float>(angle);
    const Vec3 e = GetTransform().LocalEulerAngles();
    startPosX = e.x;
    startPosY = e.y;
    startPosZ = e.z;
    if (float* axis = SwingAxis()) {
        *axis = Swing();
    } else {
        startPosX = startPosY = startPosZ = 0;
    }
}

void QuaternionRotate::FixedUpdate() {
    if (!IsWorking) return;
    currentAngle = static_cast<float>(angle);
    if (float* axis = SwingAxis()) {
        const float v = Swing();
        *axis = v;
        // With angle 30 and centre 0, a swing that doesn't loop ends once v reaches 29 or -29;
        // that value is not applied, and stop stays set until Start runs again.
        if (!loop && std::abs(v) >= currentAngle - 1) stop = true;
    } else {
        startPosX = startPosY = startPosZ = 0;
        if (!loop) stop = true;
    }
    if (!stop) GetTransform().SetLocalEulerAngles(Vec3(startPosX, startPosY, startPosZ));
}
