/*
 * Writes a blended colour under the property name _TintColor on each update; no scene object is
 * involved, and a null material is skipped.
 */
#include "effects/FxMaterialTintColor.h"

#include "engine/render/Material.h"

FxMaterialTintColor::FxMaterialTintColor(std::shared_ptr<Material> mat, const Color& from, const Color& to,
                                         float fxTime, bool _next)
    : Effect(fxTime, _next), _from(from), _to(to), _material(std::move(mat)) {}

void FxMaterialTintColor::Update() {
    if (_material) _material->SetColor("_TintColor", Blend(_from, _to, GetCoeff()));
}
