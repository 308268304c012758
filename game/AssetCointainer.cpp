/*
 * Looks up level templates by index and hands them out whole, in steps or read ahead. The two
 * loading calls go through Level, which turns a bad index or an empty entry into an error text and
 * null.
 */
#include "game/AssetCointainer.h"

REGISTER_TYPE(AssetCointainer);

void AssetCointainer::Reflect(TypeBuilder<AssetCointainer>& t) {
    t.Field("m_hero", &AssetCointainer::m_hero)
        .Field("m_confetti", &AssetCointainer::m_confetti)
        .Field("m_confettiLong", &AssetCointainer::m_confettiLong)
        .Field("m_line", &AssetCointainer::m_line)
        .Field("m_levels", &AssetCointainer::m_levels)
        .Field("m_skins", &AssetCointainer::m_skins)
        .Field("m_dayCarMat", &AssetCointainer::m_dayCarMat)
        .Field("m_nigthCarMat", &AssetCointainer::m_nigthCarMat)
        .Field("m_filledShader", &AssetCointainer::m_filledShader)
        .Field("m_dayShader", &AssetCointainer::m_dayShader)
        .Field("m_nightShader", &AssetCointainer::m_nightShader);
}

// The first message counts from one, so index 5 of 5 levels reads "6 of 5", while the second gives
// the index from zero. The returned pointer refers into m_levels and must not outlive a change to
// that list.
const LazyPrefab* AssetCointainer::Level(int index, std::string& error) const {
    if (index < 0 || index >= LevelCount()) {
        error = "AssetCointainer: no level template " + std::to_string(index + 1) + " of " +
                std::to_string(LevelCount());
        return nullptr;
    }
    const LazyPrefab& level = m_levels[static_cast<size_t>(index)];
    if (!level) {
        error = "AssetCointainer: m_levels/" + std::to_string(index) + ": no template";
        return nullptr;
    }
    return &level;
}

std::shared_ptr<const Prefab> AssetCointainer::GetLevel(int index, std::string& error) const {
    const LazyPrefab* level = Level(index, error);
    return level ? level->Get(error) : nullptr;
}

// Only the lookup can fill the error here.
std::unique_ptr<PrefabLoad> AssetCointainer::LoadLevelInSteps(int index, std::string& error) const {
    const LazyPrefab* level = Level(index, error);
    return level ? level->LoadInSteps() : nullptr;
}

// A bad index is ignored without a message, so callers may ask for the level after the last.
void AssetCointainer::ReadLevelAhead(int index) const {
    if (index >= 0 && index < LevelCount()) m_levels[static_cast<size_t>(index)].ReadAhead();
}
