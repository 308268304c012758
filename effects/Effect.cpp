#include "effects/Effect.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <cmath>
#include <numbers>

Effect::Effect(float fxTime, bool _next) : next(_next), effectTime(fxTime) {}

void Effect::Start() {
    start = true;
    timeStart = Time::TimeSinceStart();
    onStart();
}

float Effect::GetLifeTime() const {
    return start ? Time::TimeSinceStart() - timeStart : 0.0f;
}

float Effect::GetCoeff() const {
    if (effectTime == -1.0f) return 0.0f;
    float t = GetLifeTime();
    float c;
    if (effectTime == 0.0f) {
        // A zero duration has its whole life in one tick: show the end state in it.
        c = start ? 1.0f : 0.0f;
    } else {
        c = Math::Clamp01(t / effectTime);
    }
    return std::sin(c * 0.5f * std::numbers::pi_v<float>);
}

bool Effect::IsEnd() const {
    if (effectTime < 0) return false;
    return GetLifeTime() >= effectTime;
}

float Effect::TimeLeft() const {
    float left = effectTime - GetLifeTime();
    if (left < 0) return 0.0f;
    return left > effectTime ? effectTime : left;
}

void Effect::SetTargetObj(SceneObject* go) {
    target = go;
    subTarget = nullptr; // a child of the old target is no answer for the new one
}

void Effect::SetTargetObjName(std::string name) {
    targetObjName = std::move(name);
    subTarget = nullptr;
}

SceneObject* Effect::GetTargetObj() {
    if (targetObjName.empty()) return target.Get();
    SceneObject* owner = target.Get();
    if (!owner) return nullptr;
    SceneObject* known = subTarget.Get();
    if (known && !known->IsDestroyed()) return known;
    // Direct children only; a child destroyed since the last call is looked up again.
    for (Transform* child : owner->GetTransform().Children()) {
        SceneObject& c = child->GetSceneObject();
        if (!c.IsDestroyed() && c.Name() == targetObjName) {
            subTarget = &c;
            return &c;
        }
    }
    return nullptr;
}

void Effect::SetEulerAxis(Transform& t, int axis, float degrees, bool local) {
    Vec3 euler = local ? t.LocalEulerAngles() : t.EulerAngles();
    euler[axis] = degrees;
    if (local) {
        t.SetLocalEulerAngles(euler);
    } else {
        t.SetEulerAngles(euler);
    }
}
