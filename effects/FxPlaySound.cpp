/*
 * Waits out its time, then asks SoundsMan to play the named sound.
 */
#include "effects/FxPlaySound.h"

#include "services/SoundsMan.h"

FxPlaySound::FxPlaySound(std::string nameSound, float fxTime, bool _next)
    : Effect(fxTime, _next), _nameSound(std::move(nameSound)) {}

void FxPlaySound::Update() {
    if (IsEnd()) SoundsMan::Play(_nameSound, 0);
}
