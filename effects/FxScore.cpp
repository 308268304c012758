/*
 * Turns elapsed time into a whole number between two ends and rewrites the target's Text only when
 * that number changes.
 */
#include "effects/FxScore.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <climits>
#include <cmath>

FxScore::FxScore(int from, int to, std::string mask, float fxTime)
    : Effect(fxTime, true), _from(from), _to(to), _mask(std::move(mask)), m_shown(from) {}

void FxScore::Update() {
    SceneObject* o = GetTargetObj();
    Text* text = o ? o->GetComponent<Text>() : nullptr;
    if (!text) return;
    // The span in 64 bits: from and to may lie at opposite ends of the int range.
    long long span = static_cast<long long>(_to) - _from;
    // Cut towards _from: at 0.55, 0 to 10 gives 5, and 10 to 0 gives 10 - 5 = 5.
    long long value = _from + static_cast<long long>(std::trunc(GetCoeff() * static_cast<float>(span)));
    // A float cannot hold every large span exactly, so the sum may pass an end.
    value = std::clamp(value, std::min<long long>(_from, _to), std::max<long long>(_from, _to));
    // m_shown starts equal to _from, so the flag is what lets the first number be written.
    if (m_hasShown && value == m_shown) return;
    m_shown = value;
    m_hasShown = true;
    const std::string number = std::to_string(value);
    std::string out;
    out.reserve(_mask.size() + number.size());
    for (size_t i = 0; i < _mask.size();) {
        if (_mask.compare(i, 3, "{0}") == 0) {
            out += number;
            i += 3;
        } else {
            out += _mask[i++];
        }
    }
    text->SetText(std::move(out));
}
