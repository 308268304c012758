/*
 * Drives coroutines frame by frame and reads back how far they got from the strings they push into
 * m_steps. The fixture builds one object with one Sequencer; a test starts a routine, advances the
 * clock with StepFrame or RunFor, then compares the log. StartCoroutine runs the body up to its
 * first wait before it returns, so the first entry is there without a frame. The time scale is set
 * through static calls on Time, so tests that change it put it back to 1.
 */
#include "TestSupport.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

namespace {

class Sequencer : public Component {
public:
    std::vector<std::string> m_steps;
    bool m_destroyed = false;

    // The length of m_steps tells which wait is pending: 1 during the half second, 2 for the next
    // frame, 3 during real time, 4 when finished.
    Routine Seconds() {
        m_steps.push_back("begin");
        co_await WaitForSeconds(0.5f);
        m_steps.push_back("after 0.5");
        co_await NextFrame();
        m_steps.push_back("next frame");
        co_await WaitForSecondsRealtime(0.25f);
        m_steps.push_back("after real 0.25");
    }
    Routine Child(std::string tag) {
        co_await WaitForSeconds(0.1f);
        m_steps.push_back(tag);
    }
    Routine Parent() {
        co_await Child("child 1");
        co_await Child("child 2");
        m_steps.push_back("parent done");
    }
    // Has no end of its own, so it runs until stopped; the string lives in the coroutine frame
    // across the waits.
    Routine Forever() {
        std::string local = "frame";
        for (;;) {
            m_steps.push_back(local);
            co_await NextFrame();
        }
    }
};

class Routines : public ::testing::Test {
protected:
    // Declaration order matters: each member below is initialised from the one above it.
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* obj = scene.CreateObject("o");
    Sequencer* seq = obj->AddComponent<Sequencer>();
};

} // namespace

TEST_F(Routines, EachWaitKind) {
    seq->StartCoroutine(seq->Seconds());
    EXPECT_EQ(seq->m_steps, std::vector<std::string>{"begin"}) << "runs at once up to its first wait";
    runner.RunFor(0.45f);
    EXPECT_EQ(seq->m_steps.size(), 1u);
    // Stepping until the entry appears tolerates rounding in the summed frame times; the bound of
    // 10 keeps a wait that fails to end from hanging the test.
    for (int i = 0; i < 10 && seq->m_steps.size() < 2; ++i)
        runner.StepFrame();
    ASSERT_EQ(seq->m_steps.size(), 2u);
    EXPECT_NEAR(Time::TimeSinceStart(), 0.5f, 1.0f / 60);
    runner.StepFrame();
    ASSERT_EQ(seq->m_steps.size(), 3u);
    EXPECT_EQ(seq->m_steps[2], "next frame");
    // Real time keeps running when the game clock is stopped.
    Time::SetTimeScale(0);
    runner.RunFor(0.3f);
    Time::SetTimeScale(1);
    ASSERT_EQ(seq->m_steps.size(), 4u);
}

TEST_F(Routines, GameTimeWaitsFollowTheTimeScale) {
    seq->StartCoroutine(seq->Seconds());
    Time::SetTimeScale(0.5f);
    runner.RunFor(0.9f); // 0.45 s of game time
    EXPECT_EQ(seq->m_steps.size(), 1u);
    // Adds 0.1 s of game time, 0.55 s in total, which is past the 0.5 s wait.
    runner.RunFor(0.2f);
    EXPECT_GE(seq->m_steps.size(), 2u);
    Time::SetTimeScale(1);
}

TEST_F(Routines, AwaitedRoutinesRunInTurn) {
    seq->StartCoroutine(seq->Parent());
    // The first child ends near 0.1 s and the second near 0.2 s, so 0.15 s falls between them.
    runner.RunFor(0.15f);
    EXPECT_EQ(seq->m_steps, std::vector<std::string>{"child 1"});
    runner.RunFor(0.15f);
    EXPECT_EQ(seq->m_steps, (std::vector<std::string>{"child 1", "child 2", "parent done"}));
}

TEST_F(Routines, StopOnDeactivateAndDestroy) {
    seq->StartCoroutine(seq->Forever());
    runner.StepFrame();
    size_t before = seq->m_steps.size();
    obj->SetActive(false);
    obj->SetActive(true); // a deactivated routine stays stopped
    runner.RunFor(0.1f);
    EXPECT_EQ(seq->m_steps.size(), before);

    SceneObject* other = scene.CreateObject("other");
    auto* s2 = other->AddComponent<Sequencer>();
    s2->StartCoroutine(s2->Forever());
    scene.Destroy(other);
    runner.RunFor(0.1f);
    EXPECT_EQ(scene.ObjectCount(), 1u);
}

TEST_F(Routines, StopByIdAndRefuseOnInactiveObject) {
    RoutineId id = seq->StartCoroutine(seq->Forever());
    runner.StepFrame();
    seq->StopCoroutine(id);
    size_t before = seq->m_steps.size();
    runner.RunFor(0.1f);
    EXPECT_EQ(seq->m_steps.size(), before);

    LogCapture log;
    obj->SetActive(false);
    // Id 0 means that no routine was started.
    EXPECT_EQ(seq->StartCoroutine(seq->Forever()), 0u);
    EXPECT_TRUE(log.Contains("inactive"));
}
