#pragma once

#include "engine/core/Transform.h"

/// What the game driver hands down about the level in play, for the car and the scenery to read
/// instead of asking the driver: set as the driver takes a level and as an attempt starts or
/// ends, cleared when the driver goes.
struct LevelInPlay {
    static inline Ref<Transform> root;     ///< the level controller's object; null without one
    static inline bool isNight = false;    ///< the level is lit for night
    static inline bool isNoPeople = false; ///< its stages have no passengers waiting
    static inline int stageCount = 1;      ///< stages of the level; 1 without a level
    static inline bool isGameOver = false; ///< the attempt ended in a crash

    static void Clear() {
        root = nullptr;
        isNight = isNoPeople = isGameOver = false;
        stageCount = 1;
    }
};
