/*
 * Callbacks are handed to TimerCall's static RunLater and the runner steps frames to see when they
 * fire. Each callback adds its own amount to a counter, so the total tells which of them ran and
 * how often.
 */
#include "game/GameSceneFixture.h"

#include "engine/core/Time.h"
#include "services/TimerCall.h"

#include <functional>
#include <utility>

namespace {

/// Runs a piece of test code inside the next frame tick, as game code would.
class InFrame : public Component {
public:
    std::function<void()> next;
    void Update() override {
        // `next` is emptied before the call, so the code runs once and may itself set a new
        // `next`.
        if (auto f = std::exchange(next, nullptr)) f();
    }
};

class RealTimeCalls : public ::testing::Test {
protected:
    void SetUp() override { m_object = m_runner.GetScene().CreateObject("TimerCall"); }
    void Add() { m_object->AddComponent<TimerCall>(); }
    SceneRunner m_runner;
    SceneObject* m_object = nullptr;
};

TEST_F(RealTimeCalls, WaitsInRealTime) {
    Add();
    int calls = 0;
    // A negative wait must never fire and an empty callback must do no harm.
    TimerCall::RunLater([&] { ++calls; }, -0.1f);
    TimerCall::RunLater(nullptr, 0);
    auto* inFrame = m_object->AddComponent<InFrame>();
    // Asked for during the first step, this call must wait for the second.
    inFrame->next = [&] { TimerCall::RunLater([&] { calls += 10; }, 0); };
    m_runner.StepFrame();
    EXPECT_EQ(calls, 0);
    m_runner.StepFrame();
    EXPECT_EQ(calls, 10) << "a wait of 0 calls back at the next frame";

    Time::SetTimeScale(0); // game time stands still; the wait does not
    TimerCall::RunLater([&] { calls += 100; }, 0.5f);
    // 0.45 s is short of the wait of 0.5 s; the next 0.1 s passes it.
    m_runner.RunFor(0.45f);
    EXPECT_EQ(calls, 10);
    m_runner.RunFor(0.1f);
    EXPECT_EQ(calls, 110) << "called once, and the wait of -0.1 never";
    m_runner.RunFor(1.0f);
    EXPECT_EQ(calls, 110);
}

TEST_F(RealTimeCalls, PendingCallsGoWithTheComponent) {
    Add();
    bool called = false;
    TimerCall::RunLater([&] { called = true; }, 0.2f);
    // The callback holds a reference to a local, and must go with the component that would have
    // called it.
    m_runner.GetScene().Destroy(m_object);
    m_runner.RunFor(0.5f);
    EXPECT_FALSE(called);
    TimerCall::RunLater([&] { called = true; }, 0); // no component left
    m_runner.RunFor(0.1f);
    EXPECT_FALSE(called);
}

} // namespace
