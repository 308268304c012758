/*
 * Blends the target's position towards a fixed point, in local or world space.
 */
#include "effects/FxMoveTo.h"

#include "engine/core/SceneObject.h"

FxMoveTo::FxMoveTo(const Vec3& pos, bool localPos, float fxTime, bool _next)
    : Effect(fxTime, _next), local(localPos), toPos(pos) {}

void FxMoveTo::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    Transform& t = o->GetTransform();
    // Read in the same space as it is written below, or the blend would mix two coordinate
    // systems.
    if (first) {
        fromPos = local ? t.LocalPosition() : t.Position();
        first = false;
    }
    Vec3 q = Blend(fromPos, toPos, GetCoeff());
    if (local) {
        t.SetLocalPosition(q);
    } else {
        t.SetPosition(q);
    }
}
