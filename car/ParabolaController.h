#pragma once

#include "car/Parabola3D.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <cfloat>
#include <optional>
#include <string_view>
#include <vector>

/// A path of arcs laid through the active descendants of `ParabolaRoot`, taken in name order,
/// and a clock that maps time to a position along it. Users refresh the flight before sampling
/// it (the markers may move); the component can also move its own object along the path.
class ParabolaController : public Component {
public:
    /// The path itself: arc i runs through markers 2i, 2i+1 and 2i+2.
    class ParabolaFly {
    public:
        /// Collects the markers under `root`; nothing, with a log line, when their count is even.
        static std::optional<ParabolaFly> Create(const Transform& root);

        /// Rebuilds every arc from the markers' current world positions; speed <= 0 counts as 1.
        void RefreshTransforms(float speed);
        void GetParabolaIndexAtTime(float time, int& index) const;
        void GetParabolaIndexAtTime(float time, int& index, float& timeInParabola) const;
        /// Clamped at both ends: the first marker before 0, the last one after the duration.
        Vec3 GetPositionAtTime(float time) const;
        float GetDuration() const { return completeDuration; }

        std::vector<Ref<Transform>> Points;               ///< the markers, in path order
        std::vector<std::optional<Parabola3D>> parabolas; ///< empty until the first refresh
        std::vector<float> partDuration;                  ///< time spent on each arc
        float completeDuration = 0;

    private:
        ParabolaFly() = default;
    };

    float Speed = 1.0f;            ///< length units per second of the self-animation
    Ref<SceneObject> ParabolaRoot; ///< parent of the markers
    bool Autostart = false;
    bool Animation = false;
    bool nextParabola = false; ///< true in the frame tick the self-animation moved on to the next arc
    float animationTime = FLT_MAX;
    std::optional<ParabolaFly> parabolaFly; ///< built when the component starts

    void RefreshTransforms(float speed);
    /// The controller's own position while there is no flight.
    Vec3 GetPositionAtTime(float time) const;
    float GetDuration() const;
    /// Empty while there is no flight.
    const std::vector<Ref<Transform>>& getPoints() const;
    void FollowParabola();
    /// Ends the self-animation on the next frame tick.
    void StopFollow() { animationTime = FLT_MAX; }

    void Start() override;
    void Update() override;

    /// Path order of marker names; see the .cpp for the rule.
    static bool NameLess(std::string_view left, std::string_view right);

    static void Reflect(TypeBuilder<ParabolaController>& t);
};
