/*
 * Feeds blended world positions to the target's Rigidbody, starting from where the object stands
 * at the first update.
 */
#include "effects/FxMoveRigidTo.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"

FxMoveRigidTo::FxMoveRigidTo(const Vec3& pos, float fxTime, bool _next) : Effect(fxTime, _next), toPos(pos) {}

void FxMoveRigidTo::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    if (first) {
        fromPos = o->GetTransform().Position();
        first = false;
    }
    // Without a Rigidbody nothing moves.
    if (auto* body = o->GetComponent<Rigidbody>()) body->MovePosition(Blend(fromPos, toPos, GetCoeff()));
}
