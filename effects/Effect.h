#pragma once

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Math.h"

#include <string>

class SceneObject;
class Transform;

/// A short timed change of one scene object, eased over a fixed duration and advanced by the
/// object's EffectProc queue. On its own it is a pause: it changes nothing and holds back what is
/// queued behind it.
class Effect {
public:
    explicit Effect(float fxTime) : Effect(fxTime, false) {}
    /// _next: the effect queued after this one may run at the same time.
    Effect(float fxTime, bool _next);
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    /// Advances the effect; called once per frame tick while it is reachable in its queue.
    virtual void Update() {}

    void Start();
    bool isStarted() const { return start; }
    /// Seconds of game time since the start; 0 before it.
    float GetLifeTime() const;
    /// Eased progress 0..1 (fast at first, slowing to a stop); 0 before the start and when endless.
    float GetCoeff() const;
    /// Never true for an endless effect (duration below 0).
    bool IsEnd() const;
    bool IsNext() const { return next; }
    /// Seconds until the end, in [0, duration]; 0 when endless.
    float TimeLeft() const;

    void SetTargetObj(SceneObject* go);
    /// The effect then acts on the direct child of its target with this name.
    void SetTargetObjName(std::string name);
    const std::string& GetTargetObjName() const { return targetObjName; }
    /// The object the effect acts on: the target or its named child. Null when gone or not found.
    SceneObject* GetTargetObj();

protected:
    virtual void onStart() {}

    /// a at p = 0 and exactly b at p = 1, so a finished effect leaves its exact end value.
    static float Blend(float a, float b, float p) { return a * (1 - p) + b * p; }
    static Vec3 Blend(const Vec3& a, const Vec3& b, float p) { return a * (1 - p) + b * p; }
    static Color Blend(const Color& a, const Color& b, float p) {
        return Color::FromVec4(a.ToVec4() * (1 - p) + b.ToVec4() * p);
    }
    /// Replaces one Euler angle (0 = x, 1 = y, 2 = z) of the rotation and keeps the other two.
    static void SetEulerAxis(Transform& t, int axis, float degrees, bool local);

    bool start = false;
    bool next = false;
    float timeStart = 0;   ///< seconds of game time
    float effectTime = -1; ///< seconds; below 0 is endless
    std::string targetObjName;
    Ref<SceneObject> target;
    Ref<SceneObject> subTarget;
};
