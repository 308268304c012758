/*
 * Tests a burst of coins that flies from a start point to a target and reports landings to a
 * callback. The scene is loaded from JSON text and stepped at a fixed frame time, so the waits
 * below mark stages of the flight: none landed, all landed, spent coins removed. The number flying
 * is read from the children of the coins object.
 */
#include "TestSupport.h"

#include "actors/CoinsUI.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The flying-coins layer on a canvas, with the coin image the win window uses.
const char* kScene = R"({"objects": [
  {"name": "Timers", "components": [{"type": "TimerCall"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"},
      {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}],
   "children": [
    {"name": "Coins", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "CoinsUI", "m_prefabCoin": "prefabs/ui/coin_fly.json", "m_startPoint": "Canvas/Coins/Start"}],
     "children": [{"name": "Start", "components": [{"type": "RectTransform", "anchoredPosition": [0, -500]}]}]},
    {"name": "Car", "components": [{"type": "RectTransform", "anchoredPosition": [0, 200]}]}]}
]})";

class CoinBurst : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SceneLoader::LoadSceneText("coins.json", kScene, runner.GetScene(), error)) << error;
        runner.StepFrame();
        coins = runner.GetScene().FindObjectOfType<CoinsUI>();
        ASSERT_NE(coins, nullptr);
    }
    void TearDown() override { Prefab::ClearCache(); }
    size_t Flying() { return coins->GetTransform().Children().size() - 1; } // less the start point

    SceneRunner runner;
    CoinsUI* coins = nullptr;
};

// The reports add up to the count, not to the coins in the air: 9 sends 10 coins and reports 4, 4
// and 1, while 8 leaves no odd group.
TEST_F(CoinBurst, ArrivalsAreReportedInFours) {
    struct Case {
        int count;
        std::vector<int> reports;
    };
    // Each group lands when its own coin does, so the reports come in any order.
    const Case cases[] = {{1, {1}}, {9, {1, 4, 4}}, {8, {4, 4}}};
    const Vec3 car = runner.GetScene().Find("Canvas/Car")->GetTransform().Position();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<int> got;
        // `got` is captured by reference, so the frames below must bring the last report before
        // the iteration ends.
        coins->Spawn(c.count, car, [&](int n) { got.push_back(n); });
        EXPECT_EQ(Flying(), static_cast<size_t>(c.count + 1)) << "one coin more than the count flies";
        runner.RunFor(0.3f);
        EXPECT_TRUE(got.empty()) << "nothing has landed yet";
        // 1.5 s after the spawn the reports are in, and coins still there must sit at the car at
        // full scale.
        runner.RunFor(1.2f);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.reports);
        for (Transform* coin : coins->GetTransform().Children()) {
            if (coin->GetSceneObject().Name() == "Start") continue;
            EXPECT_LT(glm::distance(coin->Position(), car), 1.0f) << "every coin has reached the car";
            EXPECT_NEAR(coin->LocalScale().x, 1.0f, 1e-4f);
        }
        runner.RunFor(3.0f);
        EXPECT_EQ(Flying(), 0u) << "spent coins are cleared away";
    }
}

// The extra coin tells the two counts apart: 0 still flies 1 coin, which reports nothing, while -1
// makes none.
TEST_F(CoinBurst, NegativeCountFliesNothingAndZeroReportsNothing) {
    std::vector<int> got;
    coins->Spawn(-1, Vec3(0), [&](int n) { got.push_back(n); });
    EXPECT_EQ(Flying(), 0u);
    coins->Spawn(0, Vec3(0), [&](int n) { got.push_back(n); });
    EXPECT_EQ(Flying(), 1u);
    runner.RunFor(2.0f);
    EXPECT_TRUE(got.empty());
}

} // namespace
