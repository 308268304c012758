#include "TestSupport.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_ticks;

/// Ticks every hook, and can run a step of the test inside one.
class Ticker : public Component {
public:
    std::string m_label;
    std::function<void()> m_duringUpdate;
    void FixedUpdate() override { g_ticks.push_back(m_label + ".Fixed"); }
    void Update() override {
        g_ticks.push_back(m_label + ".Update");
        if (auto step = std::exchange(m_duringUpdate, nullptr)) step();
    }
    void LateUpdate() override { g_ticks.push_back(m_label + ".Late"); }
};

class LateOnly : public Component {
public:
    void LateUpdate() override { g_ticks.push_back("late-only.Late"); }
};
class UpdateInBase : public Component {
public:
    void Update() override { g_ticks.push_back("base.Update"); }
};
class InheritsUpdate : public UpdateInBase {};
class PrivateUpdate : public Component {
    void Update() override { g_ticks.push_back("private.Update"); }
};

class TickLists : public ::testing::Test {
protected:
    void SetUp() override { g_ticks.clear(); }
    Ticker* Add(const std::string& label) {
        auto* t = scene.CreateObject(label)->AddComponent<Ticker>();
        t->m_label = label;
        return t;
    }
    /// Only the frame ticks, in order.
    std::vector<std::string> Updates() const {
        std::vector<std::string> out;
        for (const auto& t : g_ticks)
            if (t.ends_with(".Update")) out.push_back(t);
        return out;
    }
    SceneRunner runner;
    Scene& scene = runner.GetScene();
};

} // namespace

TEST_F(TickLists, HooksAreFoundWhereverTheTypeDefinesThem) {
    struct Case {
        const char* name;
        uint8_t hooks;
        uint8_t expected;
    };
    const Case cases[] = {
        {"no hooks", HooksOf<Component>(), 0},
        {"late only", HooksOf<LateOnly>(), kHookLateUpdate},
        {"update in a base class", HooksOf<InheritsUpdate>(), kHookUpdate},
        {"private override", HooksOf<PrivateUpdate>(), kHookUpdate},
        {"all three", HooksOf<Ticker>(), kHookAll},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hooks, c.expected) << c.name;

    SceneObject* o = scene.CreateObject("o");
    o->AddComponent<LateOnly>();
    o->AddComponent<InheritsUpdate>();
    o->AddComponent<PrivateUpdate>();
    runner.StepFrame();
    EXPECT_EQ(g_ticks, (std::vector<std::string>{"base.Update", "private.Update", "late-only.Late"}));
}

TEST_F(TickLists, ChangesDuringATickTakeEffectAtOnceOrFromTheNextPhase) {
    Ticker* a = Add("a");
    Ticker* b = Add("b");
    Ticker* c = Add("c");
    Ticker* d = Add("d");
    Ticker* e = Add("e");
    d->SetEnabled(false);
    runner.StepFrame();
    ASSERT_EQ(Updates(), (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "e.Update"}));

    // From inside a's tick: b is disabled, c's object destroyed, e's object deactivated (all stop
    // at once), and d enabled again: it ticks from the late phase on, in its place.
    a->m_duringUpdate = [&] {
        b->SetEnabled(false);
        scene.Destroy(&c->GetSceneObject());
        e->GetSceneObject().SetActive(false);
        d->SetEnabled(true);
    };
    g_ticks.clear();
    runner.StepFrame();
    std::vector<std::string> frame;
    for (const auto& t : g_ticks)
        if (!t.ends_with(".Fixed")) frame.push_back(t);
    EXPECT_EQ(frame, (std::vector<std::string>{"a.Update", "a.Late", "d.Late"}));

    // Back on: everyone ticks in the order they woke, not the order they came back.
    e->GetSceneObject().SetActive(true);
    b->SetEnabled(true);
    g_ticks.clear();
    runner.StepFrame();
    EXPECT_EQ(Updates(), (std::vector<std::string>{"a.Update", "b.Update", "d.Update", "e.Update"}));
}

TEST_F(TickLists, OffAndOnAgainInOneTickStillTicksOnceAFrame) {
    Ticker* a = Add("a");
    Ticker* b = Add("b");
    a->m_duringUpdate = [&] {
        b->SetEnabled(false);
        b->SetEnabled(true);
        b->SetEnabled(false);
        b->SetEnabled(true);
    };
    runner.StepFrame();
    runner.StepFrame();
    int bUpdates = 0;
    for (const auto& t : g_ticks)
        bUpdates += t == "b.Update";
    EXPECT_EQ(bUpdates, 1); // the second frame; the first skipped it from its disable on
    EXPECT_EQ(Updates().back(), "b.Update");

    // Destroyed the same frame it was enabled again: no tick, and nothing left behind.
    a->m_duringUpdate = [&] {
        b->SetEnabled(false);
        b->SetEnabled(true);
        scene.Destroy(b);
    };
    g_ticks.clear();
    runner.StepFrame();
    runner.StepFrame();
    EXPECT_EQ(Updates(), (std::vector<std::string>{"a.Update", "a.Update"}));
}
