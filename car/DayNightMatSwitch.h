#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

#include <memory>

/// Gives an object its day or night look once, when it first starts, from the current level's
/// night flag.
class DayNightMatSwitch : public Component {
public:
    Ref<Renderer> m_renderer;
    bool m_useLocalMat = false;
    std::shared_ptr<Material> m_dayMat;
    std::shared_ptr<Material> m_nightMat;
    bool m_useCarMat = false;
    bool m_useDayNightShader = false;
    Color m_dayShaderColor = Color::White();
    Color m_nightShaderColor = Color::White();

    void Start() override;
    /// Applies the look for the given time of day.
    void Apply(bool isNight);
    static void Reflect(TypeBuilder<DayNightMatSwitch>& t);
};
