/*
 * Adds a velocity to the target's world position on each tick until the effect's time is up.
 */
#include "effects/FxGravity.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

FxGravity::FxGravity(const Vec3& velocity) : Effect(2, true), mVelocity(velocity) {}

void FxGravity::Update() {
    if (IsEnd()) return;
    SceneObject* o = GetTargetObj();
    if (!o) return;
    // The default upward 0.2 is used up after 0.4 s.
    mVelocity += Vec3(0, -0.5f, 0) * Time::DeltaTime();
    Transform& t = o->GetTransform();
    t.SetPosition(t.Position() + mVelocity);
}
