#pragma once

#include "car/CarAssets.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/data/LazyPrefab.h"
#include "engine/data/Prefab.h"
#include "engine/data/PrefabLoad.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

#include <memory>
#include <vector>

/// The game scene's catalogue of templates and shared assets.
class AssetContainer : public Component, public CarAssets {
public:
    static AssetContainer* Instance() { return s_instance.Get(); }

    std::shared_ptr<const Prefab> m_hero;
    std::shared_ptr<const Prefab> m_confetti;
    std::shared_ptr<const Prefab> m_confettiLong;
    std::shared_ptr<const Prefab> m_line; ///< one preview marker; its root carries a LineHeight
    /// Level templates in play order, each read when it is first played.
    std::vector<LazyPrefab> m_levels;
    std::vector<Skin> m_skins;
    std::shared_ptr<Material> m_dayCarMat;
    std::shared_ptr<Material> m_nightCarMat;
    std::shared_ptr<const Shader> m_filledShader;
    std::shared_ptr<const Shader> m_dayShader;
    std::shared_ptr<const Shader> m_nightShader;

    int LevelCount() const { return static_cast<int>(m_levels.size()); }
    /// Template `index` (from 0), read on first use; null with a message naming the file, the
    /// JSON pointer and the fault.
    std::shared_ptr<const Prefab> GetLevel(int index, std::string& error) const;
    /// Starts reading template `index` on a worker thread, so that its load later is quick.
    void ReadLevelAhead(int index) const;
    /// Template `index` loaded a share per step (PrefabLoad); null with GetLevel's message when
    /// there is no such template.
    std::unique_ptr<PrefabLoad> LoadLevelInSteps(int index, std::string& error) const;

    const std::vector<Skin>& Skins() const override { return m_skins; }
    std::shared_ptr<Material> CarMaterial(bool night) const override {
        return night ? m_nightCarMat : m_dayCarMat;
    }
    std::shared_ptr<const Shader> CarShader(bool night) const override {
        return night ? m_nightShader : m_dayShader;
    }

    void Awake() override { s_instance = this; }
    static void Reflect(TypeBuilder<AssetContainer>& t);

private:
    const LazyPrefab* Level(int index, std::string& error) const;

    static inline Ref<AssetContainer> s_instance;
};
