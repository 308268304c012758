#pragma once

#include "engine/math/Color.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <vector>

class MeshRenderer;
class Texture;

/// One textured or flat quad of the user interface, in screen pixels (origin top-left, y down).
struct UIQuad {
    Vec2 corners[4]; ///< top-left, top-right, bottom-right, bottom-left, after rotation and scale
    Vec2 size{0, 0}; ///< the rectangle's own size in pixels, for rounded corners
    Color color = Color::White();
    float cornerRadius = 0;           ///< pixels in the rectangle's own size; 0 for sharp corners
    const Texture* texture = nullptr; ///< null draws flat colour; an Alpha8 texture tints glyphs
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
    float planeDistance =
        0; ///< 0: overlay, over everything; > 0: a camera-mode canvas this far in front of the camera
};

/// A mesh below a canvas (a car preview in a window): drawn with the interface, over the quads
/// before it and under the ones after it, instead of in the world.
struct UIModel {
    const MeshRenderer* renderer = nullptr;
    Mat4 worldToScreen{1};   ///< the mesh's world space to screen pixels (y down), z scaled alike
    size_t afterQuads = 0;   ///< how many quads are drawn before it
    float planeDistance = 0; ///< as the quads of its canvas
};

/// Everything the user interface draws in one frame, back to front.
struct UIDrawList {
    std::vector<UIQuad> quads;
    std::vector<UIModel> models; ///< in drawing order
    /// Tells this frame's list apart (0: none), so the world pass can skip the meshes it draws.
    uint64_t stamp = 0;
    void Clear() {
        quads.clear();
        models.clear();
    }
};
