#pragma once

#include "engine/math/Color.h"
#include "engine/math/Math.h"

class Camera;
class RenderWorld;

/// What one frame sees: the camera's placement and projection, and the scene's light.
struct RenderView {
    Mat4 viewProjection{1};
    Vec3 cameraPos{0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
    bool orthographic = false;
    float pixelsPerUnit = 1; ///< orthographic: pixels per world unit; perspective: the same at depth 1
    float nearPlane = 0.3f;
    Vec3 lightDir{0, -1, 0};
    Color lightColor = Color::Black();

    /// Through `camera` into a viewport of width × height pixels, lit by the world's first light.
    void Look(const Camera& camera, const RenderWorld& world, int width, int height);

    /// Distance of a world point in front of the camera, along its view direction.
    float Depth(const Vec3& world) const { return glm::dot(world - cameraPos, cameraForward); }
    /// How many pixels a length at a world point spans on screen.
    float PixelsAcross(float length, const Vec3& at) const;

private:
    void TakeLight(const RenderWorld& world);
};
