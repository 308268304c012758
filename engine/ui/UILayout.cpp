/*
 * Lays out the scene's root canvases and hands their graphics, back to front, to a visitor. Walk
 * sorts the canvases and builds a canvas-to-pixel matrix for each; WalkElement then goes depth
 * first, passing size, pivot and alpha from parent to child. Drawing, raycasting and listing hit
 * targets differ only in the visitor, so they agree on order and placement. The canvases come from
 * one list shared by all scenes, which AddCanvas and RemoveCanvas maintain.
 */
#include "engine/ui/UILayout.h"

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

/// Never destroyed, so canvases that go late at exit can still take themselves off.
std::vector<Canvas*>& Registered() {
    static auto* canvases = new std::vector<Canvas*>();
    return *canvases;
}

/// The scene's root canvases in drawing order, in a list kept from frame to frame.
const std::vector<Canvas*>& CanvasesInOrder(Scene& scene) {
    // All walks share this list, so a visitor must not start another walk: that would refill the
    // list while it is being iterated.
    static std::vector<Canvas*> ordered;
    ordered.clear();
    for (Canvas* c : Registered()) {
        // Nested canvases are left out because the walk reaches their objects through the root;
        // listing them would draw them twice.
        if (&c->GetScene() == &scene && c->IsActiveAndEnabled() && c->IsRootCanvas()) ordered.push_back(c);
    }
    auto before = [](const Canvas* a, const Canvas* b) {
        bool aCamera = a->RenderMode() == CanvasRenderMode::ScreenSpaceCamera;
        bool bCamera = b->RenderMode() == CanvasRenderMode::ScreenSpaceCamera;
        // Camera canvases come first whatever their sorting order, which puts them beneath the
        // overlay ones.
        if (aCamera != bCamera) return aCamera;
        return a->SortingOrder() < b->SortingOrder();
    };
    // Insertion sort: few canvases, stable, and no allocation.
    for (size_t i = 1; i < ordered.size(); ++i) {
        // Swaps only when strictly before, so canvases of equal order stay in the order they
        // registered.
        for (size_t j = i; j > 0 && before(ordered[j], ordered[j - 1]); --j)
            std::swap(ordered[j], ordered[j - 1]);
    }
    return ordered;
}

/// Meshes are visited only by a visitor that takes them.
template <class Visit>
void VisitMesh(Visit& visit, const MeshRenderer& mesh, const Mat4& canvasToScreen, const Canvas& canvas) {
    // Decided at compile time: DrawVisitor has an overload for meshes, while the hit-test lambdas
    // accept only graphics and so skip them.
    if constexpr (std::is_invocable_v<Visit&, const MeshRenderer&, const Mat4&, const Canvas&>)
        visit(mesh, canvasToScreen, canvas);
}

template <class Visit>
void WalkElement(const Canvas& canvas, Transform& t, const Mat4& canvasToScreen, const Vec2& parentSize,
                 const Vec2& parentPivot, float alpha, float pixelsPerUnit, bool isRoot, Visit& visit) {
    SceneObject& o = t.GetSceneObject();
    // Returning here drops the whole subtree, not just this object.
    if (!o.ActiveSelf() || o.IsDestroyed()) return;

    // An object without a RectTransform passes its parent's size on, with a centred pivot. The
    // root does the same with the canvas size, even if it has a RectTransform.
    Vec2 size = parentSize;
    Vec2 pivot(0.5f);
    if (!isRoot) {
        if (RectTransform* r = o.GetComponent<RectTransform>()) {
            // Comes before the matrix is read below and before the children, which are laid out
            // against this size and pivot.
            size = r->Layout(parentSize, parentPivot);
            pivot = r->Pivot();
        }
    }
    if (const CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->Enabled())
        alpha *= std::clamp(g->Alpha(), 0.0f, 1.0f);

    UIElementFrame frame;
    frame.toScreen = canvasToScreen * t.LocalToWorld();
    // The rectangle is relative to the pivot, which is the local origin: size (100, 40) with pivot
    // (0.5, 0.5) spans (-50, -20) to (50, 20).
    frame.rectMin = -pivot * size;
    frame.rectMax = (Vec2(1) - pivot) * size;
    frame.alpha = alpha;
    frame.pixelsPerUnit = pixelsPerUnit;
    for (const auto& c : o.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(c.get());
        if (graphic && graphic->Enabled() && !graphic->IsDestroyed()) {
            visit(*graphic, frame, canvas);
        } else if (auto* mesh = dynamic_cast<MeshRenderer*>(c.get());
                   mesh && mesh->Enabled() && !mesh->IsDestroyed()) {
            VisitMesh(visit, *mesh, canvasToScreen, canvas);
        }
    }
    // Children follow their parent's own graphics, so they are drawn over it, and later siblings
    // over earlier ones.
    for (Transform* child : t.Children()) {
        WalkElement(canvas, *child, canvasToScreen, size, pivot, alpha, pixelsPerUnit, false, visit);
    }
}

template <class Visit> void Walk(Scene& scene, Visit&& visit) {
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    for (Canvas* canvas : CanvasesInOrder(scene)) {
        float scale = canvas->ScaleFactor();
        // Canvas space (origin at the screen's centre, y up) to pixels (origin top-left, y down),
        // after undoing wherever the canvas object itself stands.
        Mat4 toPixels(1);
        // On a 1920x1080 screen at scale 2, canvas point (100, 50) lands on pixel (1160, 440): 960
        // + 200 and 540 - 100.
        toPixels[0][0] = scale;
        toPixels[1][1] = -scale;
        toPixels[2][2] = scale; // meshes keep their proportions in depth
        toPixels[3][0] = 0.5f * width;
        toPixels[3][1] = 0.5f * height;
        Mat4 canvasToScreen = toPixels * canvas->GetTransform().WorldToLocal();
        WalkElement(*canvas, canvas->GetTransform(), canvasToScreen, canvas->CanvasSize(), Vec2(0.5f), 1.0f,
                    scale, true, visit);
    }
}

/// The point in the element's own plane that lands on a screen point; false when the element is
/// seen edge-on.
bool ScreenToLocal(const Mat4& toScreen, const Vec2& screen, Vec2& local) {
    // Inverts the 2x2 part of the matrix by hand. The depth column is not needed because local z
    // is 0 across the element.
    float a = toScreen[0][0], b = toScreen[1][0], c = toScreen[0][1], d = toScreen[1][1];
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    float px = screen.x - toScreen[3][0], py = screen.y - toScreen[3][1];
    local = Vec2((d * px - b * py) / det, (a * py - c * px) / det);
    return true;
}

/// A graphic takes the pointer only while a player can see where it is: scaled to nothing (a
/// button waiting to pop in) or faded out by its canvas groups, it lets presses through.
bool TakesHits(const Graphic& g, const UIElementFrame& frame) {
    if (!g.RaycastTarget() || frame.alpha <= 0) return false;
    const Mat4& m = frame.toScreen;
    // The determinant is the area scale, negative here for an unmirrored element because y is
    // flipped, hence the fabs. A 100x40 element scaled to 0.01 covers 0.4 pixels and takes no
    // hits.
    const float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const Vec2 size = frame.rectMax - frame.rectMin;
    return std::fabs(det * size.x * size.y) >= 1.0f; // at least a pixel on screen
}

} // namespace

namespace {
/// Draws the graphics as quads and lists the meshes among them.
struct DrawVisitor {
    UIDrawList& out;
    void operator()(const Graphic& g, const UIElementFrame& frame, const Canvas& canvas) {
        // Marks where this graphic's quads begin, so that only those get the canvas's plane
        // distance. Overlay quads keep the default 0.
        size_t first = out.quads.size();
        g.Emit(frame, out);
        if (canvas.RenderMode() == CanvasRenderMode::ScreenSpaceCamera) {
            for (size_t i = first; i < out.quads.size(); ++i)
                out.quads[i].planeDistance = canvas.PlaneDistance();
        }
    }
    void operator()(const MeshRenderer& mesh, const Mat4& canvasToScreen, const Canvas& canvas) {
        mesh.m_uiStamp = out.stamp;
        float plane = canvas.RenderMode() == CanvasRenderMode::ScreenSpaceCamera ? canvas.PlaneDistance() : 0;
        // The quad count records how many quads lie behind the mesh, and so its place in the
        // back-to-front order.
        out.models.push_back({&mesh, canvasToScreen, out.quads.size(), plane});
    }
};
} // namespace

void UILayout::Draw(Scene& scene, UIDrawList& out) {
    // Grows with every draw, so a mesh's stamp tells which draw last listed it.
    static uint64_t s_stamp = 0;
    out.Clear();
    out.stamp = ++s_stamp;
    Walk(scene, DrawVisitor{out});
}

Graphic* UILayout::Raycast(Scene& scene, const Vec2& screenPoint) {
    Graphic* top = nullptr;
    Walk(scene, [&](Graphic& g, const UIElementFrame& frame, const Canvas&) {
        if (!TakesHits(g, frame)) return;
        Vec2 local;
        if (!ScreenToLocal(frame.toScreen, screenPoint, local)) return;
        // Testing in the element's own space makes this exact for rotated elements; the edges
        // count as inside.
        if (local.x >= frame.rectMin.x && local.x <= frame.rectMax.x && local.y >= frame.rectMin.y &&
            local.y <= frame.rectMax.y) {
            top = &g; // later is drawn on top
        }
    });
    return top;
}

void UILayout::ForEachHitTarget(Scene& scene, const std::function<void(Graphic&)>& visit) {
    Walk(scene, [&](Graphic& g, const UIElementFrame& frame, const Canvas&) {
        if (TakesHits(g, frame)) visit(g);
    });
}

void UILayout::ForEachHitRect(Scene& scene,
                              const std::function<void(Graphic&, const Vec2& min, const Vec2& max)>& visit) {
    Walk(scene, [&](Graphic& g, const UIElementFrame& frame, const Canvas&) {
        if (!TakesHits(g, frame)) return;
        // Starts inverted so that the first corner sets both bounds. All four corners are needed,
        // since a rotated element's extremes may lie on either diagonal.
        Vec2 lo(INFINITY), hi(-INFINITY);
        for (const Vec2& corner : {frame.rectMin, frame.rectMax, Vec2(frame.rectMin.x, frame.rectMax.y),
                                   Vec2(frame.rectMax.x, frame.rectMin.y)}) {
            const Vec4 p = frame.toScreen * Vec4(corner.x, corner.y, 0, 1);
            lo = glm::min(lo, Vec2(p.x, p.y));
            hi = glm::max(hi, Vec2(p.x, p.y));
        }
        visit(g, lo, hi);
    });
}

bool UILayout::ScreenPoint(const RectTransform& element, const Vec2& normalized, Vec2& pixels) {
    const Canvas* canvas = nullptr;
    // Climbs to the top without stopping, so the outermost root canvas wins.
    for (const SceneObject* o = &element.GetSceneObject(); o; o = o->Parent()) {
        if (const Canvas* c = o->GetComponent<Canvas>(); c && c->IsRootCanvas()) canvas = c;
    }
    if (!canvas) return false;
    Vec2 local = element.RectMin() + normalized * (element.RectMax() - element.RectMin());
    // Repeats Walk's mapping with the transforms as they stand; nothing is laid out here.
    Vec4 inCanvas = canvas->GetTransform().WorldToLocal() * element.GetTransform().LocalToWorld() *
                    Vec4(local.x, local.y, 0, 1);
    float scale = canvas->ScaleFactor();
    pixels = Vec2(0.5f * static_cast<float>(Screen::Width()) + inCanvas.x * scale,
                  0.5f * static_cast<float>(Screen::Height()) - inCanvas.y * scale);
    return true;
}

void UILayout::AddCanvas(Canvas* canvas) {
    auto& r = Registered();
    // A canvas registered twice would be walked twice, so a repeat is ignored.
    if (std::find(r.begin(), r.end(), canvas) == r.end()) r.push_back(canvas);
}

void UILayout::RemoveCanvas(Canvas* canvas) {
    auto& r = Registered();
    // Keeps the order of the rest, which decides ties in sorting order; an unknown canvas changes
    // nothing.
    r.erase(std::remove(r.begin(), r.end(), canvas), r.end());
}
