/*
 * Checks that a subtree handed to TreeRemoval drops out of play on construction, while its objects
 * are deleted only by later Step calls. A probe component writes its callbacks into one static
 * list, which the test clears before each phase and then compares, so both the order of calls and
 * their absence are checked. A probe outside the tree shows that the scene itself keeps running.
 */
#include "engine/data/TreeRemoval.h"

#include "TestSupport.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class RemovalProbe : public Component {
public:
    static inline std::vector<std::string> s_log;
    void Ring() { s_log.push_back("ring " + GetSceneObject().Name()); }
    void Update() override { s_log.push_back("tick " + GetSceneObject().Name()); }
    void OnDisable() override { s_log.push_back("disable " + GetSceneObject().Name()); }
    void OnDestroy() override { s_log.push_back("destroy " + GetSceneObject().Name()); }
    static void Reflect(TypeBuilder<RemovalProbe>& t) { t.Method("Ring", &RemovalProbe::Ring); }
};
REGISTER_TYPE(RemovalProbe);

// A tree out of play at once (no tick, no delayed call, its components disabled), deleted a few
// objects per step, children before their parents; what lies outside it is untouched.
TEST(TreeRemoval, LeavesPlayAtOnceAndIsDeletedAFewObjectsPerStep) {
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* root = scene.CreateObject("Root");
    SceneObject* a = scene.CreateObject("A", &root->GetTransform());
    SceneObject* b = scene.CreateObject("B", &a->GetTransform());
    scene.CreateObject("C", &root->GetTransform());
    SceneObject* outside = scene.CreateObject("Outside");
    for (SceneObject* o : {root, a, b, outside})
        o->AddComponent<RemovalProbe>();
    // Both calls fall due inside the 0.1 s run below, so a missing ring from B means it was
    // dropped, not that it was still waiting.
    b->GetComponent<RemovalProbe>()->Invoke("Ring", 0.05f);
    outside->GetComponent<RemovalProbe>()->Invoke("Ring", 0.05f);
    runner.StepFrame();
    const size_t before = scene.ObjectCount();

    RemovalProbe::s_log.clear();
    Ref<SceneObject> rootRef = root, aRef = a, bRef = b;
    TreeRemoval removal(*root);
    EXPECT_FALSE(root->ActiveInHierarchy());
    EXPECT_EQ(RemovalProbe::s_log, (std::vector<std::string>{"disable Root", "disable A", "disable B"}));
    EXPECT_EQ(removal.Root(), root);

    RemovalProbe::s_log.clear();
    runner.RunFor(0.1f);
    const auto& log = RemovalProbe::s_log;
    EXPECT_NE(std::find(log.begin(), log.end(), "ring Outside"), log.end());
    // One entry is the ring, so the other size - 1 must all be ticks of Outside; a single entry
    // from the tree would break the sum.
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick Outside"), static_cast<long>(log.size()) - 1)
        << "only the object outside ticks and rings";
    EXPECT_EQ(scene.ObjectCount(), before) << "nothing deleted before a step";

    RemovalProbe::s_log.clear();
    // Two of the tree's four objects go, the leaves B and C. C carries no probe, so its deletion
    // shows only in the count and in Find.
    EXPECT_FALSE(removal.Step(2));
    EXPECT_EQ(scene.ObjectCount(), before - 2);
    EXPECT_TRUE(rootRef && aRef);
    EXPECT_FALSE(bRef) << "the deepest go first";
    EXPECT_FALSE(scene.Find("Root/C"));
    EXPECT_TRUE(removal.Step(5));
    EXPECT_TRUE(removal.Done());
    EXPECT_FALSE(rootRef);
    EXPECT_EQ(removal.Root(), nullptr);
    EXPECT_EQ(scene.ObjectCount(), before - 4);
    EXPECT_EQ(RemovalProbe::s_log, (std::vector<std::string>{"destroy B", "destroy A", "destroy Root"}));
    EXPECT_TRUE(scene.Find("Outside"));
}

} // namespace
