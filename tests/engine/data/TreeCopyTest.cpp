/*
 * Checks two ways of copying an object tree from one scene into another. TreeCopy makes the tree
 * step by step and keeps its root inactive until the caller activates it, while CloneTree makes
 * the whole copy in one call, active and under a given parent. The source lives in a separate
 * templates scene, and CopyProbe shows where a copied reference points and how often Awake has
 * run.
 */
#include "engine/data/TreeCopy.h"

#include "TestSupport.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"

#include <gtest/gtest.h>

namespace {

class CopyProbe : public Component {
public:
    Ref<SceneObject> m_other;
    static inline int s_awakes = 0;
    void Awake() override { ++s_awakes; }
    static void Reflect(TypeBuilder<CopyProbe>& t) { t.Field("m_other", &CopyProbe::m_other); }
};
REGISTER_TYPE(CopyProbe);

// A tree made one object per step waits unseen, and comes out as the template is: the same
// objects in the same order, its own references pointing inside it.
TEST(TreeCopy, StepByStepCopyWaitsInactiveAndPointsItsReferencesInsideItself) {
    Scene templates(false);
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("t.json", R"({"objects": [{"name": "Root", "children": [
        {"name": "A", "components": [{"type": "CopyProbe", "m_other": "Root/B/C"}]},
        {"name": "B", "active": false, "children": [{"name": "C", "components": [{"type": "CopyProbe"}]}]},
        {"name": "D"}]}]})",
                                           templates, error))
        << error;
    const SceneObject& source = *templates.Find("Root");

    SceneRunner runner;
    Scene& scene = runner.GetScene();
    CopyProbe::s_awakes = 0;
    TreeCopy copy(source, scene);
    int steps = 0;
    // Step returns true when the copy is complete. Root, A, B, C and D take five calls: four
    // return false and are counted, and the fifth ends the loop.
    while (!copy.Step(1)) {
        ++steps;
        ASSERT_NE(copy.Root(), nullptr);
        EXPECT_FALSE(copy.Root()->ActiveSelf()) << "held out of play while it is made";
        runner.StepFrame();
    }
    EXPECT_EQ(steps, 4) << "five objects, one per step";
    EXPECT_EQ(CopyProbe::s_awakes, 0) << "no hook runs on a copy waiting to be put into play";
    // The copy's root is inactive while it waits, so its own flag can't tell what the source had;
    // SourceActive keeps that answer for the caller.
    EXPECT_TRUE(copy.SourceActive());

    SceneObject& root = *copy.Root();
    ASSERT_EQ(root.GetTransform().Children().size(), 3u);
    EXPECT_EQ(root.GetTransform().Children()[0]->GetSceneObject().Name(), "A");
    EXPECT_EQ(root.GetTransform().Children()[2]->GetSceneObject().Name(), "D");
    SceneObject* c = root.FindChild("B/C");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(root.FindChild("B")->ActiveSelf());
    // A and C are made in different steps, so the reference can get its final target only once
    // both exist.
    EXPECT_EQ(root.FindChild("A")->GetComponent<CopyProbe>()->m_other.Get(), c)
        << "the reference names the copy's object, not the template's";

    root.SetActive(true);
    EXPECT_EQ(CopyProbe::s_awakes, 1) << "A wakes when put into play; C stays asleep under inactive B";
}

TEST(TreeCopy, CloneTreeCopiesAtOnceUnderItsParent) {
    Scene templates(false);
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText(
        "t.json", R"({"objects": [{"name": "Root", "children": [{"name": "A"}, {"name": "B"}]}]})", templates,
        error))
        << error;
    SceneRunner runner;
    SceneObject* parent = runner.GetScene().CreateObject("Parent");
    SceneObject* copy = CloneTree(*templates.Find("Root"), runner.GetScene(), &parent->GetTransform());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ActiveSelf());
    EXPECT_EQ(runner.GetScene().Find("Parent/Root/B"), copy->FindChild("B"));
}

} // namespace
