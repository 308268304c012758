/*
 * Plays the real game scene through fed pointer input and simulated frames, and checks stages,
 * levels, saved progress, events, windows, sounds and adverts. GameFlow supplies the steps:
 * StartAtLevel stores a level and loads the scene, Shoot makes one press and release, and
 * ShootAndPark then moves the stopped car so that a test decides hit or miss itself. The waits
 * follow the game's own timers, counted from the release: about 1.2 s to the parking check, 1.8 s
 * to the decision and 2.8 s until the next stage can be aimed. Results are read from Stats, the
 * scene objects and the event sinks. The last test uses the UI fixture to count advert listeners
 * over scene reloads.
 */
#include "ui/UiSceneFixture.h"

#include "actors/Coin.h"
#include "actors/Target.h"
#include "car/CameraController.h"
#include "car/Hero.h"
#include "effects/EffectProc.h"
#include "engine/core/Time.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/UIProc.h"
#include "ui/Window.h"
#include "ui/WndGameOver.h"
#include "ui/WndGameWin.h"

namespace {

constexpr float kCentreX = 270, kCentreY = 480; ///< a point of the play area clear of every button

// The accessors look everything up again on each call, because a restart or a continue replaces
// the level and a kept reference would point at the old one. They need a started scene.
class GameFlow : public GameScene {
protected:
    Game& TheGame() { return *Game::Instance(); }
    LevelController& Level() { return *Game::Instance()->m_levelController; }
    LevelPart& Stage() { return *Level().CurrentPart(); }
    Hero& Car() { return *Stage().m_hero; }

    /// A finger down on the play area, dragged `dragX` pixels sideways, held, and lifted: one shot.
    void Shoot(float dragX = 0) {
        // A fed event is only handled by a following frame, so each step of the gesture is
        // followed by at least one.
        Input::FeedPointer(PointerAction::Down, kCentreX, kCentreY);
        for (int i = 0; i < 3; ++i)
            Frame();
        if (dragX != 0) {
            Input::FeedPointer(PointerAction::Move, kCentreX + dragX, kCentreY);
            for (int i = 0; i < 12; ++i) // the aim eases towards the finger
                Frame();
        }
        // Lifted where the drag ended, so the release does not shift the aim.
        Input::FeedPointer(PointerAction::Up, kCentreX + dragX, kCentreY);
        Frame();
    }
    /// Shoots the current stage and, once the car has stopped, puts it `offset` from the target.
    void ShootAndPark(const Vec3& offset = Vec3(0), float dragX = 0) {
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on, and its
        // later checks may fail as a result.
        ASSERT_TRUE(Level().isReady);
        Shoot(dragX);
        ASSERT_FALSE(Level().isReady) << "the release became a shot";
        // Long enough for the car to stop, yet short of the parking check at 1.2 s, which leaves a
        // gap in which the car can be moved.
        RunFor(1.0f);
        ASSERT_TRUE(Car().isCarStop) << "the car drove to its finish point and stopped";
        Car().proc->ClearEffects(); // else the stop slide would take the car back to its finish point
        // The offset is in world units from the target; zero parks in the centre and anything from
        // 5 up is a miss.
        Car().GetTransform().SetPosition(Stage().m_target->GetTransform().Position() + offset);
    }
    void StartAtLevel(int level) {
        // Stored before the scene loads, since the game picks its level from Stats as it starts.
        Stats::Instance().level(level);
        Start();
        RunFor(0.3f); // past the input delay
    }
    // A path that finds no object also counts as not visible, so a check for hidden passes on a
    // mistyped path too.
    bool Visible(const char* path) {
        SceneObject* o = GetScene().Find(path);
        return o && o->ActiveInHierarchy();
    }
};

TEST_F(GameFlow, FirstLaunchStartsLevelOneOnDayZeroInEverySink) {
    Start();
    Frame();
    SinkEvent main = Last("main", "LEVEL_START");
    // The same event differs by sink: main carries its values as strings, while engine and
    // reporter carry numbers, and reporter uses a lower-case name.
    EXPECT_EQ(main.params, nlohmann::json({{"level", "1"}, {"day", "0"}}));
    SinkEvent engine = Last("engine", "LEVEL_START");
    EXPECT_EQ(engine.params, nlohmann::json({{"level", 1}, {"day", 0}}));
    SinkEvent reporter = Last("reporter", "level_start");
    EXPECT_EQ(reporter.params, nlohmann::json({{"level", 1}, {"day", 0}}));
    EXPECT_EQ(Level().GetSceneObject().Name(), "Level01");
    EXPECT_TRUE(Visible("UI/MainMenu"));
    EXPECT_FALSE(Visible("UI/GameWin"));
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_FALSE(Application::MultiTouchEnabled());
}

TEST_F(GameFlow, LevelNumbersWrapOverTheTemplates) {
    Start();
    Frame();
    // n templates in the scene: after the last level the first comes again.
    const int n = static_cast<int>(AssetContainer::Instance()->m_levels.size());
    ASSERT_GE(n, 3);
    // Level numbers count from 1 and templates from 0, so the index is level - 1 wrapped into 0 to
    // n - 1, also below zero. With n = 5, level 12 gives 1, level 0 gives 4 and level -4 gives 0.
    const std::pair<int, int> cases[] = {{1, 0},         {2, 1},     {n, n - 1}, {n + 1, 0},
                                         {2 * n + 2, 1}, {0, n - 1}, {1 - n, 0}};
    for (auto [level, index] : cases) {
        SCOPED_TRACE(level);
        EXPECT_EQ(TheGame().GetLevelNum(level), index);
    }
}

// An edited save at either end of the 32-bit range plays and wins without overflowing.
TEST_F(GameFlow, StoredLevelsAtTheEndsOfTheRangeStayInRange) {
    // Both counters start at the top of the range, where a plain increment on a win would
    // overflow; they have to stay at INT32_MAX.
    Stats::Instance().globalLevel(INT32_MAX);
    StartAtLevel(INT32_MAX);
    const int count = static_cast<int>(AssetContainer::Instance()->m_levels.size());
    // The low end matters as well: INT32_MIN - 1 does not fit in 32 bits, and a plain remainder of
    // a negative number would give a negative index.
    for (int level : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) {
        int index = TheGame().GetLevelNum(level);
        EXPECT_TRUE(index >= 0 && index < count) << level << " plays template " << index;
    }
    EXPECT_TRUE(TheGame().m_levelController.Get()) << "a level is loaded";
    TheGame().onFinish();
    EXPECT_EQ(Stats::Instance().level(), INT32_MAX);
    EXPECT_EQ(Stats::Instance().globalLevel(), INT32_MAX);
    // Skipping advances the level by another path than winning, so the upper limit is checked for
    // it too.
    TheGame().onSkip();
    EXPECT_EQ(Stats::Instance().level(), INT32_MAX);
}

TEST_F(GameFlow, ParkedStagesLeadToTheFinishWithTheStoredProgress) {
    Stats::Instance().globalLevel(7);
    StartAtLevel(2);
    // Set after the start so that the 0 expected at the end can only come from the win.
    Stats::Instance().restarts(2);
    ASSERT_EQ(Level().GetLevelParts(), 3);
    EXPECT_EQ(Level().m_index, 0);

    // Barrels block the first stage's straight way, a hole the last one's.
    const float drags[] = {-40, 0, 40};
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        // A drag to one side sends the car out to the other: -40 goes right around the barrels, 40
        // goes left around the hole.
        ShootAndPark(Vec3(0), drags[stage]);
        RunFor(0.2f); // 1.2 s after the release: the parking check
        RunFor(0.6f); // 1.8 s: the stage is decided
        SinkEvent compl_ = Last("engine", "STAGE_COMPL");
        EXPECT_EQ(compl_.params,
                  nlohmann::json({{"level", 2}, {"stage", stage}, {"global", 7 + stage}, {"day", 0}}));
        // Scores count the parked stages of this level, so they run one ahead of the stage index.
        // The global number in the event still belongs to the stage just parked: 7, 8, then 9.
        EXPECT_EQ(Stats::Instance().scores(), stage + 1);
        // After the last stage comes the win window and no next stage, so the checks below do not
        // apply.
        if (stage == 2) break;
        EXPECT_EQ(Level().m_index, stage + 1);
        EXPECT_FALSE(Level().isReady) << "the next stage waits for its car";
        RunFor(1.05f); // 2.8 s: the next stage's car is placed and aiming is open
        EXPECT_TRUE(Level().isReady);
        EXPECT_TRUE(Stage().m_isPartActive);
        EXPECT_FALSE(Visible(("Game/Level02/Stage" + std::to_string(stage)).c_str()))
            << "the finished stage is hidden";
        EXPECT_NEAR(glm::distance(Car().GetTransform().Position(), Stage().m_ballPoint->Position()), 0, 1e-3f)
            << "the next car starts where the last one was sent";
        Transform& camera = GetScene().Find("Main Camera")->GetTransform();
        EXPECT_NEAR(glm::distance(camera.Position(), Stage().GetCamPosition()), 0, 1e-3f)
            << "the camera glided on";
    }

    Stats& stats = Stats::Instance();
    EXPECT_EQ(stats.level(), 3);
    // The global count grows by one for each parked stage, 7 + 3 = 10, while the level number
    // grows by one for the whole level.
    EXPECT_EQ(stats.globalLevel(), 10);
    EXPECT_EQ(stats.restarts(), 0);
    EXPECT_EQ(Last("main", "LEVEL_COMPL").params, nlohmann::json({{"level", "2"}, {"day", "0"}}));
    EXPECT_EQ(Last("reporter", "level_finish").params,
              nlohmann::json({{"level", 2}, {"result", "win"}, {"day", 0}}));
    ASSERT_TRUE(Visible("UI/GameWin"));
    auto* win = GetScene().Find("UI/GameWin")->GetComponent<WndGameWin>();
    EXPECT_EQ(win->m_txtComplete->GetText(), "LEVEL 2\nCOMPLETED!")
        << "the win window gets the level already reached and names the one completed";
    // The coins on the bent ways were driven through, and the win pays them with the level's own.
    int collected = 0;
    // The true argument includes inactive objects; without it the coins of the finished, hidden
    // stages would not be counted.
    for (Coin* coin : Level().GetSceneObject().GetComponentsInChildren<Coin>(true))
        collected += coin->m_isUsed;
    EXPECT_GT(collected, 0);
    EXPECT_EQ(win->m_totalCoins, TheGame().m_coinPerLevel + collected * TheGame().m_coinPerCollect);
    EXPECT_FALSE(Visible("UI/GameOver"));
}

TEST_F(GameFlow, ParkingCheckPlaysCarFinishAndOnTheLastStageLevelWin) {
    StartAtLevel(2);
    // Looks the sound source up by name on each call, so the same lambda can be asked before and
    // after the check.
    auto playing = [this](const char* sound) {
        return GetScene().Find(std::string("Sounds/") + sound)->GetComponent<AudioSource>()->IsPlaying();
    };
    const float drags[] = {-40, 0, 40};
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        const bool last = stage == 2;
        ShootAndPark(Vec3(0), drags[stage]);
        RunFor(0.1f); // 1.1 s after the release: not yet checked
        EXPECT_FALSE(playing("car_finish"));
        EXPECT_FALSE(playing("level_win"));
        RunFor(0.15f); // past the parking check
        // The last stage plays the win sound in place of the parking sound, so exactly one of the
        // two is heard.
        EXPECT_EQ(playing("car_finish"), !last);
        EXPECT_EQ(playing("level_win"), last);
        // Brings the time since the release to about 2.85 s, just past the 2.8 s at which the next
        // shot is accepted.
        RunFor(1.6f); // past the next stage's ready
    }
    EXPECT_TRUE(Visible("UI/GameWin"));
}

TEST_F(GameFlow, ParkingRadiusIsStrict) {
    struct Case {
        const char* name;
        float distance;
        bool parked;
    };
    // A distance has to be below 5 to park: 4.99 wins, exactly 5 loses. The offset lies along x
    // only, so it equals the distance to the target.
    const Case cases[] = {
        {"just inside", 4.99f, true}, {"on the radius", 5.0f, false}, {"on the target", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAtLevel(1);
        ShootAndPark(Vec3(c.distance, 0, 0));
        // 1.8 s after the release, when the stage is decided and either window is up.
        RunFor(0.8f);
        EXPECT_EQ(Stats::Instance().level(), c.parked ? 2 : 1);
        EXPECT_EQ(Visible("UI/GameWin"), c.parked);
        EXPECT_EQ(Visible("UI/GameOver"), !c.parked);
        // Each row needs a fresh save and scene, so the fixture is taken down and set up by hand.
        // The order leaves it set up after the last row, ready for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(GameFlow, CrashSendsItsEventsInOrderAndEndsInGameOver) {
    StartAtLevel(1);
    Shoot();
    RunFor(0.2f);
    ASSERT_TRUE(Car().m_isOnTrajectory);
    // Calls the crash directly instead of steering into an obstacle, so the test does not depend
    // on the level's layout. The car has to be on its way first, hence the assert above.
    Car().Crash(Vec3(0), "Prop");
    EXPECT_TRUE(TheGame().IsGameOver());
    EXPECT_EQ(Haptics::RecentPulses().size(), 1u) << "the crash gives one light pulse";

    auto main = Names("main");
    // Guards the end() - 2 below, which needs at least two events.
    ASSERT_GE(main.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(main.end() - 2, main.end()),
              (std::vector<std::string>{"STAGE_FAIL", "LEVEL_FAIL"}));
    SinkEvent fail = Last("engine", "STAGE_FAIL"), lose = Last("reporter", "level_finish"),
              levelFail = Last("engine", "LEVEL_FAIL");
    EXPECT_EQ(fail.params, nlohmann::json({{"level", 1}, {"stage", 0}, {"global", 1}, {"day", 0}}));
    EXPECT_EQ(lose.params, nlohmann::json({{"level", 1}, {"result", "lose"}, {"day", 0}}));
    EXPECT_EQ(levelFail.params, nlohmann::json({{"level", 1}, {"stage", 0}, {"day", 0}}));
    // The events lie in different sink files, so their order can only be compared by time. Equal
    // times are allowed because one crash sends them all.
    EXPECT_LE(fail.t, lose.t);
    EXPECT_LE(lose.t, levelFail.t);

    // Input is ignored from the crash on.
    Input::FeedPointer(PointerAction::Down, kCentreX, kCentreY);
    Frame();
    EXPECT_FALSE(TheGame().m_isPressed);
    Input::FeedPointer(PointerAction::Up, kCentreX, kCentreY);

    // The game over window opens with a delay after the crash, so it is looked for only now.
    RunFor(1.8f);
    ASSERT_TRUE(Visible("UI/GameOver"));
    EXPECT_FALSE(Visible("UI/GameOver/Continue")) << "no continue after a crash in the first stage";
    EXPECT_TRUE(Visible("UI/GameOver/Restart"));
    EXPECT_EQ(Stats::Instance().level(), 1);
    EXPECT_TRUE(GetScene().Find("Sounds/game_over")->GetComponent<AudioSource>()->IsPlaying());
    EXPECT_TRUE(GetScene().Find("Sounds/4pok")->GetComponent<AudioSource>()->IsPlaying());
}

TEST_F(GameFlow, ContinueResumesAtTheCrashedStageWithEarlierCoins) {
    StartAtLevel(2);
    Level().AddCoin();
    Level().AddCoin();
    ShootAndPark(Vec3(0), -40); // right, around the barrels
    RunFor(1.85f);              // stage 0 parked; stage 1 ready
    ASSERT_EQ(Level().m_index, 1);
    ASSERT_TRUE(Level().isReady);
    // This total is static and so outlives the reload; it is the amount the continue has to bring
    // back.
    const int earned = LevelController::m_collectedCoinsTotal; // the two above and the track's
    ASSERT_GE(earned, 2);
    Level().AddCoin(); // picked up in the stage that will crash: lost with it
    Shoot();
    RunFor(0.2f);
    Car().Crash(Vec3(0), "Building");
    RunFor(1.8f);
    ASSERT_TRUE(Visible("UI/GameOver"));
    ASSERT_TRUE(Visible("UI/GameOver/Continue")) << "a crash past the first stage offers the continue";
    // The crash stores the stages reached as the best score: stage 0 was parked, which makes 1.
    EXPECT_EQ(Stats::Instance().bestScores(), 1);

    // Kept only to be compared with the new level's address; the object behind it is gone after
    // the reload.
    LevelController* crashed = &Level();
    UIProc::Instance()->onClickContinue(); // a debug build's video pays out at once
    EXPECT_FALSE(Visible("UI/GameOver"));
    EXPECT_EQ(Last("reporter", "video_ads_watch").params,
              nlohmann::json({{"ad_type", "rewarded"}, {"placement", "continue"}, {"day", 0}}));
    // The reload needs a few frames to take effect before the new level can be inspected.
    RunFor(0.1f);
    ASSERT_NE(&Level(), crashed) << "the level was loaded again";
    EXPECT_EQ(Level().m_index, 1);
    EXPECT_FALSE(TheGame().IsGameOver());
    EXPECT_EQ(LevelController::m_collectedCoinsTotal, earned);
    EXPECT_EQ(LevelController::passengers.size(), 1u);
    EXPECT_EQ(Stats::Instance().scores(), 1);
    EXPECT_EQ(Level().GetTotalCoins(), earned + TheGame().m_coinPerLevel);
    // Resuming at stage 1 has to rebuild the state normal play would have left: stage 0 hidden,
    // stage 1 shown with its target, stage 2 shown while its target stays hidden until its turn.
    EXPECT_FALSE(Level().m_levelParts[0]->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(Level().m_levelParts[1]->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(Level().m_levelParts[1]->m_target->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(Level().m_levelParts[2]->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(Level().m_levelParts[2]->m_target->GetSceneObject().ActiveSelf());

    // The resumed stage plays on to the finish.
    ShootAndPark();
    RunFor(1.85f);             // to the next stage's ready
    ShootAndPark(Vec3(0), 40); // left, around the hole
    RunFor(0.85f);
    EXPECT_EQ(Stats::Instance().level(), 3);
    EXPECT_EQ(Stats::Instance().scores(), 3);
}

TEST_F(GameFlow, InputInTheFirstQuarterSecondIsIgnored) {
    Start();
    Frame();
    // Makes sure the press below really falls inside the delay; otherwise the test would prove
    // nothing.
    ASSERT_LT(Time::TimeSinceStart(), Game::kInputDelay);
    Input::FeedPointer(PointerAction::Down, kCentreX, kCentreY);
    Frame();
    EXPECT_FALSE(TheGame().m_isPressed);
    EXPECT_TRUE(Visible("UI/MainMenu")) << "the early press does not close the menu";
    // The finger is still down when the delay ends, but the early press is not taken up
    // afterwards, so the stage does not aim.
    RunFor(0.3f);
    EXPECT_FALSE(Stage().m_isReady);
    Input::FeedPointer(PointerAction::Up, kCentreX, kCentreY); // a lone release, after the delay
    Frame();
    EXPECT_TRUE(Level().isReady) << "the lone release launched nothing";
    // The two pending calls a launched shot would have left behind: one for the level, one for the
    // car.
    EXPECT_FALSE(Level().IsInvoking("NextPart"));
    EXPECT_FALSE(Car().IsInvoking("StartCarMove"));
}

TEST_F(GameFlow, ReleaseWithoutAimDoesNothingAndPressClosesTheMenu) {
    StartAtLevel(1);
    // False stands for a release. With no press before it there is no aim, so no shot starts and
    // no parking check is scheduled.
    TheGame().onClick(false);
    EXPECT_TRUE(Level().isReady);
    EXPECT_FALSE(Level().IsInvoking("CheckTarget"));

    Input::FeedPointer(PointerAction::Down, kCentreX, kCentreY);
    Frame();
    Frame();
    EXPECT_TRUE(TheGame().m_isPressed);
    EXPECT_FALSE(Visible("UI/MainMenu"));
    EXPECT_TRUE(Stage().m_isReady) << "the stage aims while the finger is down";
    EXPECT_TRUE(Car().m_isReady);
}

TEST_F(GameFlow, MissWithoutCrashEndsInGameOverAndRefusesFurtherShots) {
    StartAtLevel(1);
    // 8 units lie well outside the radius of 5, so the stage is lost without any collision.
    ShootAndPark(Vec3(8, 0, 0));
    RunFor(0.8f);
    EXPECT_TRUE(Visible("UI/GameOver"));
    EXPECT_FALSE(TheGame().IsGameOver()) << "a miss is no crash";
    // Last returns an event with an empty name when the sink holds none of that kind.
    EXPECT_EQ(Last("engine", "STAGE_FAIL").event, "") << "a miss sends no crash events";
    EXPECT_FALSE(Level().isReady);
    // Calls the handler directly, so the refusal is tested in the game itself, even with the game
    // over window open.
    TheGame().onClick(false);
    EXPECT_FALSE(Level().IsInvoking("NextPart"));
}

TEST_F(GameFlow, RestartCountsOnlyFromTheRestartButtonAndSkipResetsIt) {
    StartAtLevel(2);
    // The flag tells whether the restart counts: with false the level starts again and the counter
    // stays at 0, while the button raises it on each click.
    TheGame().Restart(false);
    EXPECT_EQ(Stats::Instance().restarts(), 0);
    UIProc::Instance()->onClickRestart();
    UIProc::Instance()->onClickRestart();
    EXPECT_EQ(Stats::Instance().restarts(), 2);
    EXPECT_EQ(Last("engine", "LEVEL_START").params, nlohmann::json({{"level", 2}, {"day", 0}}));

    Stats::Instance().globalLevel(5);
    TheGame().onSkip();
    // The skip event still names the level being left, 2; the stored number moves on to 3 and the
    // start event carries that.
    EXPECT_EQ(Last("engine", "LEVEL_SKIP").params, nlohmann::json({{"level", 2}, {"stage", 0}, {"day", 0}}));
    EXPECT_EQ(Stats::Instance().level(), 3);
    EXPECT_EQ(Stats::Instance().globalLevel(), 8) << "grows by the skipped level's three stages";
    EXPECT_EQ(Stats::Instance().restarts(), 0);
    EXPECT_EQ(Last("engine", "LEVEL_START").params, nlohmann::json({{"level", 3}, {"day", 0}}));
}

TEST_F(GameFlow, CompletedFactorTruncatesThePercentage) {
    StartAtLevel(2);
    const std::pair<int, int> cases[] = {{0, 0}, {1, 33}, {2, 66}};
    for (auto [index, percent] : cases) {
        // Only the index is set, no stage is played. Level 2 has three stages, so index 1 gives
        // 100 / 3 = 33.3, cut to 33, and index 2 gives 66.6, cut to 66 and not rounded to 67.
        Level().m_index = index;
        EXPECT_EQ(TheGame().GetCompletedFactor(), percent) << index;
    }
}

TEST_F(GameFlow, AdvertsMuteSoundAndHapticsThenRestoreTheStoredSettings) {
    StartAtLevel(1);
    Stats::Instance().muteSFX(false);
    // The two settings differ on purpose: after the advert sound has to come back while haptics
    // stay off, which a blanket unmute would get wrong.
    Stats::Instance().muteVibro(true);
    Ads::Notify(Ads::_AdShown, true);
    EXPECT_TRUE(SoundsMan::IsMuted());
    EXPECT_FALSE(Haptics::IsEnabled());
    EXPECT_NE(UIProc::Instance()->m_txtDebug->GetText().find("AD SHOWN: True\n"), std::string::npos);
    Ads::Notify(Ads::_AdHidden, true);
    EXPECT_FALSE(SoundsMan::IsMuted()) << "follows the stored setting";
    EXPECT_FALSE(Haptics::IsEnabled()) << "follows the stored setting, not the state before the advert";
    EXPECT_NE(UIProc::Instance()->m_txtDebug->GetText().find("AD HIDDEN: True\n"), std::string::npos);
}

/// Occurrences of `line` in the debug console.
int DebugLines(const std::string& line) {
    const std::string& text = UIProc::Instance()->m_txtDebug->GetText();
    int n = 0;
    // Counts matches that do not overlap by moving on by the length of the text found. That text
    // must not be empty, or the search would stay in one place forever.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++n;
    return n;
}

using GameReload = UiScene;

// Reloaded scenes (wiping the save, the reload binding) and the level buttons leave exactly one
// driver listening to adverts, and the next advert mutes and unmutes the game once.
TEST_F(GameReload, AdvertListenersStayOnePerDriverOverReloads) {
    AdNetworkSettings s;
    s.initDelay = 0.3;
    s.loadLatency = 0.2;
    // With every request filled and no timeouts an advert is sure to load, and the 0.3 s start
    // plus 0.2 s load fit into the first second of play.
    s.fillRate = 1;
    s.timeoutRate = 0;
    s.bannerRefresh = 0;
    AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(s));
    Start();
    RunFor(1.0f);
    // The counts after the first load are the measure for every reload: a driver that stayed
    // subscribed would raise them.
    const size_t shown = Ads::_AdShown.Count(), hidden = Ads::_AdHidden.Count();
    const size_t bannerLoaded = AdNetwork::Current().Events().OnBannerAdLoadedEvent.Count();
    ASSERT_EQ(shown, 1u);
    ASSERT_EQ(hidden, 1u);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Tap("UI/DevMenu/Open");
        Tap("UI/DevMenu/Panel/NextLevel");
        UIProc::Instance()->onClickRestart();
        Tap("UI/DevMenu/Panel/ClearSave");
        RunFor(0.3f);
        // The console text is built up anew with the scene, so a single first-launch line shows
        // that the wipe took effect and the scene was not merely continued.
        EXPECT_EQ(DebugLines("FIRST launch: True"), 1) << "the scene was built again";
        UIProc::Instance()->RestartLevel();
        RunFor(0.3f);
        EXPECT_EQ(Ads::_AdShown.Count(), shown);
        EXPECT_EQ(Ads::_AdHidden.Count(), hidden);
        EXPECT_EQ(AdNetwork::Current().Events().OnBannerAdLoadedEvent.Count(), bannerLoaded);
    }

    // The save was wiped in the rounds above, so the setting that the end of the advert restores
    // is stored again here.
    Stats::Instance().muteSFX(false);
    // The cast is valid because this test installed the simulated network itself.
    auto& net = static_cast<SimulatedAdNetwork&>(AdNetwork::Current());
    ASSERT_TRUE(Ads::ShowInterstitial());
    Frame();
    ASSERT_TRUE(net.IsFullscreenAdOpen());
    // Each listening driver writes its own line, so a second one left over from a reload would
    // make this 2.
    EXPECT_EQ(DebugLines("AD SHOWN: False\n"), 1);
    EXPECT_TRUE(SoundsMan::IsMuted());
    // Plays on until the advert closes by itself, with a limit of 30 simulated seconds so that one
    // that never closes fails the checks below instead of hanging the run.
    for (float t = 0; t < 30 && net.IsFullscreenAdOpen(); t += App::kHeadlessFrameTime)
        Frame();
    Frame();
    EXPECT_EQ(DebugLines("AD HIDDEN: False\n"), 1);
    EXPECT_FALSE(SoundsMan::IsMuted());
}

} // namespace
