/*
 * Serves the scene's asset catalogue, and registers a provider at static initialisation through
 * which CarAssets reaches it. The provider asks for Instance() on each call, so it yields the
 * component that awoke last. Level lookups share one check that reports a bad index or an empty
 * entry.
 */
#include "game/AssetContainer.h"

REGISTER_TYPE(AssetContainer);

// The car's components find their assets through CarAssets, which asks the catalogue in play.
[[maybe_unused]] static const bool kProvidesCarAssets =
    (CarAssets::SetProvider([]() -> CarAssets* { return AssetContainer::Instance(); }), true);

void AssetContainer::Reflect(TypeBuilder<AssetContainer>& t) {
    // The old type and field spellings are declared beside the current ones, so renaming a member
    // means keeping both strings in step with the data.
    t.OldName("AssetCointainer");
    t.Field("m_hero", &AssetContainer::m_hero)
        .Field("m_confetti", &AssetContainer::m_confetti)
        .Field("m_confettiLong", &AssetContainer::m_confettiLong)
        .Field("m_line", &AssetContainer::m_line)
        .Field("m_levels", &AssetContainer::m_levels)
        .Field("m_skins", &AssetContainer::m_skins)
        .Field("m_dayCarMat", &AssetContainer::m_dayCarMat)
        .Field("m_nightCarMat", &AssetContainer::m_nightCarMat)
        .OldField("m_nigthCarMat", "m_nightCarMat")
        .Field("m_filledShader", &AssetContainer::m_filledShader)
        .Field("m_dayShader", &AssetContainer::m_dayShader)
        .Field("m_nightShader", &AssetContainer::m_nightShader);
}

// Callers get a pointer into m_levels, valid only while that list is unchanged. Index -1 of 5
// levels is reported as "0 of 5", since the message counts from one.
const LazyPrefab* AssetContainer::Level(int index, std::string& error) const {
    if (index < 0 || index >= LevelCount()) {
        error = "AssetContainer: no level template " + std::to_string(index + 1) + " of " +
                std::to_string(LevelCount());
        return nullptr;
    }
    const LazyPrefab& level = m_levels[static_cast<size_t>(index)];
    if (!level) {
        error = "AssetContainer: m_levels/" + std::to_string(index) + ": no template";
        return nullptr;
    }
    return &level;
}

// The error may come from the lookup or from the read itself.
std::shared_ptr<const Prefab> AssetContainer::GetLevel(int index, std::string& error) const {
    const LazyPrefab* level = Level(index, error);
    return level ? level->Get(error) : nullptr;
}

std::unique_ptr<PrefabLoad> AssetContainer::LoadLevelInSteps(int index, std::string& error) const {
    const LazyPrefab* level = Level(index, error);
    return level ? level->LoadInSteps() : nullptr;
}

// Out of range is silently skipped, which lets a caller ask past the last level.
void AssetContainer::ReadLevelAhead(int index) const {
    if (index >= 0 && index < LevelCount()) m_levels[static_cast<size_t>(index)].ReadAhead();
}
