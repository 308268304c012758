/*
 * Drives one alpha value into whichever of Graphic, CanvasGroup and SpriteRenderer the target has,
 * over the time of the effect.
 */
#include "effects/FxOpacity.h"

#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

FxOpacity::FxOpacity(float a, float b, float fxTime, bool _next)
    : Effect(fxTime, _next), alphaFrom(a), alphaTo(b) {}

void FxOpacity::onStart() {
    SetOpacity(alphaFrom);
}

void FxOpacity::Update() {
    SetOpacity(Blend(alphaFrom, alphaTo, GetCoeff()));
}

void FxOpacity::SetOpacity(float f) {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    if (auto* graphic = o->GetComponent<Graphic>()) {
        // The colour is read back each time and only alpha replaced, so a change of red, green or
        // blue made elsewhere during the fade survives.
        Color c = graphic->GetColor();
        c.a = f;
        graphic->SetColor(c);
    }
    if (auto* group = o->GetComponent<CanvasGroup>()) group->SetAlpha(f);
    if (auto* sprite = o->GetComponent<SpriteRenderer>()) {
        Color c = sprite->GetColor();
        c.a = f;
        sprite->SetColor(c);
    }
}
