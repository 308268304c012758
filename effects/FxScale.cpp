/*
 * Writes a blend of two given scales to the target's local scale; the scale the object had before
 * plays no part.
 */
#include "effects/FxScale.h"

#include "engine/core/SceneObject.h"

FxScale::FxScale(float fromScale, float toScale, float fxTime, bool _next)
    : FxScale(Vec3(fromScale), Vec3(toScale), fxTime, _next) {}

FxScale::FxScale(const Vec3& fromScale, const Vec3& toScale, float fxTime, bool _next)
    : Effect(fxTime, _next), _from(fromScale), _to(toScale) {}

void FxScale::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    o->GetTransform().SetLocalScale(Blend(_from, _to, GetCoeff()));
}
