#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/math/Math.h"

/// A view into the scene: perspective with a vertical field of view, or orthographic. It looks
/// along its object's forward (+z) with its up (+y).
class Camera : public Component {
public:
    float FieldOfView() const { return m_fieldOfView; }
    /// Vertical, in degrees (clamped to 1..179).
    void SetFieldOfView(float degrees);
    bool Orthographic() const { return m_orthographic; }
    void SetOrthographic(bool orthographic) { m_orthographic = orthographic; }
    /// Half the view's height in world units, when orthographic.
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float halfHeight) { m_orthographicSize = halfHeight; }
    float NearClipPlane() const { return m_nearClipPlane; }
    float FarClipPlane() const { return m_farClipPlane; }
    void SetClipPlanes(float nearPlane, float farPlane);
    Color BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const Color& c) { m_backgroundColor = c; }

    Mat4 ViewMatrix() const;
    /// For a viewport of width / height `aspect`; depth maps to -1..1 (GL).
    Mat4 ProjectionMatrix(float aspect) const;
    /// World point to screen pixels (origin top-left, y down) on a screen of the given size; z is
    /// the distance in front of the camera (negative behind it).
    Vec3 WorldToScreenPoint(const Vec3& world, float screenWidth, float screenHeight) const;
    /// The world ray through a screen pixel (origin top-left): origin on the near plane.
    void ScreenPointToRay(const Vec2& pixel, float screenWidth, float screenHeight, Vec3& origin,
                          Vec3& direction) const;

    /// The camera of the current scene tagged "MainCamera", else the first enabled one; null
    /// when there is none.
    static Camera* Main();
    static Camera* Main(Scene& scene);

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<Camera>& t);

private:
    float m_fieldOfView = 60; ///< degrees, vertical
    bool m_orthographic = false;
    float m_orthographicSize = 5; ///< world units, half height
    float m_nearClipPlane = 0.3f; ///< world units
    float m_farClipPlane = 1000;  ///< world units
    Color m_backgroundColor{0.19f, 0.3f, 0.47f, 1};
};
