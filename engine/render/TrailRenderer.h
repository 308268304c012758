#pragma once

#include "engine/render/Gradient.h"
#include "engine/render/Renderer.h"

#include <vector>

enum class TrailAlignment {
    View, ///< the ribbon turns to face the camera
    Flat, ///< the ribbon lies across the object's up axis (marks on a road)
};

/// A ribbon through the positions its object passed in the last `time` seconds, widest and
/// newest at the object. Points stay where they were laid: a trail re-parented away from a
/// moving object stays on the road and fades out. Content: {"type": "TrailRenderer",
/// "time": 0.5, "startWidth": 0.3, "endWidth": 0, "minVertexDistance": 0.1, "emitting": true,
/// "alignment": "View", "colorGradient": {...}, "material": ...}.
class TrailRenderer : public Renderer {
public:
    struct Point {
        Vec3 position;
        Vec3 up;     ///< the object's up when the point was laid
        float birth; ///< game time, seconds
    };

    /// The colour along the trail: 0 at the object, 1 at the oldest point.
    const Gradient& ColorGradient() const { return m_colorGradient; }
    void SetColorGradient(const Gradient& g);
    bool Emitting() const { return m_emitting; }
    /// While off, no points are added; the existing ones fade out.
    void SetEmitting(bool on) { m_emitting = on; }
    /// Seconds a point lives.
    float Lifetime() const { return m_time; }
    void SetLifetime(float seconds) { m_time = seconds; }
    float StartWidth() const { return m_startWidth; }
    float EndWidth() const { return m_endWidth; }
    void SetWidths(float start, float end);
    TrailAlignment Alignment() const { return m_alignment; }
    float MinVertexDistance() const { return m_minVertexDistance; }

    /// Oldest first.
    const std::vector<Point>& Points() const { return m_points; }
    /// Drops every point.
    void Clear() { m_points.clear(); }
    /// Whether the head (the object's current position) is drawn as the newest point.
    bool DrawsHead() const { return m_emitting; }

    ShaderKind DefaultShader() const override { return ShaderKind::Tint; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<TrailRenderer>& t);

    static constexpr size_t kMaxPoints = 512;
    size_t m_renderSlot = static_cast<size_t>(-1);

private:
    float m_time = 0.5f;              ///< seconds a point lives
    float m_startWidth = 0.3f;        ///< world units, at the object
    float m_endWidth = 0;             ///< world units, at the tail
    float m_minVertexDistance = 0.1f; ///< world units between laid points
    bool m_emitting = true;
    TrailAlignment m_alignment = TrailAlignment::View;
    Gradient m_colorGradient;
    std::vector<Point> m_points;
};
