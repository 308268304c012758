/*
 * Shifts the target's local position over time.
 */
#include "effects/FxMove.h"

#include "engine/core/SceneObject.h"

FxMove::FxMove(const Vec3& shift, float fxTime, bool _next) : Effect(fxTime, _next), offset(shift) {}

void FxMove::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    Transform& t = o->GetTransform();
    // Taken at the first update with a target, so moves queued earlier are already in it.
    if (first) {
        fromPos = t.LocalPosition();
        first = false;
    }
    t.SetLocalPosition(Blend(fromPos, fromPos + offset, GetCoeff()));
}
