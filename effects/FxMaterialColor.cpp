/*
 * Writes a blend of two colours into a shared material on each update, and does nothing without a
 * material.
 */
#include "effects/FxMaterialColor.h"

#include "engine/render/Material.h"

FxMaterialColor::FxMaterialColor(std::shared_ptr<Material> mat, const Color& from, const Color& to,
                                 float fxTime, bool _next)
    : Effect(fxTime, _next), _from(from), _to(to), _material(std::move(mat)) {}

void FxMaterialColor::Update() {
    if (_material) _material->SetMainColor(Blend(_from, _to, GetCoeff()));
}
