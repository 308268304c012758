/*
 * Turns a camera's placement and lens settings into view and projection matrices, and uses the
 * same matrices to convert between world points and screen pixels. Enabled cameras enter
 * themselves in the list of the scene's RenderWorld and leave it when disabled; Main searches that
 * list.
 */
#include "engine/render/Camera.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

void Camera::SetFieldOfView(float degrees) {
    m_fieldOfView = Math::Clamp(degrees, 1, 179);
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    // Near stays above zero and far beyond near, because the projection divides by their
    // difference.
    m_nearClipPlane = std::max(nearPlane, 1e-4f);
    m_farClipPlane = std::max(farPlane, m_nearClipPlane + 1e-3f);
}

Mat4 Camera::ViewMatrix() const {
    // The view is the inverse of the camera's placement without scale.
    const Transform& t = GetTransform();
    Mat4 rot = glm::mat4_cast(glm::inverse(t.Rotation()));
    // glm::translate multiplies on the right, so a point is first moved by the negated position
    // and then rotated.
    return glm::translate(rot, -t.Position());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    aspect = std::max(aspect, 1e-4f);
    // Limited again here: the reflected fields are bound to the members directly, past the
    // setters.
    float n = std::max(m_nearClipPlane, 1e-4f);
    float f = std::max(m_farClipPlane, n + 1e-3f);
    if (m_orthographic) {
        float h = m_orthographicSize;
        return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(Math::Clamp(m_fieldOfView, 1, 179) * Math::kDeg2Rad, aspect, n, f);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, float screenWidth, float screenHeight) const {
    Vec4 view = ViewMatrix() * Vec4(world, 1);
    Vec4 clip = ProjectionMatrix(screenWidth / std::max(screenHeight, 1.0f)) * view;
    // A perspective w is the depth in view space, which is zero for points level with the camera.
    float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
    Vec2 ndc(clip.x / w, clip.y / w);
    // Maps -1..1 to pixels with y turned over: on an 800 by 600 screen, (0.5, 0.5) lands on (600,
    // 150).
    return {(ndc.x * 0.5f + 0.5f) * screenWidth, (0.5f - ndc.y * 0.5f) * screenHeight, view.z};
}

void Camera::ScreenPointToRay(const Vec2& pixel, float screenWidth, float screenHeight, Vec3& origin,
                              Vec3& direction) const {
    Mat4 inv = glm::inverse(ProjectionMatrix(screenWidth / std::max(screenHeight, 1.0f)) * ViewMatrix());
    Vec2 ndc(pixel.x / std::max(screenWidth, 1.0f) * 2 - 1, 1 - pixel.y / std::max(screenHeight, 1.0f) * 2);
    // Unprojects the pixel at both ends of the depth range, which gives a direction for
    // perspective and orthographic views alike.
    Vec4 nearP = inv * Vec4(ndc, -1, 1);
    Vec4 farP = inv * Vec4(ndc, 1, 1);
    origin = Vec3(nearP) / nearP.w;
    direction = Math::Normalized(Vec3(farP) / farP.w - origin);
}

Camera* Camera::Main() {
    return Scene::Current() ? Main(*Scene::Current()) : nullptr;
}

Camera* Camera::Main(Scene& scene) {
    auto* world = scene.FindSystem<RenderWorld>();
    if (!world) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : world->m_cameras) {
        if (c->IsDestroyed()) continue;
        if (c->GetSceneObject().CompareTag("MainCamera")) return c;
        // Remembered as the fallback, in list order, while the search for the tag goes on.
        if (!first) first = c;
    }
    return first;
}

void Camera::OnEnable() {
    auto& cams = GetScene().System<RenderWorld>().m_cameras;
    if (std::find(cams.begin(), cams.end(), this) == cams.end()) cams.push_back(this);
}

void Camera::OnDisable() {
    if (auto* world = GetScene().FindSystem<RenderWorld>()) {
        auto& cams = world->m_cameras;
        cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
    }
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::m_fieldOfView)
        .Field("orthographic", &Camera::m_orthographic)
        .Field("orthographicSize", &Camera::m_orthographicSize)
        .Field("nearClipPlane", &Camera::m_nearClipPlane)
        .Field("farClipPlane", &Camera::m_farClipPlane)
        .Field("backgroundColor", &Camera::m_backgroundColor);
}

REGISTER_TYPE(Camera);
