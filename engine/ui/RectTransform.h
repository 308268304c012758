#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

/// The anchored position of a UI element as content gives it, and whether it has been turned into
/// the Transform's local position yet. Copies of a placed element stay placed; copies of a
/// template are placed when they wake.
struct AnchoredPlacement {
    Vec2 value{0, 0};     ///< canvas units, pivot from the anchor reference point
    bool placed = false;  ///< from here on the Transform holds the position
    Vec2 reference{0, 0}; ///< anchor reference point, in the parent's space, of the last placement
};

template <> struct FieldTraits<AnchoredPlacement> {
    static bool Read(AnchoredPlacement& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e) {
        v = AnchoredPlacement{};
        return FieldTraits<Vec2>::Read(v.value, j, ctx, e);
    }
    static void Remap(AnchoredPlacement&, const RemapTable&) {}
    static nlohmann::json Write(const AnchoredPlacement& v) { return FieldTraits<Vec2>::Write(v.value); }
};

/// The rectangle of a UI element, beside its Transform, in canvas units with y up.
///
/// The element's rectangle spans from -pivot * size to (1 - pivot) * size around the Transform's
/// local origin, so the Transform's local scale and z rotation scale and turn it like any object.
/// The Transform's local x and y are the pivot's place in the parent: the anchor reference point
/// plus the anchored position. Moving the Transform moves the anchored position with it; when the
/// parent's size changes (a new screen size), the element follows its anchors. A content position
/// on the object adds to the anchored position.
class RectTransform : public Component {
public:
    Vec2 AnchorMin() const { return m_anchorMin; }
    void SetAnchorMin(const Vec2& v);
    Vec2 AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(const Vec2& v);
    /// 0..1 across the rectangle, (0, 0) the bottom-left corner.
    Vec2 Pivot() const { return m_pivot; }
    void SetPivot(const Vec2& v);
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(const Vec2& v);
    /// Size minus the part that the anchors stretch with the parent.
    Vec2 SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(const Vec2& v);

    /// Canvas units; a root canvas's own rectangle is the whole screen.
    Vec2 Size() const;
    /// Keeps the anchors and changes the size delta so the element gets this size.
    void SetSize(const Vec2& size);
    /// The rectangle in the element's own space: the pivot at the origin.
    Vec2 RectMin() const { return -m_pivot * Size(); }
    Vec2 RectMax() const { return (Vec2(1) - m_pivot) * Size(); }

    /// Puts the element where its anchors say under a parent of this size and pivot; returns its
    /// own size. The layout calls it from the canvas down.
    Vec2 Layout(const Vec2& parentSize, const Vec2& parentPivot);
    /// Lays out an object and everything below it, inactive objects included.
    static void LayoutTree(Transform& t, const Vec2& parentSize, const Vec2& parentPivot);

    void Awake() override;

    static void Reflect(TypeBuilder<RectTransform>& t);

private:
    /// The size and pivot of the parent's rectangle (a parent without a RectTransform spans its own
    /// parent; above a root canvas is the screen).
    void ParentRect(Vec2& size, Vec2& pivot) const;
    /// Lays out this element and everything below it after a change of its own values.
    void Relayout();

    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_sizeDelta{100, 100};
    AnchoredPlacement m_anchored;
};
