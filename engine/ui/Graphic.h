#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/math/Math.h"
#include "engine/render/UIDrawList.h"

class Selectable;

/// Where one element is drawn this frame, worked out by the layout from its canvas down.
struct UIElementFrame {
    Mat4 toScreen{1};   ///< the element's own space (canvas units, y up) to screen pixels (y down)
    Vec2 rectMin{0, 0}; ///< the element's rectangle in its own space
    Vec2 rectMax{0, 0};
    float alpha = 1;         ///< product of the canvas groups above
    float pixelsPerUnit = 1; ///< the canvas's scale factor
};

/// Something a UI element draws: a colour, and whether it takes pointer hits.
class Graphic : public Component {
public:
    Color GetColor() const { return m_color; }
    void SetColor(const Color& color) { m_color = color; }
    /// Takes pointer hits on its rectangle; when false, presses go to what lies below.
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool on) { m_raycastTarget = on; }

    /// The colour it is drawn with: its own, tinted by a button or toggle it belongs to and faded
    /// by the canvas groups above.
    Color DrawColor(const UIElementFrame& frame) const;
    /// Appends its quads, back to front.
    virtual void Emit(const UIElementFrame& frame, UIDrawList& out) const = 0;

    /// Set by the selectable that tints this graphic.
    void SetTintSource(const Selectable* s);

    /// A quad over a rectangle of the element's own space.
    static UIQuad MakeQuad(const UIElementFrame& frame, const Vec2& min, const Vec2& max, const Color& color);

    static void Reflect(TypeBuilder<Graphic>& t);

protected:
    Color m_color = Color::White();
    bool m_raycastTarget = true;

private:
    Ref<Selectable> m_tintSource;
};
