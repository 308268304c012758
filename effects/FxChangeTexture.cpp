#include "effects/FxChangeTexture.h"

#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

FxChangeTexture::FxChangeTexture(SpriteRenderer* renderer, std::shared_ptr<const Texture> texture,
                                 float fxTime, bool _next)
    : Effect(fxTime, _next), _texture(std::move(texture)), _renderer(renderer) {}

void FxChangeTexture::Update() {
    if (!IsEnd() || !_texture) return;
    SpriteRenderer* renderer = _renderer.Get();
    if (!renderer) return;
    const auto& current = renderer->GetSprite();
    if (!current) {
        // Nothing to take a rectangle from: the whole texture.
        renderer->SetSprite(Sprite::Create(_texture));
        return;
    }
    // The scale of the old sprite is kept, so the picture does not change size.
    renderer->SetSprite(
        std::make_shared<Sprite>(_texture, current->Rect(), Vec2(0.5f), current->PixelsPerUnit()));
}
