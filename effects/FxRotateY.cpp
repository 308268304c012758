/*
 * Interpolates an angle linearly, ending on _to itself, and hands it to SetEulerAxis for axis 1 in
 * local or world space.
 */
#include "effects/FxRotateY.h"

#include "engine/core/SceneObject.h"

FxRotateY::FxRotateY(float from, float to, bool localPos, float fxTime, bool _next)
    : Effect(fxTime, _next), _from(from), _to(to), _localPos(localPos) {}

void FxRotateY::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    float angle = IsEnd() ? _to : _from + GetCoeff() * (_to - _from);
    SetEulerAxis(o->GetTransform(), 1, angle, _localPos);
}
