/*
 * Interpolates three angles separately and rebuilds the whole local rotation from them, so a
 * rotation set by anything else is overwritten.
 */
#include "effects/FxRotateXYZ.h"

#include "engine/core/SceneObject.h"

FxRotateXYZ::FxRotateXYZ(const Vec3& from, const Vec3& to, float fxTime, bool _next)
    : Effect(fxTime, _next), _from(from), _to(to) {}

void FxRotateXYZ::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    Vec3 angles = IsEnd() ? _to : _from + (_to - _from) * GetCoeff();
    o->GetTransform().SetLocalRotation(Math::Euler(angles));
}
