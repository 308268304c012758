/*
 * Places rectangles relative to their parent's by anchors, pivot and size delta. Sizes are
 * computed on request by walking up the parents, while positions live in the Transform and are
 * corrected by Layout. m_anchored holds the authored offset until the first Layout; after that it
 * holds the reference point last applied, and the offset is derived from the local position.
 * Setters called after placement lay out the whole subtree again.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace {

// The point, in the parent's pivot-centred space, that the anchored position is measured from. For
// an 800x600 parent with pivot 0.5, the parent's minimum is (-400, -300); both anchors at (1, 1)
// give (400, 300), and anchors from 0 to 1 with pivot 0.5 give (0, 0).
Vec2 AnchorReference(const Vec2& anchorMin, const Vec2& anchorMax, const Vec2& pivot, const Vec2& parentSize,
                     const Vec2& parentPivot) {
    Vec2 parentMin = -parentPivot * parentSize;
    return parentMin + (anchorMin + (anchorMax - anchorMin) * pivot) * parentSize;
}

/// Size of the rectangle an object spans: its RectTransform's, a root canvas's screen, or (for a
/// plain object) its parent's.
void RectOf(const SceneObject* o, Vec2& size, Vec2& pivot) {
    for (; o; o = o->Parent()) {
        // Tested before the RectTransform because a root canvas takes its size from the screen,
        // whatever its anchors say.
        if (const Canvas* c = o->GetComponent<Canvas>(); c && c->IsRootCanvas()) {
            size = c->CanvasSize();
            pivot = Vec2(0.5f);
            return;
        }
        if (const RectTransform* r = o->GetComponent<RectTransform>()) {
            size = r->Size();
            pivot = r->Pivot();
            return;
        }
    }
    // No rectangle anywhere above: size zero makes the anchors contribute nothing.
    size = Vec2(0);
    pivot = Vec2(0.5f);
}

} // namespace

void RectTransform::LayoutTree(Transform& t, const Vec2& parentSize, const Vec2& parentPivot) {
    Vec2 size = parentSize;
    Vec2 pivot = Vec2(0.5f);
    SceneObject& o = t.GetSceneObject();
    if (const Canvas* c = o.GetComponent<Canvas>(); c && c->IsRootCanvas()) {
        size = c->CanvasSize();
    } else if (RectTransform* r = o.GetComponent<RectTransform>()) {
        // The parent is laid out first, since its size is the input for its children.
        size = r->Layout(parentSize, parentPivot);
        pivot = r->Pivot();
    }
    for (Transform* child : t.Children())
        LayoutTree(*child, size, pivot);
}

void RectTransform::ParentRect(Vec2& size, Vec2& pivot) const {
    RectOf(GetSceneObject().Parent(), size, pivot);
}

Vec2 RectTransform::Size() const {
    if (const Canvas* c = GetComponent<Canvas>(); c && c->IsRootCanvas()) return c->CanvasSize();
    Vec2 parentSize, parentPivot;
    ParentRect(parentSize, parentPivot);
    // Anchors that span the parent make the delta an inset: delta -20 across a width of 800 gives
    // 780.
    return m_sizeDelta + (m_anchorMax - m_anchorMin) * parentSize;
}

void RectTransform::SetSize(const Vec2& size) {
    Vec2 parentSize, parentPivot;
    ParentRect(parentSize, parentPivot);
    // Solves the formula in Size() for the delta, so the anchors stay as they are.
    SetSizeDelta(size - (m_anchorMax - m_anchorMin) * parentSize);
}

Vec2 RectTransform::Layout(const Vec2& parentSize, const Vec2& parentPivot) {
    if (const Canvas* c = GetComponent<Canvas>(); c && c->IsRootCanvas()) return c->CanvasSize();
    Vec2 reference = AnchorReference(m_anchorMin, m_anchorMax, m_pivot, parentSize, parentPivot);
    Transform& t = GetTransform();
    Vec3 local = t.LocalPosition();
    if (!m_anchored.placed) {
        // Adds to the local position instead of replacing it, so an offset already in the
        // Transform is kept. The placed flag ensures this happens once.
        local.x += reference.x + m_anchored.value.x;
        local.y += reference.y + m_anchored.value.y;
        t.SetLocalPosition(local);
        m_anchored.placed = true;
        m_anchored.reference = reference;
    } else if (reference != m_anchored.reference) {
        // Moves by the change in reference only, which preserves movement made directly on the
        // Transform. A reference going from x = 400 to 500 shifts the object by 100.
        local.x += reference.x - m_anchored.reference.x;
        local.y += reference.y - m_anchored.reference.y;
        t.SetLocalPosition(local);
        m_anchored.reference = reference;
    }
    return m_sizeDelta + (m_anchorMax - m_anchorMin) * parentSize;
}

void RectTransform::Relayout() {
    Vec2 parentSize, parentPivot;
    ParentRect(parentSize, parentPivot);
    LayoutTree(GetTransform(), parentSize, parentPivot);
}

void RectTransform::Awake() {
    Vec2 parentSize, parentPivot;
    ParentRect(parentSize, parentPivot);
    // Needs only the parent's size and pivot, not its position, so the parent need not have been
    // placed yet.
    Layout(parentSize, parentPivot);
}

Vec2 RectTransform::AnchoredPosition() const {
    // Until placement the Transform does not yet include the offset, so the stored value is the
    // answer.
    if (!m_anchored.placed) return m_anchored.value;
    Vec3 local = GetTransform().LocalPosition();
    return Vec2(local.x, local.y) - m_anchored.reference;
}

void RectTransform::SetAnchoredPosition(const Vec2& v) {
    if (!m_anchored.placed) {
        m_anchored.value = v;
        return;
    }
    Transform& t = GetTransform();
    Vec3 local = t.LocalPosition();
    // Depth is kept; anchoring governs x and y only.
    t.SetLocalPosition(Vec3(m_anchored.reference + v, local.z));
}

void RectTransform::SetAnchorMin(const Vec2& v) {
    m_anchorMin = v;
    // Before placement there is nothing to correct: the first Layout reads the new value.
    if (m_anchored.placed) Relayout();
}

void RectTransform::SetAnchorMax(const Vec2& v) {
    m_anchorMax = v;
    if (m_anchored.placed) Relayout();
}

void RectTransform::SetPivot(const Vec2& v) {
    m_pivot = v;
    if (m_anchored.placed) Relayout();
}

void RectTransform::SetSizeDelta(const Vec2& v) {
    m_sizeDelta = v;
    // The object's own reference does not depend on its size delta, but its children's references
    // do, hence the full pass.
    if (m_anchored.placed) Relayout();
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::m_anchorMin)
        .Field("anchorMax", &RectTransform::m_anchorMax)
        .Field("pivot", &RectTransform::m_pivot)
        .Field("anchoredPosition", &RectTransform::m_anchored)
        .Field("sizeDelta", &RectTransform::m_sizeDelta);
}

REGISTER_TYPE(RectTransform);
