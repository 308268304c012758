#pragma once

#include "engine/core/Reflection.h"
#include "engine/data/Prefab.h"

#include <memory>

/// One car skin: the model put on the player's car and the model shown in the shop.
struct Skin {
    std::shared_ptr<const Prefab> skinPrefab;
    std::shared_ptr<const Prefab> skinForStore;

    static void Reflect(TypeBuilder<Skin>& t);
};
