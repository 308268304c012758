/*
 * Checks that a scene file can name templates without reading them. Loading the scene checks the
 * paths alone; a template is read when Get asks for it, and its faults are told then, under the
 * template's own file name. ReadAhead can start the reading sooner, but the following Get still
 * reports the fault. The fixture swaps the content root for a temporary folder, and afterwards
 * empties the cache and puts the root back.
 */
#include "engine/data/LazyPrefab.h"

#include "TestSupport.h"
#include "engine/core/Scene.h"
#include "engine/data/Content.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"

#include <gtest/gtest.h>

namespace {

class LazyHolder : public Component {
public:
    std::vector<LazyPrefab> m_list;
    static void Reflect(TypeBuilder<LazyHolder>& t) { t.Field("m_list", &LazyHolder::m_list); }
};
REGISTER_TYPE(LazyHolder);

/// A content folder of the test's own, the shipped one back afterwards.
class LazyContent : public ::testing::Test {
protected:
    void SetUp() override {
        m_shipped = Content::Root();
        Content::SetRoot(m_dir.Path());
    }
    void TearDown() override {
        Prefab::ClearCache();
        Content::SetRoot(m_shipped);
    }
    TempDir m_dir;
    std::filesystem::path m_shipped;
};

TEST_F(LazyContent, TheSceneNamesTemplatesWithoutReadingThem) {
    m_dir.Write("prefabs/good.json", R"({"name": "Good"})");
    m_dir.Write("prefabs/broken.json", R"({"name": 5})");
    Scene scene(false);
    std::string error;
    // The scene loads although broken.json has a number for a name and none.json doesn't exist,
    // since neither is opened yet.
    ASSERT_TRUE(SceneLoader::LoadSceneText("s.json", R"({"objects": [{"name": "H", "components": [
        {"type": "LazyHolder", "m_list": ["prefabs/good.json", "prefabs/broken.json", "prefabs/none.json", null]}]}]})",
                                           scene, error))
        << error;
    const auto& list = scene.Find("H")->GetComponent<LazyHolder>()->m_list;
    ASSERT_EQ(list.size(), 4u);
    for (const LazyPrefab& p : list)
        EXPECT_FALSE(p.IsLoaded());
    // null keeps its slot, so the size is 4, but the entry names no template and tests false.
    EXPECT_FALSE(list[3]);

    EXPECT_EQ(list[0].Get(error)->Root().Name(), "Good");
    EXPECT_TRUE(list[0].IsLoaded());
    EXPECT_EQ(list[1].Get(error), nullptr);
    EXPECT_EQ(error, "prefabs/broken.json:/name: expected a string");
    EXPECT_EQ(list[2].Get(error), nullptr);
    EXPECT_NE(error.find("prefabs/none.json: cannot be read"), std::string::npos) << error;

    // Only the path is checked with the scene: one that leaves the folder is refused there.
    Scene other(false);
    EXPECT_FALSE(SceneLoader::LoadSceneText(
        "s.json", R"({"objects": [{"components": [{"type": "LazyHolder", "m_list": ["../x.json"]}]}]})",
        other, error));
    EXPECT_EQ(error,
              "s.json:/objects/0/components/0/m_list/0: content path '../x.json' leaves the content folder");
}

// A file read ahead on a worker is built once at its load; a fault in it is told by that load.
TEST_F(LazyContent, AFileReadAheadIsBuiltOnceAndItsFaultToldByItsLoad) {
    m_dir.Write("levels/a.json", R"({"name": "ReadAhead"})");
    LazyPrefab a("levels/a.json");
    a.ReadAhead();
    Prefab::ReadAhead("levels/a.json"); // asking twice reads once
    std::string error;
    auto first = a.Get(error);
    ASSERT_NE(first, nullptr) << error;
    // Written after the first Get, so it can't collide with the read ahead. The same pointer
    // coming back shows that the new text wasn't used.
    m_dir.Write("levels/a.json", R"({"name": "Changed"})");
    EXPECT_EQ(a.Get(error), first) << "built once, kept";

    m_dir.Write("levels/b.json", R"({"name": "B", "children": [{"position": [0, "up", 0]}]})");
    LazyPrefab b("levels/b.json");
    b.ReadAhead();
    EXPECT_EQ(b.Get(error), nullptr);
    EXPECT_EQ(error, "levels/b.json:/children/0/position/1: expected a number");
    // Unlike a good template, a failed one isn't kept, and neither is the faulty text read ahead:
    // the next Get goes back to the file.
    m_dir.Write("levels/b.json", R"({"name": "B"})");
    EXPECT_NE(b.Get(error), nullptr) << "a mended file loads at the next ask: " << error;
}

} // namespace
