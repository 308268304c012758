/*
 * Selects which kinds of advert are set going at start.
 */
#pragma once

#include "engine/core/Reflection.h"

enum class ADType { All = 0, Banner = 1, Interstitial = 2, Rewarded = 3, None = 4 };
