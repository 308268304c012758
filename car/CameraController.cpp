#include "car/CameraController.h"

#include "effects/EffectProc.h"
#include "effects/FxMoveTo.h"
#include "effects/FxRotateQ.h"
#include "engine/core/SceneObject.h"

#include <memory>

REGISTER_TYPE(CameraController);

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.Field("m_camOffset", &CameraController::m_camOffset)
        .Method("SetCamPerspective", &CameraController::SetCamPerspective)
        .Method("SetCamOrthographic", &CameraController::SetCamOrthographic);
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
    // Turn and move together over one second; a later switch queues behind this one. A queued
    // turn starts where the glide before it ends, not where the camera was when it was asked for,
    // else the camera would snap back when it begins.
    EffectProc* proc = EffectProc::GetProc(&GetSceneObject());
    const Quat from = proc->BackEffect() ? m_glideRotation : GetTransform().Rotation();
    m_glideRotation = targetRotation;
    proc->AddEffect(std::make_unique<FxRotateQ>(from, targetRotation, false, 1.0f, true));
    proc->AddEffect(std::make_unique<FxMoveTo>(targetPos, false, 1.0f, false));
}

void CameraController::SetCamPerspective() {
    if (!m_camera) m_camera = GetComponent<Camera>();
    if (m_camera) m_camera->SetOrthographic(false);
}

void CameraController::SetCamOrthographic() {
    if (!m_camera) m_camera = GetComponent<Camera>();
    if (m_camera) m_camera->SetOrthographic(true);
}

void CameraController::SetCamColor(const Color& color) {
    if (!m_camera) m_camera = GetComponent<Camera>();
    if (m_camera) m_camera->SetBackgroundColor(color);
}
