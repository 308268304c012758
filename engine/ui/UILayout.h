#pragma once

#include "engine/math/Math.h"
#include "engine/render/UIDrawList.h"

#include <functional>
#include <vector>

class Scene;
class Graphic;
class Canvas;
class RectTransform;

/// Walks the scene's canvases back to front, lays their elements out for the current screen and
/// either draws them or finds what the pointer hits. Hidden objects, disabled graphics and
/// canvases switched off take no part; elements scaled to less than a pixel or faded out by a
/// canvas group are drawn but take no hits.
class UILayout {
public:
    /// Clears `out` and fills it with the frame's quads.
    static void Draw(Scene& scene, UIDrawList& out);
    /// The topmost enabled graphic that takes pointer hits at a screen point (pixels, origin
    /// top-left), or null.
    static Graphic* Raycast(Scene& scene, const Vec2& screenPoint);

    /// Every enabled graphic that takes pointer hits now, back to front (the last one is on top).
    static void ForEachHitTarget(Scene& scene, const std::function<void(Graphic&)>& visit);
    /// The same with the screen rectangle each one covers (pixels, origin top-left; the bounds of
    /// a turned one).
    static void ForEachHitRect(Scene& scene,
                               const std::function<void(Graphic&, const Vec2& min, const Vec2& max)>& visit);

    /// Where a point of an element's rectangle (0..1 across it, (0.5, 0.5) its centre) is on the
    /// screen, in pixels with the origin top-left, as last laid out; false outside a canvas.
    static bool ScreenPoint(const RectTransform& element, const Vec2& normalized, Vec2& pixels);

    /// Canvases register themselves while enabled.
    static void AddCanvas(Canvas* canvas);
    static void RemoveCanvas(Canvas* canvas);
};
