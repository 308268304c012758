#pragma once

#include "effects/Effect.h"
#include "engine/math/Color.h"

#include <memory>

class Material;

/// Blends the main colour ("_Color") of a material. Every renderer sharing the material shows it.
class FxMaterialColor : public Effect {
public:
    FxMaterialColor(std::shared_ptr<Material> mat, const Color& from, const Color& to, float fxTime,
                    bool _next);

    void Update() override;

private:
    Color _from;
    Color _to;
    std::shared_ptr<Material> _material;
};
