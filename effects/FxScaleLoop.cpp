/*
 * Sets a uniform scale from the sine of elapsed time.
 */
#include "effects/FxScaleLoop.h"

#include "engine/core/SceneObject.h"

#include <cmath>

FxScaleLoop::FxScaleLoop(float from, float to, float speed)
    : Effect(-1, true), _from(from), _to(to), _speed(speed) {}

void FxScaleLoop::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    // fabs folds the sine, so one pulse out and back takes pi / _speed seconds.
    float s = _from + (_to - _from) * std::fabs(std::sin(GetLifeTime() * _speed));
    o->GetTransform().SetLocalScale(Vec3(1) * s);
}
