#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"

/// A directional light shining along its object's forward (+z). The scene is lit by the first
/// enabled one; without any, lit shaders show only the ambient colour.
class Light : public Component {
public:
    Color LightColor() const { return m_color; }
    void SetColor(const Color& c) { m_color = c; }
    float Intensity() const { return m_intensity; }
    void SetIntensity(float i) { m_intensity = i; }
    bool Shadows() const { return m_shadows; }
    void SetShadows(bool on) { m_shadows = on; }
    /// Unit vector the light travels along, in world space.
    Vec3 Direction() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<Light>& t);

    size_t m_renderSlot = static_cast<size_t>(-1);

private:
    Color m_color = Color::White();
    float m_intensity = 1;
    bool m_shadows = true; ///< soft shadows from this light
};
