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
