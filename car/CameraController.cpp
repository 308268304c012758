#include "car/CameraController.h"

#include "engine/core/SceneObject.h"

REGISTER_TYPE(CameraController);

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.Field("m_camOffset", &CameraController::m_camOffset);
}

void CameraController::Awake() {
    s_instance = this;
}

void CameraController::Start() {
    m_camera = GetComponent<Camera>();
}

void CameraController::SetCamPos(const Vec3& targetPos, const Quat& rotation) {
    GetTransform().SetPositionAndRotation(targetPos, rotation);
}

void CameraController::SwitchCamPos(const Vec3& targetPos, const Quat& targetRotation) {
    // The one-second glide comes with the effect queue; until then the camera cuts to the pose.
    GetTransform().SetPositionAndRotation(targetPos, targetRotation);
}

void CameraController::SetCamColor(const Color& color) {
    if (!m_camera) m_camera = GetComponent<Camera>();
    if (m_camera) m_camera->SetBackgroundColor(color);
}
