#pragma once

#include "effects/Effect.h"
#include "engine/math/Color.h"

#include <memory>

class Material;

/// Blends the tint colour ("_TintColor") of a material. Every renderer sharing the material shows it.
class FxMaterialTintColor : public Effect {
public:
    FxMaterialTintColor(std::shared_ptr<Material> mat, const Color& from, const Color& to, float fxTime,
                        bool _next);

    void Update() override;

private:
    Color _from;
    Color _to;
    std::shared_ptr<Material> _material;
};
