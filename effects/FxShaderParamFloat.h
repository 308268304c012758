/*
 * Declares an effect that drives one material float between two values.
 */
#pragma once

#include "effects/Effect.h"

#include <memory>
#include <string>

class Material;

/// Blends a named float property of a material.
class FxShaderParamFloat : public Effect {
public:
    FxShaderParamFloat(std::shared_ptr<Material> mat, std::string param, float from, float to, float fxTime,
                       bool _next);

    void Update() override;

private:
    float _from;
    float _to;
    std::string _param;
    // Shared, so the material stays alive for as long as the effect does.
    std::shared_ptr<Material> _material;
};
