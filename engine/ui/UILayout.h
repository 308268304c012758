#pragma once

#include "engine/math/Math.h"
#include "engine/ui/UIDrawList.h"

#include <vector>

class Scene;
class Graphic;
class Canvas;

/// Walks the scene's canvases back to front, lays their elements out for the current screen and
/// either draws them or finds what the pointer hits. Hidden objects, disabled graphics and
/// canvases switched off take no part.
class UILayout {
public:
    /// Clears `out` and fills it with the frame's quads.
    static void Draw(Scene& scene, UIDrawList& out);
    /// The topmost enabled graphic that takes pointer hits at a screen point (pixels, origin
    /// top-left), or null.
    static Graphic* Raycast(Scene& scene, const Vec2& screenPoint);

    /// Canvases register themselves while enabled.
    static void AddCanvas(Canvas* canvas);
    static void RemoveCanvas(Canvas* canvas);
};
