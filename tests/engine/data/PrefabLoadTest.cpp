#include "engine/data/PrefabLoad.h"

#include "TestSupport.h"
#include "engine/core/Scene.h"
#include "engine/data/Content.h"
#include "engine/data/Prefab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

class LoadProbe : public Component {
public:
    int m_value = 0;
    Ref<SceneObject> m_other;
    std::shared_ptr<const Prefab> m_one;
    std::vector<std::shared_ptr<const Prefab>> m_many;
    static void Reflect(TypeBuilder<LoadProbe>& t) {
        t.Field("m_value", &LoadProbe::m_value)
            .Field("m_other", &LoadProbe::m_other)
            .Field("m_one", &LoadProbe::m_one)
            .Field("m_many", &LoadProbe::m_many);
    }
};
REGISTER_TYPE(LoadProbe);

/// A content folder of the test's own, the shipped one and read-ahead threads back afterwards.
class PrefabLoadContent : public ::testing::Test {
protected:
    void SetUp() override {
        m_shipped = Content::Root();
        Content::SetRoot(m_dir.Path());
    }
    void TearDown() override {
        Prefab::ClearCache();
        Prefab::SetReadAheadThreads(true);
        Content::SetRoot(m_shipped);
    }
    void WriteAll(const std::map<std::string, std::string>& files) {
        for (const auto& [path, text] : files)
            m_dir.Write(path, text);
    }
    TempDir m_dir;
    std::filesystem::path m_shipped;
};

/// Everything a template is made of, in tree order: names, flags, placement, components and the
/// values of their fields (references by the name of what they point at).
std::string Describe(const SceneObject& o, int depth = 0) {
    const Transform& t = o.GetTransform();
    std::string out = std::string(static_cast<size_t>(depth) * 2, ' ') + o.Name() +
                      (o.ActiveSelf() ? "" : " off") + " " + o.Tag() + " " + std::to_string(o.Layer()) + " " +
                      nlohmann::json({t.LocalPosition().x, t.LocalPosition().y, t.LocalPosition().z,
                                      t.LocalRotation().x, t.LocalRotation().w, t.LocalScale().z})
                          .dump() +
                      "\n";
    for (size_t i = 1; i < o.Components().size(); ++i) {
        const Component& c = *o.Components()[i];
        out += std::string(static_cast<size_t>(depth) * 2 + 1, ' ') + c.Type()->Name();
        for (const FieldInfo* f : c.Type()->AllFields())
            out += " " + f->name + "=" + f->Write(&c).dump();
        out += "\n";
    }
    for (const Transform* child : t.Children())
        out += Describe(child->GetSceneObject(), depth + 1);
    return out;
}

/// Steps a load with a budget of `objects` until it is done; the steps it took.
int StepThrough(PrefabLoad& load, size_t objects) {
    int steps = 1;
    while (!load.Step(objects) && steps < 100000)
        ++steps;
    return steps;
}

// A level-sized file: copies of a template that copies another, a component whose fields name
// templates, overrides, a reference inside the file, and many plain objects.
const std::map<std::string, std::string> kLevelFiles = {
    {"prefabs/leaf.json", R"({"name": "Leaf", "components": [{"type": "LoadProbe", "m_value": 3}]})"},
    {"prefabs/mid.json", R"({"name": "Mid", "children": [
        {"prefab": "prefabs/leaf.json", "name": "L1"},
        {"prefab": "prefabs/leaf.json", "name": "L2", "position": [1, 2, 3], "active": false}]})"},
    {"prefabs/field_a.json", R"({"name": "FieldA"})"},
    {"prefabs/field_b.json", R"({"name": "FieldB", "children": [{"prefab": "prefabs/leaf.json"}]})"},
};

std::string LevelText() {
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < 40; ++i)
        rows.push_back({{"name", "Row" + std::to_string(i)}, {"position", {i, 0, 0}}, {"tag", "Prop"}});
    rows.push_back({{"prefab", "prefabs/mid.json"},
                    {"name", "Mid"},
                    {"overrides", {{{"path", "L1"}, {"type", "LoadProbe"}, {"values", {{"m_value", 9}}}}}}});
    return nlohmann::json({{"name", "Level"},
                           {"components",
                            {{{"type", "LoadProbe"},
                              {"m_other", "Mid/L2"},
                              {"m_one", "prefabs/field_a.json"},
                              {"m_many", {"prefabs/field_b.json", "prefabs/field_a.json"}}}}},
                           {"children", rows}})
        .dump();
}

// Loaded a share per step, with a read-ahead thread and without one, a file comes out as a load
// at once makes it, its named templates the cached ones; the work is spread over many steps.
TEST_F(PrefabLoadContent, AStepwiseLoadBuildsWhatALoadAtOnceBuilds) {
    WriteAll(kLevelFiles);
    m_dir.Write("levels/level.json", LevelText());
    std::string error;
    auto atOnce = Prefab::Load("levels/level.json", error);
    ASSERT_NE(atOnce, nullptr) << error;
    const std::string expected = Describe(atOnce->Root());
    EXPECT_EQ(atOnce->ObjectCount(), 44u);

    for (bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "read on a worker" : "read a file per step");
        Prefab::ClearCache();
        Prefab::SetReadAheadThreads(threads);
        PrefabLoad load("levels/level.json");
        constexpr size_t kBudget = 4;
        const int steps = StepThrough(load, kBudget);
        ASSERT_TRUE(load.Done());
        ASSERT_NE(load.Result(), nullptr) << load.Error();
        EXPECT_GT(steps, 44 / static_cast<int>(kBudget)) << "no step builds much more than its budget";
        EXPECT_EQ(Describe(load.Result()->Root()), expected);
        EXPECT_EQ(Prefab::Load("levels/level.json", error), load.Result()) << "it lands in the cache";

        const LoadProbe* probe = load.Result()->Root().GetComponent<LoadProbe>();
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->m_other.Get(), load.Result()->Root().FindChild("Mid/L2"));
        EXPECT_EQ(probe->m_one, Prefab::Load("prefabs/field_a.json", error));
        ASSERT_EQ(probe->m_many.size(), 2u);
        EXPECT_EQ(probe->m_many[0], Prefab::Load("prefabs/field_b.json", error));
        EXPECT_EQ(load.Result()->Root().FindChild("Mid/L1")->GetComponent<LoadProbe>()->m_value, 9);
        load.Finish();
        EXPECT_TRUE(load.Idle()) << "what was read is freed by the end";
    }
}

// A load at once of the same file while a stepwise one is under way wins; the stepwise one ends
// with that template. Finish does the rest at once.
TEST_F(PrefabLoadContent, ALoadAtOnceMeanwhileAndFinishEndTheStepwiseLoad) {
    WriteAll(kLevelFiles);
    m_dir.Write("levels/level.json", LevelText());
    for (bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "read on a worker" : "read a file per step");
        Prefab::ClearCache();
        Prefab::SetReadAheadThreads(threads);
        PrefabLoad load("levels/level.json");
        for (int i = 0; i < 8; ++i)
            load.Step(4);
        std::string error;
        auto atOnce = Prefab::Load("levels/level.json", error);
        ASSERT_NE(atOnce, nullptr) << error;
        const std::string expected = Describe(atOnce->Root());
        StepThrough(load, 4);
        EXPECT_EQ(load.Result(), atOnce);

        Prefab::ClearCache();
        PrefabLoad rest("levels/level.json");
        rest.Step(4);
        rest.Finish();
        ASSERT_TRUE(rest.Idle());
        ASSERT_NE(rest.Result(), nullptr) << rest.Error();
        EXPECT_EQ(Describe(rest.Result()->Root()), expected);
    }
}

// A broken file, or a broken template it names, fails the stepwise load with the message a load
// at once gives, whichever way the files were read.
TEST_F(PrefabLoadContent, FaultsAreThoseOfALoadAtOnce) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
    };
    const Case cases[] = {
        {"not JSON", {{"levels/l.json", R"({"name": "L", )"}}},
        {"a bad value", {{"levels/l.json", R"({"components": [{"type": "LoadProbe", "m_value": "x"}]})"}}},
        {"a copied template is broken",
         {{"levels/l.json", R"({"children": [{"name": "A"}, {"prefab": "prefabs/bad.json"}]})"},
          {"prefabs/bad.json", R"({"name": 5})"}}},
        {"a template named in a field is broken",
         {{"levels/l.json", R"({"components": [{"type": "LoadProbe", "m_many": ["prefabs/bad.json"]}]})"},
          {"prefabs/bad.json", R"({"components": [{"type": "NoSuchType"}]})"}}},
        {"a copied template is missing",
         {{"levels/l.json", R"({"children": [{"prefab": "prefabs/none.json"}]})"}}},
        {"templates copy each other",
         {{"levels/l.json", R"({"children": [{"prefab": "prefabs/a.json"}]})"},
          {"prefabs/a.json", R"({"children": [{"prefab": "prefabs/b.json"}]})"},
          {"prefabs/b.json", R"({"children": [{"prefab": "prefabs/a.json"}]})"}}},
        {"the file copies itself through another",
         {{"levels/l.json", R"({"children": [{"prefab": "prefabs/b.json"}]})"},
          {"prefabs/b.json", R"({"children": [{"prefab": "levels/l.json"}]})"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir.Path() / "levels");
        std::filesystem::remove_all(m_dir.Path() / "prefabs");
        WriteAll(c.files);
        Prefab::ClearCache();
        std::string expected;
        ASSERT_EQ(Prefab::Load("levels/l.json", expected), nullptr);
        ASSERT_FALSE(expected.empty());
        for (bool threads : {true, false}) {
            SCOPED_TRACE(threads ? "read on a worker" : "read a file per step");
            Prefab::ClearCache();
            Prefab::SetReadAheadThreads(threads);
            PrefabLoad load("levels/l.json");
            StepThrough(load, 2);
            EXPECT_EQ(load.Result(), nullptr);
            EXPECT_EQ(load.Error(), expected);
        }
        Prefab::SetReadAheadThreads(true);
    }
}

} // namespace
