/*
 * Keeps an element fitted to the part of the screen left free by the insets, the listed graphics
 * and the covered area. The free rectangle is worked out in screen pixels, converted to offsets in
 * the parent's units, and written to the RectTransform as stretched anchors plus a uniform scale.
 * The last offsets and parent size are remembered, so frames without a change write nothing.
 */
#include "engine/ui/SafeAreaPanel.h"

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenInsets.h"
#include "engine/ui/UILayout.h"

#include <algorithm>
#include <cmath>

REGISTER_ENUM(SafeAreaFit, {{"SafeArea", static_cast<int>(SafeAreaFit::SafeArea)},
                            {"Screen", static_cast<int>(SafeAreaFit::Screen)}});
REGISTER_TYPE(SafeAreaPanel);

void SafeAreaPanel::Reflect(TypeBuilder<SafeAreaPanel>& t) {
    t.Field("m_fit", &SafeAreaPanel::m_fit)
        .Field("m_avoid", &SafeAreaPanel::m_avoid)
        .Field("m_minSize", &SafeAreaPanel::m_minSize);
}

namespace {

/// What lies along the top or bottom edge of the screen pushes that edge of the rectangle in.
void Avoid(float left, float top, float right, float bottom, SafeAreaPanel::PixelRect& r, float screenH) {
    // An empty rectangle pushes nothing, such as a covered area of zero size.
    if (right <= left || bottom <= top) return;
    const float middle = 0.5f * screenH;
    // Half a pixel of slack absorbs rounding at the edge. On a screen 1000 high, a strip at 0..120
    // moves the top to 120 and one at 900..1000 moves the bottom to 900; one reaching the middle
    // from either edge is ignored.
    if (top <= 0.5f && bottom < middle) {
        r.top = std::max(r.top, bottom);
    } else if (bottom >= screenH - 0.5f && top > middle) {
        r.bottom = std::min(r.bottom, top);
    }
}

bool Drawn(const Graphic& g) {
    return g.Enabled() && g.GetSceneObject().ActiveInHierarchy();
}

} // namespace

SafeAreaPanel::PixelRect SafeAreaPanel::Target() const {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    PixelRect r{0, 0, w, h};
    if (m_fit == SafeAreaFit::Screen) return r;
    const ScreenInsets::Edges& e = ScreenInsets::Get();
    r = {e.left, e.top, w - e.right, h - e.bottom};
    for (const Ref<Graphic>& ref : m_avoid) {
        const Graphic* g = ref.Get();
        const RectTransform* rect = g ? g->GetComponent<RectTransform>() : nullptr;
        if (!rect || !Drawn(*g)) continue;
        Vec2 a, b;
        if (!UILayout::ScreenPoint(*rect, {0, 1}, a) || !UILayout::ScreenPoint(*rect, {1, 0}, b)) continue;
        // The corners are sorted because a turned or mirrored element can swap them on screen.
        Avoid(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), r, h);
    }
    const float* covered = Input::CoveredArea();
    Avoid(covered[0], covered[1], covered[0] + covered[2], covered[1] + covered[3], r, h);
    return r;
}

void SafeAreaPanel::Fit() {
    RectTransform* self = GetComponent<RectTransform>();
    SceneObject* parent = GetSceneObject().Parent();
    const RectTransform* parentRect = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!self || !parentRect) return;
    Vec2 topLeft, bottomRight;
    if (!UILayout::ScreenPoint(*parentRect, {0, 1}, topLeft) ||
        !UILayout::ScreenPoint(*parentRect, {1, 0}, bottomRight))
        return;
    const Vec2 units = parentRect->Size();
    const float pixels = bottomRight.x - topLeft.x;
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes,
    // before the divisions below.
    if (!(units.x > 0) || !(pixels > 0)) return;
    const float perUnit = pixels / units.x;
    const PixelRect target = Target();
    // Left, top, right, bottom. With 1000 pixels over 500 units, a gap of 40 pixels on the left
    // becomes 20 units.
    const Vec4 offsets((target.left - topLeft.x) / perUnit, (target.top - topLeft.y) / perUnit,
                       (bottomRight.x - target.right) / perUnit, (bottomRight.y - target.bottom) / perUnit);
    // Set again only on a change: every set lays the element's tree out again.
    if (glm::all(glm::lessThan(glm::abs(offsets - m_applied), Vec4(1e-3f))) &&
        glm::all(glm::lessThan(glm::abs(units - m_appliedFor), Vec2(1e-3f))))
        return;
    m_applied = offsets;
    m_appliedFor = units;
    const Vec2 fitted(units.x - offsets.x - offsets.z, units.y - offsets.y - offsets.w);
    // Only ever shrinks. With 300 units free and a minimum of 400 the scale is 0.75: the element
    // is laid out 400 wide and covers 300.
    float scale = 1;
    if (m_minSize.x > 0 && fitted.x > 0) scale = std::min(scale, fitted.x / m_minSize.x);
    if (m_minSize.y > 0 && fitted.y > 0) scale = std::min(scale, fitted.y / m_minSize.y);
    self->SetAnchorMin(Vec2(0));
    self->SetAnchorMax(Vec2(1));
    self->SetPivot(Vec2(0.5f));
    // With anchors at 0 and 1 the size delta is the size minus the parent's, here 400 - 500 =
    // -100.
    self->SetSizeDelta(fitted / scale - units);
    // Moves the centre by half the difference of opposite offsets; y points up, so a top offset of
    // 60 alone gives -30.
    self->SetAnchoredPosition(Vec2(0.5f * (offsets.x - offsets.z), 0.5f * (offsets.w - offsets.y)));
    Transform& t = GetTransform();
    const Vec3 s = t.LocalScale();
    if (s.x != scale || s.y != scale) t.SetLocalScale(Vec3(scale, scale, s.z));
}

void SafeAreaPanel::OnEnable() {
    Fit();
}

// Repeated each frame, since the insets, the covered area and the listed graphics can change at
// any time.
void SafeAreaPanel::LateUpdate() {
    Fit();
}
