/*
 * Holds the shared fog range in order and restores the start-up lighting.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>

void RenderSettings::SetFogDistances(float start, float end) {
    s_fogStart = std::max(start, 0.0f);
    // Start 50 with end 20 gives about 50.001.
    s_fogEnd = std::max(end, s_fogStart + 1e-3f);
}

void RenderSettings::Reset() {
    s_ambientLight = Color(0.45f, 0.47f, 0.52f, 1);
    s_fog = false;
    s_fogColor = Color(0.5f, 0.5f, 0.5f, 1);
    s_fogStart = 30;
    s_fogEnd = 120;
}
