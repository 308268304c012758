/*
 * Steps small scenes frame by frame and checks how an object's effect queue orders, times, ends
 * and drops its effects. Add puts a Probe into the queue; as the runner steps, the queue calls the
 * probe's hooks, and each appends an Event with frame number and progress to the fixture's log.
 * The tests read that shared log back through Find and Count, so most timing is compared in whole
 * frames. Where catalogue effects are used, the object's transform or active state is checked
 * instead. Start and update events exist only after the runner has stepped.
 */
#include "effects/EffectProc.h"
#include "TestSupport.h"
#include "effects/FxMoveTo.h"
#include "effects/FxScaleLoop.h"
#include "effects/FxTurnActive.h"
#include "engine/core/Scene.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Event {
    std::string name;
    std::string what; ///< "start", "update" or "gone"
    uint64_t frame;
    float coeff;
};

/// Records what the queue does with it.
class Probe : public Effect {
public:
    Probe(std::string name, float fxTime, bool _next, std::vector<Event>& log)
        : Effect(fxTime, _next), m_name(std::move(name)), m_log(log) {}
    // Destruction marks the moment the queue lets go of the probe it owns, so the log must still
    // be alive whenever an effect is dropped. The 0 is a filler, as progress is not read here.
    ~Probe() override { m_log.push_back({m_name, "gone", Time::FrameCount(), 0}); }
    void Update() override {
        if (m_action) m_action(); // may run other components' hooks before the probe records
        m_log.push_back({m_name, "update", Time::FrameCount(), GetCoeff()});
    }
    std::function<void()> m_action;

protected:
    void onStart() override { m_log.push_back({m_name, "start", Time::FrameCount(), GetCoeff()}); }

private:
    std::string m_name;
    std::vector<Event>& m_log;
};

/// Clears another object's queue when switched off, as a window hook might.
class ClearQueueOnDisable : public Component {
public:
    Ref<SceneObject> m_queueOwner;
    void OnDisable() override { EffectProc::GetProc(m_queueOwner)->ClearEffects(); }
};

class EffectQueue : public ::testing::Test {
protected:
    // Gives the first match, or the latest one with `last`, and null when nothing matched, which
    // tests use to show that an event did not happen. The pointer goes into the vector, so it is
    // good only until the next event is logged: look it up again after stepping the runner.
    const Event* Find(const std::string& name, const std::string& what, bool last = false) const {
        const Event* found = nullptr;
        for (const Event& e : log) {
            if (e.name == name && e.what == what) {
                found = &e;
                if (!last) break;
            }
        }
        return found;
    }
    int Count(const std::string& name, const std::string& what) const {
        int n = 0;
        for (const Event& e : log)
            n += e.name == name && e.what == what;
        return n;
    }
    // The queue owns the probe, so the returned pointer dangles once the effect has ended or been
    // cleared.
    Probe* Add(const std::string& name, float fxTime, bool next) {
        return proc->AddEffect(std::make_unique<Probe>(name, fxTime, next, log));
    }

    std::vector<Event> log; // outlives the scene that owns the probes
    // Members are built in this order and destroyed in reverse. The runner must exist before the
    // scene, object and queue are taken from it, and probes still queued when it goes down write
    // their last event into the log declared above it.
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* obj = scene.CreateObject("obj");
    EffectProc* proc = EffectProc::GetProc(obj);
};

} // namespace

TEST_F(EffectQueue, SequenceStartsEachEffectInTheTickThePreviousEnds) {
    EXPECT_EQ(EffectProc::GetProc(obj), proc) << "one queue per object";
    Add("a", 0.2f, false);
    Add("b", 0.2f, false);
    Probe* c = Add("c", 0.2f, false);
    EXPECT_EQ(proc->BackEffect(), c);
    EXPECT_EQ(c->GetTargetObj(), obj);

    // Three effects of 0.2 s make 0.6 s: at 0.58 s the last one still runs, at 0.68 s the queue
    // has emptied itself.
    runner.RunFor(0.58f);
    EXPECT_TRUE(proc->HasEffects());
    runner.RunFor(0.1f);
    EXPECT_FALSE(proc->HasEffects());

    EXPECT_EQ(Find("a", "start")->frame, 0u);
    for (auto [before, after] : {std::pair{"a", "b"}, std::pair{"b", "c"}}) {
        SCOPED_TRACE(after);
        const Event* lastBefore = Find(before, "update", true);
        EXPECT_EQ(lastBefore->coeff, 1.0f) << "the last update shows the end state";
        EXPECT_EQ(Find(before, "gone")->frame, lastBefore->frame);
        EXPECT_EQ(Find(after, "start")->frame, lastBefore->frame) << "no gap frame";
        // The follower begins at exactly 0, so time its predecessor ran over is not carried into
        // it.
        EXPECT_EQ(Find(after, "update")->coeff, 0.0f);
        // 0.2 s takes 12 or 13 frames, so this bound allows for rounding and still catches a late
        // finish.
        EXPECT_LT(Find(after, "update", true)->frame, lastBefore->frame + 14);
    }
}

TEST_F(EffectQueue, GroupRunsTogetherAndAPauseWaitsForItsCloser) {
    // An effect with `next` lets the following one start beside it. "scale" has none and closes
    // the group: what follows waits for its end at 0.4 s, not for the 3 s rotation.
    Add("rotate", 3, true);
    Add("move", 0.4f, true);
    Add("scale", 0.4f, false);
    proc->AddEffect(std::make_unique<Effect>(0.1f));
    Add("scale2", 0.1f, false);
    // The estimate equals the longest of the group plus the two effects behind it, 3 + 0.1 + 0.1.
    // It does not allow for overlap: the queue really empties when the rotation ends, at about 3
    // s.
    EXPECT_NEAR(proc->TotalTimeToEnd(), 3.2f, 1e-5f);

    runner.RunFor(3.2f);
    for (const char* name : {"rotate", "move", "scale"})
        EXPECT_EQ(Find(name, "start")->frame, 0u) << name;
    uint64_t scaleEnd = Find("scale", "gone")->frame;
    uint64_t scale2Start = Find("scale2", "start")->frame;
    // The pause takes 0.1 s (6 or 7 frames) after the group's closer ends.
    EXPECT_GE(scale2Start, scaleEnd + 6);
    EXPECT_LE(scale2Start, scaleEnd + 7);
    // The rotation neither waits nor holds anything back: updated every tick until it ends.
    uint64_t rotateEnd = Find("rotate", "gone")->frame;
    EXPECT_GT(rotateEnd, Find("scale2", "gone")->frame);
    // Frames count from 0, so a last update in frame n means n + 1 updates.
    EXPECT_EQ(Count("rotate", "update"), static_cast<int>(rotateEnd + 1));
    EXPECT_FALSE(proc->HasEffects());
}

TEST_F(EffectQueue, EndlessEffectsStayAndBlockOnlyWithoutNext) {
    // Only effects with next: all run at once and the estimate is 0.
    proc->AddEffect(std::make_unique<FxScaleLoop>(1, 2, 3));
    Add("short", 0.2f, true);
    Add("long", 0.5f, true);
    // Nothing here closes a group, so nothing adds to the estimate although "long" lasts 0.5 s.
    EXPECT_EQ(proc->TotalTimeToEnd(), 0.0f);
    runner.RunFor(1);
    EXPECT_EQ(Find("short", "start")->frame, 0u);
    EXPECT_EQ(Find("long", "start")->frame, 0u);
    EXPECT_TRUE(Find("long", "gone"));
    EXPECT_TRUE(proc->HasEffects()) << "the loop never ends";
    EXPECT_NE(obj->GetTransform().LocalScale(), Vec3(1)) << "and keeps pulsing";

    // An endless effect without next holds back everything behind it for good.
    proc->ClearEffects();
    // A negative time makes the effect endless.
    Probe* forever = Add("forever", -1, false);
    Add("behind", 0.1f, false);
    runner.RunFor(2);
    EXPECT_FALSE(Find("behind", "start"));
    EXPECT_FALSE(forever->IsEnd());
    // Progress and time left both stay at 0 for an endless effect, so a time left of 0 does not
    // mean it has ended. Its life time still grows.
    EXPECT_EQ(forever->GetCoeff(), 0.0f);
    EXPECT_EQ(forever->TimeLeft(), 0.0f);
    EXPECT_GT(forever->GetLifeTime(), 1.9f);
}

TEST_F(EffectQueue, ProgressBeforeTheStartAndEasedAfter) {
    Effect pause(1.0f);
    EXPECT_FALSE(pause.isStarted());
    EXPECT_EQ(pause.GetCoeff(), 0.0f);
    EXPECT_EQ(pause.GetLifeTime(), 0.0f);
    EXPECT_EQ(pause.TimeLeft(), 1.0f);
    EXPECT_FALSE(pause.IsEnd());
    EXPECT_FALSE(pause.IsNext());

    Add("eased", 1, false);
    Add("instant", 0, false);
    for (int i = 0; i < 5; ++i)
        runner.StepFrame(0.125f); // exact steps: life 0.5 s in the fifth tick
    const Event* half = Find("eased", "update", true);
    // Progress follows sin(life / time * pi / 2). At 0.5 s of 1 s that is sin(pi / 4), about 0.707
    // instead of 0.5.
    EXPECT_NEAR(half->coeff, std::sin(0.25f * 3.14159265f), 1e-5f) << "past the middle at half time";
    // "eased" reaches 1 s in the ninth tick (8 * 0.125), and "instant" runs in that same tick. The
    // tenth would expose a second update.
    for (int i = 0; i < 5; ++i)
        runner.StepFrame(0.125f);
    // A zero-length effect shows its end state in its one tick and leaves in it.
    const Event* instant = Find("instant", "update");
    ASSERT_TRUE(instant);
    EXPECT_EQ(instant->coeff, 1.0f);
    EXPECT_EQ(Find("instant", "gone")->frame, instant->frame);
    EXPECT_EQ(Count("instant", "update"), 1);
}

TEST_F(EffectQueue, ClearInTheMiddleOfAMoveLeavesTheObjectThere) {
    proc->AddEffect(std::make_unique<FxMoveTo>(Vec3(10, 0, 0), false, 1, false));
    runner.RunFor(0.5f);
    Vec3 there = obj->GetTransform().Position();
    EXPECT_GT(there.x, 1.0f);
    EXPECT_LT(there.x, 9.9f);
    proc->ClearEffects();
    EXPECT_FALSE(proc->HasEffects());
    EXPECT_EQ(proc->BackEffect(), nullptr);
    // Longer than the rest of the move, so the exact comparison below would notice even one more
    // step of it.
    runner.RunFor(1);
    EXPECT_EQ(obj->GetTransform().Position(), there);
}

TEST_F(EffectQueue, ActingChildByNameDirectChildrenOnly) {
    SceneObject* child = scene.CreateObject("a", &obj->GetTransform());
    scene.CreateObject("b", &child->GetTransform());
    // `next` is set so that this 1 s probe does not delay the move queued further down.
    Probe* onChild = Add("x", 1, true);
    onChild->SetTargetObjName("a");
    EXPECT_EQ(onChild->GetTargetObjName(), "a");
    EXPECT_EQ(onChild->GetTargetObj(), child);
    // A new name also discards the child found under the old one.
    onChild->SetTargetObjName("b");
    EXPECT_EQ(onChild->GetTargetObj(), nullptr) << "a grandchild is not searched";

    // A move on a name nobody carries changes nothing and still takes its time.
    auto* lost = proc->AddEffect(std::make_unique<FxMoveTo>(Vec3(5, 5, 5), false, 0.3f, false));
    lost->SetTargetObjName("b");
    Add("after", 0.1f, false);
    // The 0.3 s move is still running at 0.25 s and over at 0.35 s.
    runner.RunFor(0.25f);
    EXPECT_FALSE(Find("after", "start"));
    runner.RunFor(0.1f);
    EXPECT_TRUE(Find("after", "start"));
    EXPECT_EQ(obj->GetTransform().Position(), Vec3(0));
    EXPECT_EQ(child->GetTransform().Position(), Vec3(0));
}

TEST_F(EffectQueue, ActingChildDestroyedMidEffectLeavesTheQueueNormally) {
    SceneObject* child = scene.CreateObject("door", &obj->GetTransform());
    auto* move = proc->AddEffect(std::make_unique<FxMoveTo>(Vec3(0, 4, 0), true, 0.5f, false));
    move->SetTargetObjName("door");
    Add("after", 0.1f, false);
    runner.RunFor(0.2f);
    EXPECT_GT(child->GetTransform().LocalPosition().y, 0.0f);
    scene.Destroy(child);
    // Stops at 0.45 s, just short of the move's 0.5 s. Losing its target must not end the move
    // early.
    runner.RunFor(0.25f);
    EXPECT_FALSE(Find("after", "start"));
    runner.RunFor(0.1f);
    EXPECT_TRUE(Find("after", "start")) << "the move ended on time with nothing to move";
    // The move must not fall back to the queue's owner once the child is gone.
    EXPECT_EQ(obj->GetTransform().Position(), Vec3(0));

    // A new child of that name is found: the lookup is repeated while nothing matched.
    Probe* probe = Add("later", 1, false);
    probe->SetTargetObjName("door");
    SceneObject* replacement = scene.CreateObject("door", &obj->GetTransform());
    EXPECT_EQ(probe->GetTargetObj(), replacement);
}

TEST_F(EffectQueue, ClearFromInsideARunningEffect) {
    SceneObject* panel = scene.CreateObject("panel", &obj->GetTransform());
    panel->AddComponent<ClearQueueOnDisable>()->m_queueOwner = obj;
    // The running effect must survive its own Update even though the hook dropped it.
    Probe* switching = Add("switching", 1, false);
    // One call chain leads from the probe's Update through SetActive and OnDisable to
    // ClearEffects, so the queue is emptied while Update is still on the stack.
    switching->m_action = [panel] { panel->SetActive(false); };
    Add("behind", 0.1f, false);
    runner.StepFrame();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(proc->HasEffects());
    // This event is logged after the action returns and reads the probe's own members, so the
    // probe must not be destroyed before Update has finished.
    EXPECT_TRUE(Find("switching", "update"));
    EXPECT_TRUE(Find("behind", "gone"));
    EXPECT_FALSE(Find("behind", "start"));

    // The same through the catalogue's own switch.
    panel->SetActive(true);
    // The panel was switched on again above because the hook answers a change to inactive. This
    // time the effect itself makes that change, with no probe in between.
    proc->AddEffect(std::make_unique<FxTurnActive>(false, 0, false))->SetTargetObjName("panel");
    Add("behind2", 0.1f, false);
    runner.StepFrame();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(proc->HasEffects());
    Add("fresh", 0.1f, false);
    runner.StepFrame();
    EXPECT_TRUE(Find("fresh", "start")) << "the queue works on afterwards";
}
