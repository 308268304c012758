/*
 * Writes a blended float into a material under a property name held by the effect; without a
 * material it does nothing.
 */
#include "effects/FxShaderParamFloat.h"

#include "engine/render/Material.h"

FxShaderParamFloat::FxShaderParamFloat(std::shared_ptr<Material> mat, std::string param, float from, float to,
                                       float fxTime, bool _next)
    : Effect(fxTime, _next), _from(from), _to(to), _param(std::move(param)), _material(std::move(mat)) {}

void FxShaderParamFloat::Update() {
    if (_material) _material->SetFloat(_param, Blend(_from, _to, GetCoeff()));
}
