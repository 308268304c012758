/*
 * Emits one quad for the element's rectangle, with optional rounding and sprite texture; a fully
 * transparent image adds nothing.
 */
#include "engine/ui/Image.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <algorithm>

void Image::Emit(const UIElementFrame& frame, UIDrawList& out) const {
    Color color = DrawColor(frame);
    if (color.a <= 0) return;
    UIQuad q = MakeQuad(frame, frame.rectMin, frame.rectMax, color);
    if (m_cornerRadius > 0) {
        // In the rectangle's own pixels, and never more than half its shorter side.
        Vec2 rectSize = frame.rectMax - frame.rectMin;
        // Measured from the quad so that object scaling counts too. Radius 10 on a 100-unit width
        // drawn 200 pixels wide becomes 20, then is capped at 15 if the height is 30.
        float pixelsPerUnit = rectSize.x > 0 ? q.size.x / rectSize.x : frame.pixelsPerUnit;
        q.cornerRadius = std::min(m_cornerRadius * pixelsPerUnit, 0.5f * std::min(q.size.x, q.size.y));
    }
    if (m_sprite && m_sprite->GetTexture()) {
        q.texture = m_sprite->GetTexture().get();
        q.uvMin = m_sprite->UvMin();
        q.uvMax = m_sprite->UvMax();
    }
    out.quads.push_back(q);
}

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Base<Graphic>().Field("cornerRadius", &Image::m_cornerRadius).Field("sprite", &Image::m_sprite);
}

REGISTER_TYPE(Image);
