#include "game/GameSceneFixture.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/QuaternionRotate.h"
#include "actors/Rotate.h"
#include "car/Hero.h"
#include "engine/physics/Collider.h"
#include "game/AimBand.h"
#include "game/CarRunPrediction.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float kPressX = 270, kPressY = 480;
constexpr int kScanStep = 15;   ///< pixels between the drags looked at
constexpr int kSettle = 8;      ///< frames for the markers to close on a new drag
constexpr int kFullSettle = 20; ///< before a release: the markers stand still

std::vector<int> ShippedLevels() {
    std::vector<int> numbers;
    const auto scene =
        nlohmann::json::parse(std::ifstream(std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/scenes/game.json"));
    for (auto& o : scene["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "AssetContainer")
                for (size_t i = 0; i < c["m_levels"].size(); ++i)
                    numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
}

/// A run of neighbouring drags the band shows the same way.
struct DragRun {
    int first = 0, last = -1; ///< indices into the scan
    int Width() const { return last - first + 1; }
    int Middle() const { return (first + last) / 2; }
};

class ShippedBands : public GameScene, public testing::WithParamInterface<int> {
protected:
    static LevelController* Level() {
        Game* game = Game::Instance();
        return game ? game->m_levelController.Get() : nullptr;
    }
    /// A fresh game at `level`, continued at `stage` as after a crash, until the stage takes a
    /// press; null when it never does.
    LevelPart* ReadyAt(int level, int stage) {
        m_runner.reset();
        Input::Reset();
        Stats::Instance().level(level);
        Start();
        Frame();
        if (stage > 0) {
            Level()->m_index = stage;
            Game::Instance()->LateContinue();
        }
        for (int frame = 0; frame < 600; ++frame) {
            Frame();
            LevelController* c = Level();
            LevelPart* part = c ? c->CurrentPart() : nullptr;
            if (c && c->isReady && c->m_index == stage && part && part->m_isPartActive && part->m_hero &&
                Time::TimeSinceStart() > 0.5f)
                return part;
        }
        return nullptr;
    }
    void Pointer(PointerAction action, float x, int frames) {
        Input::FeedPointer(action, x, kPressY);
        for (int i = 0; i < frames; ++i)
            Frame();
    }
    /// Whether something a route, swing or spin moves stands in the stage.
    static bool HasMovers(const LevelPart& part) {
        const SceneObject& root = part.GetSceneObject();
        return !root.GetComponentsInChildren<MoveBetweenPoints>(true).empty() ||
               !root.GetComponentsInChildren<QuaternionRotate>(true).empty() ||
               !root.GetComponentsInChildren<Rotate>(true).empty();
    }
};

// On every shipped stage without traffic or swinging booms: the band is scanned over the drags
// a player can make; the middle of the widest run of clear drags, let go, parks (or crashes on
// traffic of a stage ahead, which the band leaves to the player), and the middle of the widest
// run of marked drags crashes.
TEST_P(ShippedBands, AClearBandParksAndAMarkedOneCrashes) {
    const int level = GetParam();
    ASSERT_NE(ReadyAt(level, 0), nullptr);
    const int stages = Level()->GetLevelParts();
    int checked = 0, marks = 0;
    for (int stage = 0; stage < stages; ++stage) {
        SCOPED_TRACE("level " + std::to_string(level) + " stage " + std::to_string(stage + 1));
        LevelPart* part = ReadyAt(level, stage);
        ASSERT_NE(part, nullptr);
        if (HasMovers(*part)) continue;
        AimBand* band = part->GetComponent<AimBand>();
        ASSERT_NE(band, nullptr);

        std::vector<int> drags;
        std::vector<bool> blocked;
        Pointer(PointerAction::Down, kPressX, 2);
        for (int drag = -270; drag <= 270; drag += kScanStep) {
            Pointer(PointerAction::Move, kPressX + static_cast<float>(drag), kSettle);
            ASSERT_TRUE(band->IsShown()) << "drag " << drag;
            drags.push_back(drag);
            blocked.push_back(band->IsBlocked());
        }
        DragRun clear, marked, run;
        for (size_t i = 0; i < blocked.size(); ++i) {
            if (i == 0 || blocked[i] != blocked[i - 1]) run = {static_cast<int>(i), static_cast<int>(i)};
            run.last = static_cast<int>(i);
            DragRun& best = blocked[i] ? marked : clear;
            if (run.Width() > best.Width()) best = run;
        }
        ASSERT_GT(clear.Width(), 0) << "no drag shows a clear band, yet every stage parks";

        auto release = [&](int drag, bool expectBlocked) {
            LevelPart* p = ReadyAt(level, stage);
            EXPECT_NE(p, nullptr);
            if (!p) return;
            AimBand* b = p->GetComponent<AimBand>();
            Pointer(PointerAction::Down, kPressX, 2);
            Pointer(PointerAction::Move, kPressX + static_cast<float>(drag), kFullSettle);
            ASSERT_TRUE(b->IsShown());
            EXPECT_EQ(b->IsBlocked(), expectBlocked) << "drag " << drag << " looks the same again";
            Pointer(PointerAction::Up, kPressX + static_cast<float>(drag), 1);
            RunFor(2.0f);
            const Hero* car = p->m_hero.Get();
            ASSERT_NE(car, nullptr);
            if (expectBlocked) {
                EXPECT_TRUE(car->m_isCrashed) << "drag " << drag << " was marked red and did not crash";
                return;
            }
            if (car->m_isCrashed) {
                const SceneObject* on = car->m_crashedOn.Get();
                const Collider* c = on ? on->GetComponent<Collider>() : nullptr;
                EXPECT_TRUE(c && CarRunPrediction::IsMoving(*c))
                    << "drag " << drag << " showed a clear band and crashed on " << (on ? on->Name() : "?");
                return;
            }
            const bool finished = Stats::Instance().level() > level;
            EXPECT_TRUE(finished || Level()->m_index > stage)
                << "drag " << drag << " neither parked nor crashed";
        };
        release(drags[static_cast<size_t>(clear.Middle())], false);
        if (marked.Width() > 0) {
            release(drags[static_cast<size_t>(marked.Middle())], true);
            ++marks;
        }
        ++checked;
    }
    // A band that never turned red would pass every stage above.
    if (checked > 0) {
        EXPECT_GT(marks, 0) << "no drag on a still stage of the level shows a crash";
    }
    RecordProperty("stages_checked", checked);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedBands, testing::ValuesIn(ShippedLevels()),
                         [](const testing::TestParamInfo<int>& param) {
                             return "Level" + std::to_string(param.param);
                         });

} // namespace
