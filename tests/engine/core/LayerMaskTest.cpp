#include "engine/core/LayerMask.h"

#include "engine/core/Layers.h"

#include <gtest/gtest.h>

namespace {

// A mask looked up once still follows the layers' names: renaming a layer (as a scene file does
// when it loads) changes what it selects.
TEST(LayerMask, FollowsTheLayersNames) {
    const std::string kept = Layers::LayerToName(9);
    const LayerMask ramps{"Raycast", "NoSuchLayer"};
    const LayerMask both{"Raycast", "Water"};
    EXPECT_EQ(ramps.Bits(), Layers::GetMask({"Raycast"}));
    EXPECT_EQ(both.Bits(), (1u << 8) | (1u << 4));
    Layers::SetName(9, "NoSuchLayer");
    EXPECT_EQ(ramps.Bits(), (1u << 8) | (1u << 9)) << "a layer named after the mask was made";
    Layers::SetName(8, "Ramps");
    EXPECT_EQ(ramps.Bits(), 1u << 9);
    EXPECT_EQ(both.Bits(), 1u << 4);
    Layers::SetName(8, "Raycast");
    Layers::SetName(9, kept);
    EXPECT_EQ(ramps.Bits(), 1u << 8);
}

} // namespace
