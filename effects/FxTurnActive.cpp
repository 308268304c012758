/*
 * Does nothing until its time is up, then sets the target's active state.
 */
#include "effects/FxTurnActive.h"

#include "engine/core/SceneObject.h"

FxTurnActive::FxTurnActive(bool activate, float fxTime, bool _next)
    : Effect(fxTime, _next), _activate(activate) {}

void FxTurnActive::Update() {
    if (!IsEnd()) return;
    if (SceneObject* o = GetTargetObj()) o->SetActive(_activate);
}
