/*
 * Supplies what drawable elements share: the final colour, multiplied from own colour, selectable
 * tint and group alpha, and the conversion of a local rectangle into a screen quad.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/Selectable.h"

void Graphic::SetTintSource(const Selectable* s) {
    m_tintSource = s;
}

Color Graphic::DrawColor(const UIElementFrame& frame) const {
    Color c = m_color;
    if (const Selectable* s = m_tintSource.Get()) {
        Color t = s->CurrentTint();
        c = Color(c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a);
    }
    c.a *= frame.alpha;
    return c;
}

UIQuad Graphic::MakeQuad(const UIElementFrame& frame, const Vec2& min, const Vec2& max, const Color& color) {
    UIQuad q;
    // Top left, top right, bottom right, bottom left, in a space where y points up.
    const Vec2 local[4] = {{min.x, max.y}, {max.x, max.y}, {max.x, min.y}, {min.x, min.y}};
    for (int i = 0; i < 4; ++i) {
        Vec4 p = frame.toScreen * Vec4(local[i], 0, 1);
        q.corners[i] = Vec2(p.x, p.y);
    }
    // The rectangle's own size in pixels: its edges as they come out on screen, before turning.
    Vec2 axisX(frame.toScreen[0]);
    Vec2 axisY(frame.toScreen[1]);
    // Column lengths hold scale without rotation: 100 units at scale 2 give 200 pixels at any
    // angle.
    q.size = Vec2((max.x - min.x) * glm::length(axisX), (max.y - min.y) * glm::length(axisY));
    q.color = color;
    return q;
}

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::m_color).Field("raycastTarget", &Graphic::m_raycastTarget);
}

REGISTER_TYPE(Graphic);
