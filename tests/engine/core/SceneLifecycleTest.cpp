/*
 * Checks when component hooks run by logging them. Recorder appends its label and the hook's name
 * to g_events, and the tests step the scene by hand, then compare the log in order or count single
 * entries. The log is a global shared by the tests here, so SetUp empties it, and some tests clear
 * it again midway to look at one frame alone. Other tests follow Refs through destruction, or
 * check world placement after a change of parent.
 */
#include "TestSupport.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> g_events;

class Recorder : public Component {
public:
    // An entry that starts with this default was logged before AddRecorder set the real label.
    std::string m_label = "r";
    void Awake() override { g_events.push_back(m_label + ".Awake"); }
    void OnEnable() override { g_events.push_back(m_label + ".OnEnable"); }
    void OnDisable() override { g_events.push_back(m_label + ".OnDisable"); }
    void Start() override { g_events.push_back(m_label + ".Start"); }
    void Update() override { g_events.push_back(m_label + ".Update"); }
    void FixedUpdate() override { g_events.push_back(m_label + ".Fixed"); }
    void LateUpdate() override { g_events.push_back(m_label + ".Late"); }
    void OnDestroy() override { g_events.push_back(m_label + ".OnDestroy"); }
    void Ping() { g_events.push_back(m_label + ".Ping"); }
    static void Reflect(TypeBuilder<Recorder>& t) {
        t.Field("label", &Recorder::m_label).Method("Ping", &Recorder::Ping);
    }
};
REGISTER_TYPE(Recorder);

// On an active object Awake and OnEnable have already run as "r" when the label is assigned. Under
// an inactive parent they run later and carry the given label, which is why the "c" tests can
// count them.
Recorder* AddRecorder(SceneObject* o, const std::string& label) {
    auto* r = o->AddComponent<Recorder>();
    r->m_label = label;
    return r;
}

int Count(const std::string& e) {
    return static_cast<int>(std::count(g_events.begin(), g_events.end(), e));
}

class SceneLifecycle : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    SceneRunner runner;
    Scene& scene = runner.GetScene();
};

} // namespace

TEST_F(SceneLifecycle, FrameOrderAndStartBeforeFirstTick) {
    SceneObject* o = scene.CreateObject("o");
    // Awake and OnEnable run inside AddComponent, before the label is set.
    AddRecorder(o, "a");
    // 0.02 s is one fixed step, so exactly one Fixed entry is due in this frame.
    runner.StepFrame(0.02f);
    std::vector<std::string> expected = {"r.Awake", "r.OnEnable", "a.Start", "a.Fixed", "a.Update", "a.Late"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(SceneLifecycle, PhysicsTicksFollowTheFixedStep) {
    AddRecorder(scene.CreateObject("o"), "a");
    runner.RunFor(1.0f); // 60 frames of 1/60 s
    // One second holds 50 steps of 0.02 s, so some of the 60 frames run without a fixed tick.
    EXPECT_EQ(Count("a.Fixed"), 50);
    EXPECT_EQ(Count("a.Update"), 60);
    // A long stall is capped: no burst of steps beyond the cap.
    g_events.clear();
    // 0.3 s would call for 15 steps of 0.02 s; the app's cap decides how many run.
    runner.StepFrame(0.3f);
    EXPECT_EQ(Count("a.Fixed"), runner.GetApp().m_maxFixedSteps);
}

TEST_F(SceneLifecycle, InactiveObjectsAwakeOnFirstActivation) {
    SceneObject* parent = scene.CreateObject("parent");
    // Must come before the component is added, or its Awake would run inside AddComponent.
    parent->SetActive(false);
    SceneObject* child = scene.CreateObject("child", &parent->GetTransform());
    Recorder* r = AddRecorder(child, "c");
    runner.StepFrame();
    EXPECT_TRUE(g_events.empty()) << "no hooks or ticks under an inactive parent";
    EXPECT_FALSE(r->IsActiveAndEnabled());

    // The hooks run inside SetActive itself: the log is checked before another frame is stepped.
    parent->SetActive(true);
    ASSERT_GE(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], "c.Awake") << "creation hook runs at first activation";
    runner.StepFrame();
    EXPECT_EQ(Count("c.Start"), 1);
    EXPECT_EQ(Count("c.Update"), 1);

    // Switching off and on repeats OnDisable and OnEnable, giving two enables with the first
    // activation, while Awake and Start stay at one.
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(Count("c.OnDisable"), 1);
    EXPECT_EQ(Count("c.OnEnable"), 2);
    EXPECT_EQ(Count("c.Awake"), 1);
    EXPECT_EQ(Count("c.Start"), 1);
}

TEST_F(SceneLifecycle, DisabledComponentGetsNoTicks) {
    Recorder* r = AddRecorder(scene.CreateObject("o"), "a");
    // Awake has run by now but Start has not; it stays pending until the component is enabled
    // again.
    r->SetEnabled(false);
    runner.StepFrame();
    EXPECT_EQ(Count("a.Update"), 0);
    EXPECT_EQ(Count("a.Start"), 0);
    r->SetEnabled(true);
    runner.StepFrame();
    EXPECT_EQ(Count("a.Start"), 1);
    EXPECT_EQ(Count("a.Update"), 1);
}

TEST_F(SceneLifecycle, DestroyStopsTicksAtOnceAndRefsGoNullAtFrameEnd) {
    SceneObject* parent = scene.CreateObject("parent");
    SceneObject* child = scene.CreateObject("child", &parent->GetTransform());
    Recorder* r = AddRecorder(child, "c");
    Ref<SceneObject> parentRef(parent);
    Ref<Recorder> compRef(r);
    runner.StepFrame();
    g_events.clear();

    // Destroying the parent marks the child's component as destroyed at once, though its memory
    // and the Refs to it last until the frame ends.
    scene.Destroy(parent);
    EXPECT_TRUE(r->IsDestroyed());
    EXPECT_TRUE(compRef) << "the object stays until the end of the frame";
    runner.StepFrame();
    EXPECT_EQ(Count("c.Update"), 0);
    // Both closing hooks run once even though the component goes down through its parent.
    EXPECT_EQ(Count("c.OnDisable"), 1);
    EXPECT_EQ(Count("c.OnDestroy"), 1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(SceneLifecycle, RefsDoNotResolveToAReusedSlot) {
    SceneObject* a = scene.CreateObject("a");
    Ref<SceneObject> ref(a);
    scene.Destroy(a);
    runner.StepFrame();
    SceneObject* b = scene.CreateObject("b"); // likely reuses a's slot
    EXPECT_FALSE(ref);
    // If b took over a's slot, a Ref that compared the slot alone would now return b.
    EXPECT_NE(ref.Get(), b);
}

TEST_F(SceneLifecycle, ComponentAddedDuringTickWaitsForNextFrame) {
    class Spawner : public Component {
    public:
        void Update() override {
            // The flag limits the spawning to one object, so that the counts below describe a
            // single Recorder.
            if (!m_done) AddRecorder(GetScene().CreateObject("late"), "late");
            m_done = true;
        }
        bool m_done = false;
    };
    scene.CreateObject("s")->AddComponent<Spawner>();
    runner.StepFrame();
    EXPECT_EQ(Count("late.Update"), 0);
    EXPECT_EQ(Count("late.Late"), 1) << "started before the late ticks of the same frame";
    runner.StepFrame();
    EXPECT_EQ(Count("late.Update"), 1);
}

TEST_F(SceneLifecycle, ReparentingKeepsOrDropsWorldPlacement) {
    SceneObject* a = scene.CreateObject("a");
    a->GetTransform().SetPosition({10, 0, 0});
    a->GetTransform().SetRotation(Math::Euler(0, 90, 0));
    SceneObject* b = scene.CreateObject("b");
    b->GetTransform().SetPosition({1, 2, 3});

    // With true, the local values are worked out anew so that the world position stays at (1, 2,
    // 3).
    b->GetTransform().SetParent(&a->GetTransform(), true);
    Vec3 p = b->GetTransform().Position();
    EXPECT_NEAR(glm::distance(p, Vec3(1, 2, 3)), 0.0f, 1e-4f);

    // Detached first, so that the next SetParent starts from no parent; with false it keeps the
    // local values and lets the world placement change.
    b->GetTransform().SetParent(nullptr, true);
    b->GetTransform().SetLocalPosition({0, 0, 1});
    b->GetTransform().SetParent(&a->GetTransform(), false);
    // Local (0,0,1) under a parent yawed 90 degrees at x=10 lands at (11, 0, 0).
    EXPECT_NEAR(glm::distance(b->GetTransform().Position(), Vec3(11, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(b->GetTransform().Forward(), Vec3(1, 0, 0)), 0.0f, 1e-4f);
    EXPECT_EQ(a->GetTransform().Find("b"), &b->GetTransform());
}
