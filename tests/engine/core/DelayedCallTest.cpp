/*
 * Exercises calls that a component schedules by method name, with the scene stepped by
 * SceneRunner. Caller registers its methods through reflection and records the game time of each
 * Tick, so the tests can count calls and check when they came. The later tests cover cancelling,
 * inactive and destroyed objects, and refused requests.
 */
#include "TestSupport.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

namespace {

class Caller : public Component {
public:
    std::vector<float> m_calls; ///< game time of each call
    void Tick() { m_calls.push_back(Time::TimeSinceStart()); }
    void TakesBool(bool) {}
    static void Reflect(TypeBuilder<Caller>& t) {
        t.Method("Tick", &Caller::Tick).Method("TakesBool", &Caller::TakesBool);
    }
};
REGISTER_TYPE(Caller);

// Members initialise in declaration order, and each one uses those above it: runner, scene,
// object, then component.
class DelayedCalls : public ::testing::Test {
protected:
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* obj = scene.CreateObject("o");
    Caller* caller = obj->AddComponent<Caller>();
};

} // namespace

TEST_F(DelayedCalls, RunOnceAfterTheDelayOnGameTime) {
    ASSERT_TRUE(caller->Invoke("Tick", 0.5f));
    EXPECT_TRUE(caller->IsInvoking("Tick"));
    runner.RunFor(0.49f);
    EXPECT_TRUE(caller->m_calls.empty());
    runner.RunFor(0.1f);
    ASSERT_EQ(caller->m_calls.size(), 1u);
    // The call may land up to one 1/60 s frame away from the requested time.
    EXPECT_NEAR(caller->m_calls[0], 0.5f, 1.0f / 60);
    EXPECT_FALSE(caller->IsInvoking("Tick"));
}

TEST_F(DelayedCalls, RepeatUntilCancelled) {
    ASSERT_TRUE(caller->InvokeRepeating("Tick", 0.1f, 0.25f));
    // The next call would be due at 1.1, inside the second run, so a count still at 4 shows that
    // the cancel worked.
    runner.RunFor(1.0f); // due at 0.1, 0.35, 0.6, 0.85
    EXPECT_EQ(caller->m_calls.size(), 4u);
    caller->CancelInvoke("Tick");
    EXPECT_FALSE(caller->IsInvoking());
    runner.RunFor(1.0f);
    EXPECT_EQ(caller->m_calls.size(), 4u);
}

TEST_F(DelayedCalls, KeepRunningWhileInactiveAndDieWithTheObject) {
    caller->Invoke("Tick", 0.2f);
    obj->SetActive(false);
    runner.RunFor(0.3f);
    EXPECT_EQ(caller->m_calls.size(), 1u);

    SceneObject* other = scene.CreateObject("other");
    Caller* doomed = other->AddComponent<Caller>();
    doomed->Invoke("Tick", 0.2f);
    scene.Destroy(other);
    runner.RunFor(0.5f); // would crash or record if it ran on a destroyed object
    // Only "o" from the fixture remains.
    EXPECT_EQ(scene.ObjectCount(), 1u);
}

TEST_F(DelayedCalls, UnknownOrMismatchedMethodsAreRefused) {
    LogCapture log;
    EXPECT_FALSE(caller->Invoke("Missing", 0.1f));
    EXPECT_FALSE(caller->Invoke("TakesBool", 0.1f));
    // A repeat interval of zero is refused even though the method exists and fits.
    EXPECT_FALSE(caller->InvokeRepeating("Tick", 0.1f, 0.0f));
    EXPECT_TRUE(log.Contains("Missing"));
    EXPECT_FALSE(caller->IsInvoking());
}

TEST_F(DelayedCalls, CallByNameChecksTheArgument) {
    LogCapture log;
    const TypeInfo* type = caller->Type();
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->Call(*caller, "Tick"));
    EXPECT_FALSE(type->Call(*caller, "Tick", MethodArg(true)));
    EXPECT_TRUE(type->Call(*caller, "TakesBool", MethodArg(true)));
    // Only the first call reached Tick; the one with an unwanted argument was refused before
    // running it.
    EXPECT_EQ(caller->m_calls.size(), 1u);
}
