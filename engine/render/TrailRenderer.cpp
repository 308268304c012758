/*
 * Records where an object has been as a list of timed points. Enabling clears the list and joins
 * the scene's trail list; each LateUpdate then drops expired points and may lay a new one.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/RenderWorld.h"

#include <algorithm>

REGISTER_ENUM(TrailAlignment, {{"View", static_cast<int>(TrailAlignment::View)},
                               {"Flat", static_cast<int>(TrailAlignment::Flat)}});

void TrailRenderer::SetColorGradient(const Gradient& g) {
    m_colorGradient = g;
    m_colorGradient.SortKeys();
}

void TrailRenderer::SetWidths(float start, float end) {
    m_startWidth = std::max(start, 0.0f);
    m_endWidth = std::max(end, 0.0f);
}

void TrailRenderer::Awake() {
    // The reflected field names the gradient directly rather than going through SetColorGradient,
    // so its keys are sorted here too.
    m_colorGradient.SortKeys();
    m_points.reserve(kMaxPoints);
}

void TrailRenderer::OnEnable() {
    // A trail switched on starts afresh where its object is now.
    m_points.clear();
    GetScene().System<RenderWorld>().m_trails.Add(this, m_renderSlot);
}

void TrailRenderer::OnDisable() {
    if (auto* world = GetScene().FindSystem<RenderWorld>()) world->m_trails.Remove(m_renderSlot);
}

void TrailRenderer::LateUpdate() {
    float now = Time::TimeSinceStart();
    size_t dead = 0;
    // Points are oldest first, so the scan stops at the first live one. With a lifetime of 0.5 at
    // time 2, births 1.4 and 1.5 go and 1.6 stays.
    while (dead < m_points.size() && now - m_points[dead].birth >= m_time)
        ++dead;
    if (dead > 0) m_points.erase(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(dead));
    // Expiry comes first, so a trail that stopped emitting still fades.
    if (!m_emitting) return;
    const Transform& t = GetTransform();
    Vec3 p = t.Position();
    // Measured from the last laid point, not the last frame, so slow movement still adds up.
    if (!m_points.empty() && Math::Distance(p, m_points.back().position) < m_minVertexDistance) return;
    if (m_points.size() >= kMaxPoints) m_points.erase(m_points.begin());
    m_points.push_back({p, t.Up(), now});
}

void TrailRenderer::Reflect(TypeBuilder<TrailRenderer>& t) {
    t.Base<Renderer>()
        .Field("time", &TrailRenderer::m_time)
        .Field("startWidth", &TrailRenderer::m_startWidth)
        .Field("endWidth", &TrailRenderer::m_endWidth)
        .Field("minVertexDistance", &TrailRenderer::m_minVertexDistance)
        .Field("emitting", &TrailRenderer::m_emitting)
        .Field("alignment", &TrailRenderer::m_alignment)
        .Field("colorGradient", &TrailRenderer::m_colorGradient);
}

REGISTER_TYPE(TrailRenderer);
