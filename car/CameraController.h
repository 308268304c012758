#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"

/// Places the game camera for each stage and sets its background colour.
class CameraController : public Component {
public:
    static CameraController* Instance() { return s_instance.Get(); }

    Vec3 m_camOffset{0};
    Ref<Camera> m_camera;
    Ref<Transform> m_target;

    /// Places the camera at once.
    void SetCamPos(const Vec3& targetPos, const Quat& rotation);
    /// Glides the camera to the next stage's pose in one second.
    void SwitchCamPos(const Vec3& targetPos, const Quat& targetRotation);
    void SetCamTarget(Transform* target) { m_target = target; }
    void SetCamPerspective();
    void SetCamOrthographic();
    void SetCamColor(const Color& color);

    void Awake() override;
    void Start() override;
    static void Reflect(TypeBuilder<CameraController>& t);

private:
    static inline Ref<CameraController> s_instance;
    Quat m_glideRotation = Math::Identity(); ///< where the last queued glide turns to
};
