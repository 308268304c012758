/*
 * Keeps an enabled sprite renderer in its scene's draw list, with m_renderSlot remembering its
 * place.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

void SpriteRenderer::OnEnable() {
    GetScene().System<RenderWorld>().m_sprites.Add(this, m_renderSlot);
}

void SpriteRenderer::OnDisable() {
    // FindSystem may give null, in which case there is no list to leave.
    if (auto* world = GetScene().FindSystem<RenderWorld>()) world->m_sprites.Remove(m_renderSlot);
}

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Base<Renderer>().Field("sprite", &SpriteRenderer::m_sprite).Field("color", &SpriteRenderer::m_color);
}

REGISTER_TYPE(SpriteRenderer);
