/*
 * Interpolates one angle linearly, ending on _to itself, and writes it to Euler axis 0 in local or
 * world space.
 */
#include "effects/FxRotateX.h"

#include "engine/core/SceneObject.h"

FxRotateX::FxRotateX(float from, float to, bool localPos, float fxTime, bool _next)
    : Effect(fxTime, _next), _from(from), _to(to), _localPos(localPos) {}

void FxRotateX::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    float angle = IsEnd() ? _to : _from + GetCoeff() * (_to - _from);
    SetEulerAxis(o->GetTransform(), 0, angle, _localPos);
}
