/*
 * Sets the target's local or world rotation from a blend of two quaternions.
 */
#include "effects/FxRotateQ.h"

#include "engine/core/SceneObject.h"

namespace {
// Normalised linear blend, the short way round; the fraction is clamped to [0, 1].
Quat Nlerp(const Quat& a, Quat b, float t) {
    t = Math::Clamp01(t);
    // b and -b are the same rotation; a negative dot product means the blend would go the long way
    // round.
    if (glm::dot(a, b) < 0) b = -b;
    return glm::normalize(
        Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}
} // namespace

FxRotateQ::FxRotateQ(const Quat& from, const Quat& to, bool localPos, float fxTime, bool _next)
    : Effect(fxTime, _next), _from(from), _to(to), _localPos(localPos) {}

void FxRotateQ::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    // At the end _to is written as given, neither negated nor normalised.
    Quat q = IsEnd() ? _to : Nlerp(_from, _to, GetCoeff());
    if (_localPos) {
        o->GetTransform().SetLocalRotation(q);
    } else {
        o->GetTransform().SetRotation(q);
    }
}
