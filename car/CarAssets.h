#pragma once

#include "car/Skin.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

#include <memory>
#include <vector>

/// The assets the car's looks are made of: its skins and its day and night materials and shaders.
/// The game scene's catalogue provides them; the car's components ask here rather than reaching
/// up into the game folder for it.
class CarAssets {
public:
    virtual ~CarAssets() = default;
    virtual const std::vector<Skin>& Skins() const = 0;
    virtual std::shared_ptr<Material> CarMaterial(bool night) const = 0;
    virtual std::shared_ptr<const Shader> CarShader(bool night) const = 0;

    /// The provider in play, or null when no scene has one.
    static CarAssets* Current() { return s_provider ? s_provider() : nullptr; }
    static void SetProvider(CarAssets* (*provider)()) { s_provider = provider; }

private:
    static inline CarAssets* (*s_provider)() = nullptr;
};
