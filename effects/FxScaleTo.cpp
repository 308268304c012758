/*
 * Blends the target's local scale towards a given one.
 */
#include "effects/FxScaleTo.h"

#include "engine/core/SceneObject.h"

FxScaleTo::FxScaleTo(const Vec3& toScale, float fxTime, bool _next) : Effect(fxTime, _next), _to(toScale) {}

void FxScaleTo::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    Transform& t = o->GetTransform();
    // Later updates must not read the start again: they would see the partly blended scale.
    if (_first) {
        _from = t.LocalScale();
        _first = false;
    }
    t.SetLocalScale(Blend(_from, _to, GetCoeff()));
}
