#pragma once

#include "engine/math/Color.h"
#include "engine/math/Math.h"

#include <vector>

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

/// Everything the user interface draws in one frame, back to front.
struct UIDrawList {
    std::vector<UIQuad> quads;
    void Clear() { quads.clear(); }
};
