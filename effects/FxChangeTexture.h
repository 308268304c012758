#pragma once

#include "effects/Effect.h"

#include <memory>

class SpriteRenderer;
class Texture;

/// Swaps the picture of a sprite renderer when its time is up: a new sprite of the texture over
/// the rectangle of the current one, pivot in the middle.
class FxChangeTexture : public Effect {
public:
    FxChangeTexture(SpriteRenderer* renderer, std::shared_ptr<const Texture> texture, float fxTime,
                    bool _next);

    void Update() override;

private:
    std::shared_ptr<const Texture> _texture;
    Ref<SpriteRenderer> _renderer;
};
