#pragma once

#include "effects/Effect.h"

#include <string>

/// Counts a number up (or down) in the acting object's UI text: the mask with "{0}" replaced by
/// the whole number reached. Never holds back what is queued behind it.
class FxScore : public Effect {
public:
    FxScore(int from, int to, std::string mask, float fxTime);

    void Update() override;

private:
    int _from;
    int _to;
    std::string _mask;
    long long m_shown; ///< the number in the text now, so an unchanged one is not written again
    bool m_hasShown = false;
};
