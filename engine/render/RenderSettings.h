#pragma once

#include "engine/math/Color.h"

/// Lighting and fog shared by everything drawn: the ambient (sky) colour that lit shaders add to
/// the directional light, and linear distance fog. Game code sets them per level.
class RenderSettings {
public:
    static Color AmbientLight() { return s_ambientLight; }
    static void SetAmbientLight(const Color& c) { s_ambientLight = c; }
    static bool Fog() { return s_fog; }
    static void SetFog(bool on) { s_fog = on; }
    static Color FogColor() { return s_fogColor; }
    static void SetFogColor(const Color& c) { s_fogColor = c; }
    /// World units from the camera where fog begins and where it is complete.
    static float FogStartDistance() { return s_fogStart; }
    static float FogEndDistance() { return s_fogEnd; }
    static void SetFogDistances(float start, float end);
    /// Back to the start-up values (tests).
    static void Reset();

private:
    static inline Color s_ambientLight{0.45f, 0.47f, 0.52f, 1};
    static inline bool s_fog = false;
    static inline Color s_fogColor{0.5f, 0.5f, 0.5f, 1};
    static inline float s_fogStart = 30;
    static inline float s_fogEnd = 120;
};
