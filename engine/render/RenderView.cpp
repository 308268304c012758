/*
 * Reduces a camera and a viewport size to the plain values a frame is culled and drawn with, and
 * copies the light in beside them.
 */
#include "engine/render/RenderView.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderWorld.h"

#include <algorithm>
#include <cmath>

void RenderView::Look(const Camera& camera, const RenderWorld& world, int width, int height) {
    const Transform& ct = camera.GetTransform();
    const Mat4 view = camera.ViewMatrix();
    viewProjection = camera.ProjectionMatrix(static_cast<float>(width) / static_cast<float>(height)) * view;
    cameraPos = ct.Position();
    cameraRight = ct.Right();
    cameraUp = ct.Up();
    cameraForward = ct.Forward();
    orthographic = camera.Orthographic();
    nearPlane = camera.NearClipPlane();
    // Half the viewport height over half the height in view: 720 pixels at orthographic size 5
    // give 72, and a 90 degree field of view gives 360.
    pixelsPerUnit =
        orthographic
            ? static_cast<float>(height) * 0.5f / std::max(camera.OrthographicSize(), 1e-4f)
            : static_cast<float>(height) * 0.5f / std::tan(camera.FieldOfView() * 0.5f * Math::kDeg2Rad);
    TakeLight(world);
}

float RenderView::PixelsAcross(float length, const Vec3& at) const {
    if (orthographic) return length * pixelsPerUnit;
    // The near plane is the least depth used, so a point beside or behind the camera cannot give a
    // zero or negative divisor.
    return length * pixelsPerUnit / std::max(Depth(at), nearPlane);
}

void RenderView::TakeLight(const RenderWorld& world) {
    lightColor = Color::Black();
    lightDir = Vec3(0, -1, 0);
    // The first light not destroyed wins; with none, the black set above stays.
    for (Light* l : world.m_lights.Items()) {
        if (l->IsDestroyed()) continue;
        Color c = l->LightColor();
        lightColor = Color(c.r * l->Intensity(), c.g * l->Intensity(), c.b * l->Intensity(), 1);
        lightDir = l->Direction();
        break;
    }
}
