#include "engine/render/ContactShadow.h"

#include "engine/core/LayerMask.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace {
// Above the road and the target's pad (0.04), under the pad's ring.
constexpr float kLift = 0.05f;
} // namespace

bool ContactShadow::Footprint(std::array<Vec3, 4>& corners, float& alpha) const {
    const Transform& t = GetTransform();
    const Vec3 origin = t.Position();
    Vec3 point(origin.x, m_groundHeight, origin.z);
    Vec3 normal(0, 1, 0);
    // Only ramps: the object's own colliders and other cars must not catch the ray.
    static const LayerMask kRamps{"Raycast"};
    const uint32_t ramps = kRamps.Bits();
    // The shadow's own scene, which need not be the current one while it is drawn.
    PhysicsWorld* physics = ramps != 0 ? GetScene().FindSystem<PhysicsWorld>() : nullptr;
    if (physics) {
        if (auto hit =
                physics->Raycast(origin + Vec3(0, 0.5f, 0), {0, -1, 0}, 20, ramps, QueryTriggers::Collide)) {
            if (hit->point.y > point.y) {
                point = hit->point;
                normal = hit->normal.y < 0 ? -hit->normal : hit->normal;
            }
        }
    }
    const float height = std::max(origin.y - point.y, 0.0f);
    const float fade = m_fadeHeight > 0 ? 1 - height / m_fadeHeight : 1;
    alpha = m_opacity * std::clamp(fade, 0.0f, 1.0f);
    if (alpha <= 0.004f) return false;
    Vec3 forward = t.Forward() - normal * glm::dot(t.Forward(), normal);
    if (glm::length(forward) < 1e-3f) forward = t.Up() - normal * glm::dot(t.Up(), normal);
    forward = Math::Normalized(forward);
    const Vec3 right = glm::cross(normal, forward);
    // Higher up the patch spreads a little as it fades.
    const float spread = 1 + 0.35f * (1 - std::clamp(fade, 0.0f, 1.0f));
    const Vec3 x = right * (m_size.x * 0.5f * spread), z = forward * (m_size.y * 0.5f * spread);
    const Vec3 c = point + normal * kLift;
    corners = {c - x - z, c + x - z, c + x + z, c - x + z};
    return true;
}

const std::shared_ptr<const Texture>& ContactShadow::BlobTexture() {
    static const std::shared_ptr<const Texture> blob = [] {
        constexpr int n = 64;
        auto tex = std::make_shared<Texture>(n, n, Texture::Format::RGBA8);
        auto& px = tex->EditPixels();
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // A rounded square (cars and boxes are square-ish) whose edge falls off softly.
                const float u = std::abs((static_cast<float>(x) + 0.5f) / n * 2 - 1);
                const float v = std::abs((static_cast<float>(y) + 0.5f) / n * 2 - 1);
                const float d = std::pow(std::pow(u, 4.0f) + std::pow(v, 4.0f), 0.25f);
                // Clear a little before the quad's border, so its edge never shows.
                const float k = std::clamp((0.96f - d) / 0.42f, 0.0f, 1.0f);
                const float a = k * k * (3 - 2 * k);
                uint8_t* p = &px[(static_cast<size_t>(y) * n + static_cast<size_t>(x)) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(a * 255 + 0.5f);
            }
        }
        tex->MarkChanged();
        return tex;
    }();
    return blob;
}

void ContactShadow::OnEnable() {
    GetScene().System<RenderWorld>().m_shadows.Add(this, m_renderSlot);
}

void ContactShadow::OnDisable() {
    if (auto* world = GetScene().FindSystem<RenderWorld>()) world->m_shadows.Remove(m_renderSlot);
}

void ContactShadow::Reflect(TypeBuilder<ContactShadow>& t) {
    t.Field("size", &ContactShadow::m_size)
        .Field("opacity", &ContactShadow::m_opacity)
        .Field("fadeHeight", &ContactShadow::m_fadeHeight)
        .Field("groundHeight", &ContactShadow::m_groundHeight);
}

REGISTER_TYPE(ContactShadow);
