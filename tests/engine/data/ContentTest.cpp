/*
 * Loads scenes and prefabs from JSON text and checks either the objects built or the wording of
 * the error. Load writes the text into a temporary content folder and hands it to SceneLoader,
 * which fills the runner's scene or returns false with a message. Probe has a field for each kind
 * of value under test, and its Reflect function ties the JSON keys to the members. The content
 * root and the prefab cache are reached through static calls, so the fixture sets them up before a
 * test and puts them back after it. The last two tests call the parser and the clip reader
 * directly.
 */
#include "engine/data/Content.h"
#include "TestSupport.h"
#include "engine/core/Reflection.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/AnimationClip.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

enum class Mode { Once, Loop, PingPong };
// Files spell the value as one of these strings; the numbers must agree with the enumerators
// above.
REGISTER_ENUM(Mode, {{"Once", 0}, {"Loop", 1}, {"PingPong", 2}});

// A plain record, not a component, so that a list of records with an object reference inside can
// be read and resolved.
struct Entry {
    std::string label;
    Ref<SceneObject> object;
    static void Reflect(TypeBuilder<Entry>& t) {
        t.Field("label", &Entry::label).Field("object", &Entry::object);
    }
};
REGISTER_TYPE(Entry);

class Probe : public Component {
public:
    bool m_flag = false;
    int m_count = 0;
    float m_speed = 1;
    std::string m_text;
    Vec3 m_offset{0};
    Quat m_turn{1, 0, 0, 0};
    Color m_tint;
    Mode m_mode = Mode::Once;
    Ref<SceneObject> m_other;
    Ref<Probe> m_peer;
    Ref<Transform> m_point;
    std::shared_ptr<const Prefab> m_template;
    std::vector<Ref<SceneObject>> m_list;
    std::vector<Entry> m_entries;
    // Left out of Reflect, so it is not one of the fields a file can set; it counts how often
    // Awake ran.
    int m_awakeCount = 0;
    void Awake() override { ++m_awakeCount; }
    // The strings are the keys used in files. OldName and OldField at the end let "Probbe" and
    // "m_sped" be read as Probe and m_speed; a key that is neither current nor old is an error.
    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field("m_flag", &Probe::m_flag)
            .Field("m_count", &Probe::m_count)
            .Field("m_speed", &Probe::m_speed)
            .Field("m_text", &Probe::m_text)
            .Field("m_offset", &Probe::m_offset)
            .Field("m_turn", &Probe::m_turn)
            .Field("m_tint", &Probe::m_tint)
            .Field("m_mode", &Probe::m_mode)
            .Field("m_other", &Probe::m_other)
            .Field("m_peer", &Probe::m_peer)
            .Field("m_point", &Probe::m_point)
            .Field("m_template", &Probe::m_template)
            .Field("m_list", &Probe::m_list)
            .Field("m_entries", &Probe::m_entries)
            .OldName("Probbe")
            .OldField("m_sped", "m_speed");
    }
};
REGISTER_TYPE(Probe);

// Has no fields; it fills prefabs and serves as the wrong component where a Probe is wanted.
class Other : public Component {};
REGISTER_TYPE(Other);

class ContentFiles : public ::testing::Test {
protected:
    // Remembers the root in use before pointing it at the temporary folder, and drops cached
    // prefabs so that files written by this test are the ones read.
    void SetUp() override {
        m_oldRoot = Content::Root();
        Content::SetRoot(dir.Path());
        Prefab::ClearCache();
    }
    void TearDown() override {
        // Prefabs read from the temporary folder are dropped too, so they do not carry over into
        // later tests.
        Prefab::ClearCache();
        Content::SetRoot(m_oldRoot);
    }
    // Writes over the same file on each call, which is why expected errors start with
    // scenes/test.json. It does not empty the scene itself, so a second successful load in a test
    // would start from what is already there.
    bool Load(const std::string& text, std::string& error) {
        dir.Write("scenes/test.json", text);
        return SceneLoader::LoadScene("scenes/test.json", runner.GetScene(), error);
    }
    // Declared before the runner, so the folder is destroyed after the scene.
    TempDir dir;
    SceneRunner runner;
    std::filesystem::path m_oldRoot;
};

} // namespace

TEST_F(ContentFiles, ReadsEveryFieldKind) {
    // Has to exist before Load, because m_template is resolved while the scene is read.
    dir.Write("prefabs/bit.json", R"({"name": "Bit", "components": [{"type": "Other"}]})");
    std::string error;
    // A refers to B and B/C, which come later in the file, so references can be resolved only
    // after the objects exist. The same path gives an object, a component or a transform,
    // depending on the type of the field.
    ASSERT_TRUE(Load(R"({"objects": [
        {"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "tag": "Player", "layer": "Raycast",
         "components": [{"type": "Probe", "m_flag": true, "m_count": 7, "m_speed": 2.5, "m_text": "hi",
                         "m_offset": [1, 0, -1], "m_turn": [0, 90, 0], "m_tint": "#FF000080", "m_mode": "Loop",
                         "m_other": "B", "m_peer": "B/C", "m_point": "B", "m_template": "prefabs/bit.json",
                         "m_list": ["B", null, "B/C"],
                         "m_entries": [{"label": "x", "object": "B/C"}]}]},
        {"name": "B", "active": false, "children": [{"name": "C", "components": [{"type": "Probe", "enabled": false}]}]}
    ]})",
                     error))
        << error;
    Scene& scene = runner.GetScene();
    SceneObject* a = scene.Find("A");
    ASSERT_NE(a, nullptr);
    auto* p = a->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_flag);
    EXPECT_EQ(p->m_count, 7);
    EXPECT_FLOAT_EQ(p->m_speed, 2.5f);
    EXPECT_EQ(p->m_text, "hi");
    EXPECT_EQ(p->m_offset, Vec3(1, 0, -1));
    // Three numbers in a file are Euler angles in degrees, even for a field that holds a
    // quaternion.
    EXPECT_NEAR(Math::ToEuler(p->m_turn).y, 90.0f, 1e-3f);
    // The last two hex digits are alpha: 80 is 128, so 128/255.
    EXPECT_NEAR(p->m_tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(p->m_mode, Mode::Loop);
    SceneObject* b = scene.Find("B");
    SceneObject* c = scene.Find("B/C");
    EXPECT_EQ(p->m_other.Get(), b);
    EXPECT_EQ(p->m_peer.Get(), c->GetComponent<Probe>());
    EXPECT_EQ(p->m_point.Get(), &b->GetTransform());
    ASSERT_TRUE(p->m_template);
    EXPECT_EQ(p->m_template->Root().Name(), "Bit");
    EXPECT_EQ(p->m_list.size(), 3u);
    // A null entry keeps its place as an empty reference, so "B/C" stays at index 2.
    EXPECT_FALSE(p->m_list[1]);
    ASSERT_EQ(p->m_entries.size(), 1u);
    EXPECT_EQ(p->m_entries[0].object.Get(), c);
    EXPECT_EQ(a->Layer(), 8);
    EXPECT_EQ(a->Tag(), "Player");
    EXPECT_EQ(p->m_awakeCount, 1);
    EXPECT_EQ(c->GetComponent<Probe>()->m_awakeCount, 0) << "inactive parent: not created yet";
    EXPECT_FALSE(c->GetComponent<Probe>()->Enabled());
}

// Level files written before a type or field was renamed still load, into the renamed ones.
TEST_F(ContentFiles, OldSpellingsReadAsTheCurrentNames) {
    std::string error;
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Probbe", "m_sped": 4}]},
                                     {"name": "B", "components": [{"type": "Probe", "m_sped": 5}]}]})",
                     error))
        << error;
    // A uses both the old type name and the old field name; B uses the old field name under the
    // current type.
    for (const auto& [name, speed] : {std::pair{"A", 4.0f}, std::pair{"B", 5.0f}}) {
        auto* p = runner.GetScene().Find(name)->GetComponent<Probe>();
        ASSERT_NE(p, nullptr) << name;
        EXPECT_FLOAT_EQ(p->m_speed, speed) << name;
    }
    // Accepting old names does not loosen the check: a spelling that was not registered is still
    // refused.
    EXPECT_FALSE(Load(R"({"objects": [{"components": [{"type": "Probe", "m_spd": 1}]}]})", error));
    EXPECT_NE(error.find("m_spd: unknown field of Probe"), std::string::npos) << error;
}

TEST_F(ContentFiles, BrokenFilesNameFilePointerAndFault) {
    // Each of these two prefabs is built from the other, so following them without a check would
    // not end.
    dir.Write("prefabs/loop_a.json", R"({"prefab": "prefabs/loop_b.json"})");
    dir.Write("prefabs/loop_b.json", R"({"prefab": "prefabs/loop_a.json"})");
    dir.Write("prefabs/bit.json", R"({"name": "Bit", "components": [{"type": "Other"}]})");
    // The expected text is searched for inside the error, so an entry may give just the telling
    // part of it.
    struct Case {
        const char* name;
        std::string text;
        const char* expect;
    };
    // The place in an error is a path of keys and indexes:
    // /objects/1/children/0/components/0/m_speed is the second top object, its first child, and
    // that child's first component. The numbers sit just past a limit. 1e39 fits a double but not
    // a float, whose largest value is about 3.4e38. 4294967296 is 2 to the power 32; cut to 32
    // bits it would become 0 and pass as Once. The overflow at column 37 points to the first
    // character of 1e999.
    const Case cases[] = {
        {"not json", "{\"objects\": [", "scenes/test.json:/objects/0: not valid JSON"},
        {"number no double holds", R"({"objects":[{"name":"A","position":[1e999,0,0]}]})",
         "scenes/test.json:/objects/0/position/0: number overflow parsing '1e999' (line 1, column 37)"},
        {"number no float holds",
         R"({"objects": [{"components": [{"type": "Probe", "m_offset": [0, 1e39, 0]}]}]})",
         "scenes/test.json:/objects/0/components/0/m_offset/1: number out of the range of a float"},
        {"int past 64 bits",
         R"({"objects": [{"components": [{"type": "Probe", "m_count": 18446744073709551615}]}]})",
         "m_count: number out of the 32-bit range"},
        {"enum past 32 bits", R"({"objects": [{"components": [{"type": "Probe", "m_mode": 4294967296}]}]})",
         "m_mode: number out of the 32-bit range"},
        {"override path not a string",
         R"({"objects": [{"prefab": "prefabs/bit.json", "overrides": [{"path": 7, "type": "Other", "values": {}}]}]})",
         "scenes/test.json:/objects/0/overrides/0/path: expected a path"},
        {"curve property not a string",
         R"({"objects": [{"components": [{"type": "Animator", "states": [{"name": "s", "clip":
            {"length": 1, "curves": [{"path": "", "property": 7, "keys": [[0, 0, 0, 0]]}]}}]}]}]})",
         "scenes/test.json:/objects/0/components/0/states/0/clip/curves/0/property: expected \"position\""},
        {"material written in place",
         R"({"objects": [{"components": [{"type": "MeshRenderer", "mesh": "Box",
            "material": {"shader": "Day", "color": [1, "red", 0]}}]}]})",
         "scenes/test.json:/objects/0/components/0/material/color/1: expected a number"},
        {"long name", R"({"objects": [{"name": ")" + std::string(300, 'n') + R"("}]})",
         "scenes/test.json:/objects/0/name: a name may be at most 256 bytes"},
        {"no objects", "{}", "scenes/test.json:/objects: expected an array"},
        {"unknown component", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         "scenes/test.json:/objects/0/components/0/type: unknown component 'Nope'"},
        {"unknown field", R"({"objects": [{"components": [{"type": "Probe", "m_speeed": 1}]}]})",
         "scenes/test.json:/objects/0/components/0/m_speeed: unknown field of Probe"},
        {"wrong type",
         R"({"objects": [{}, {"children": [{"components": [{"type": "Probe", "m_speed": "fast"}]}]}]})",
         "scenes/test.json:/objects/1/children/0/components/0/m_speed: expected a number"},
        {"bad element", R"({"objects": [{"components": [{"type": "Probe", "m_offset": [1, "y", 3]}]}]})",
         "scenes/test.json:/objects/0/components/0/m_offset/1: expected a number"},
        {"dangling reference", R"({"objects": [{"components": [{"type": "Probe", "m_other": "Ghost"}]}]})",
         "scenes/test.json:/objects/0/components/0/m_other: no object at 'Ghost'"},
        {"wrong component",
         R"({"objects": [{"components": [{"type": "Probe", "m_peer": "B"}]}, {"name": "B", "components": [{"type": "Other"}]}]})",
         "m_peer: 'B' has no Probe"},
        {"bad record field",
         R"({"objects": [{"components": [{"type": "Probe", "m_entries": [{"labl": "x"}]}]}]})",
         "m_entries/0/labl: unknown field of Entry"},
        {"bad enum", R"({"objects": [{"components": [{"type": "Probe", "m_mode": "Sideways"}]}]})",
         "m_mode: unknown value 'Sideways'"},
        {"missing prefab", R"({"objects": [{"prefab": "prefabs/none.json"}]})",
         "scenes/test.json:/objects/0/prefab: prefabs/none.json: cannot be read"},
        {"cycle of prefabs", R"({"objects": [{"prefab": "prefabs/loop_a.json"}]})", "cycle of prefabs"},
        {"path outside content", R"({"objects": [{"prefab": "../secret.json"}]})",
         "leaves the content folder"},
        {"unknown key", R"({"objects": [{"nmae": "A"}]})", "scenes/test.json:/objects/0/nmae: unknown key"},
        {"bad layer", R"({"objects": [{"layer": "Nowhere"}]})", "/objects/0/layer: expected a layer name"},
    };
    LogCapture quiet;
    // The cases share one scene, so objects left by a failed load would also show up in the cases
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Load(c.text, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_EQ(runner.GetScene().ObjectCount(), 0u) << "nothing half-built stays behind";
    }
}

TEST_F(ContentFiles, NestedPrefabsWithOverrides) {
    // Three layers are stacked: the wheel gives the defaults, the car places it twice, and the
    // scene places the car. Each layer may override values of the one below.
    dir.Write("prefabs/wheel.json",
              R"({"name": "Wheel", "components": [{"type": "Probe", "m_count": 1, "m_other": "Hub"}],
        "children": [{"name": "Hub"}]})");
    // The empty override path means the root of the placed wheel. The value "Left" is looked up
    // from the car, where the override is written; the wheel has no such child.
    dir.Write("prefabs/car.json", R"({"name": "Car", "children": [
        {"prefab": "prefabs/wheel.json", "name": "Left", "position": [-1, 0, 0]},
        {"prefab": "prefabs/wheel.json", "name": "Right", "position": [1, 0, 0],
         "overrides": [{"path": "", "type": "Probe", "values": {"m_count": 2, "m_other": "Left"}}]}]})");
    std::string error;
    // Here the override path starts at the placed car, so "Left" is its first wheel. That wheel
    // gets m_speed 9 and keeps m_count 1 from its prefab.
    ASSERT_TRUE(Load(R"({"objects": [{"prefab": "prefabs/car.json", "name": "MyCar", "position": [0, 0, 5],
        "overrides": [{"path": "Left", "type": "Probe", "values": {"m_speed": 9}}]}]})",
                     error))
        << error;
    Scene& scene = runner.GetScene();
    SceneObject* left = scene.Find("MyCar/Left");
    SceneObject* right = scene.Find("MyCar/Right");
    ASSERT_TRUE(left && right);
    auto* lp = left->GetComponent<Probe>();
    auto* rp = right->GetComponent<Probe>();
    EXPECT_EQ(lp->m_count, 1);
    EXPECT_FLOAT_EQ(lp->m_speed, 9);
    EXPECT_EQ(lp->m_other.Get(), left->FindChild("Hub")) << "a prefab's own reference points into its copy";
    EXPECT_EQ(rp->m_count, 2);
    EXPECT_EQ(rp->m_other.Get(), left);
    // The wheel's own (1, 0, 0) plus the car's (0, 0, 5) gives (1, 0, 5).
    EXPECT_NEAR(glm::distance(right->GetTransform().Position(), Vec3(1, 0, 5)), 0.0f, 1e-5f);
    // Building through two levels of prefabs still wakes the final object just once.
    EXPECT_EQ(lp->m_awakeCount, 1);
}

TEST_F(ContentFiles, InstantiateAndCopyRemapReferences) {
    // Paths in a prefab start at its root, and "." is the root itself. The child Two also writes
    // ".", and means Pair by it, not itself.
    dir.Write("prefabs/pair.json",
              R"({"name": "Pair", "components": [{"type": "Probe", "m_peer": "Two", "m_point": "Two",
        "m_list": ["Two", "."]}], "children": [{"name": "Two", "components": [{"type": "Probe", "m_peer": "."}]}]})");
    std::string error;
    auto prefab = Prefab::Load("prefabs/pair.json", error);
    ASSERT_TRUE(prefab) << error;
    Scene& scene = runner.GetScene();
    SceneObject* outside = scene.CreateObject("Outside");

    SceneObject* a = prefab->Instantiate({3, 0, 0}, Math::Euler(0, 90, 0), nullptr);
    ASSERT_NE(a, nullptr);
    auto* pa = a->GetComponent<Probe>();
    EXPECT_EQ(pa->m_awakeCount, 1) << "creation hooks ran before Instantiate returned";
    SceneObject* two = a->FindChild("Two");
    EXPECT_EQ(pa->m_peer.Get(), two->GetComponent<Probe>());
    EXPECT_EQ(pa->m_point.Get(), &two->GetTransform());
    // The "." entry must give the new object, not the root kept inside the prefab.
    EXPECT_EQ(pa->m_list[1].Get(), a);
    EXPECT_EQ(two->GetComponent<Probe>()->m_peer.Get(), pa);
    EXPECT_NEAR(a->GetTransform().EulerAngles().y, 90.0f, 1e-3f);

    pa->m_other = outside; // a reference out of the tree stays as it is
    // Copies a live object instead of a prefab. References to objects inside the copied tree are
    // moved to their counterparts in the copy, so pb points to twoB and twoB points back to pb.
    SceneObject* b = Instantiate(*a, {0, 0, 0}, Math::Identity(), nullptr);
    auto* pb = b->GetComponent<Probe>();
    SceneObject* twoB = b->FindChild("Two");
    EXPECT_EQ(pb->m_peer.Get(), twoB->GetComponent<Probe>());
    EXPECT_EQ(pb->m_list[0].Get(), twoB);
    EXPECT_EQ(pb->m_other.Get(), outside);
    EXPECT_EQ(twoB->GetComponent<Probe>()->m_peer.Get(), pb);
    EXPECT_EQ(prefab->Root().GetComponent<Probe>()->m_awakeCount, 0) << "templates never run hooks";
}

// Files that would have crashed the loader (stack), hung it (pipes) or eaten memory: each one is
// one error naming the file and the place, and nothing of it stays in the scene.
TEST_F(ContentFiles, HostileFilesFailCleanly) {
    // An object `depth` children below the top one, which is `leaf`.
    auto tree = [](int depth, const std::string& leaf) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += R"({"children": [)";
        text += leaf;
        for (int i = 0; i < depth; ++i)
            text += "]}";
        return text;
    };
    auto nested = [&](int depth, const std::string& leaf) {
        return R"({"objects": [)" + tree(depth, leaf) + "]}";
    };
    dir.Write("prefabs/deep.json", tree(40, "{}")); // 41 objects deep
    std::filesystem::create_directories(dir.Path() / "prefabs/folder.json");
    // Opening a pipe for reading normally blocks until something writes to it, and nothing does
    // here, so a loader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo((dir.Path() / "prefabs/pipe.json").c_str(), 0600), 0);
    // One byte over the limit. Blank text is not valid JSON either, so an error about the size
    // shows that the size is checked before parsing.
    dir.Write("prefabs/huge.json", std::string(Content::kMaxJsonBytes + 1, ' '));

    struct Case {
        const char* name;
        std::string text;
        const char* expect;
    };
    // Two limits on depth are tested. A child level adds an object and an array, so 15000 levels
    // pass the limit of 256, while 70 levels come to 143 and reach the separate limit of 64
    // objects. In the prefab case neither file is too deep alone, but 30 objects above a tree of
    // 41 make 71.
    const Case cases[] = {
        {"15000 nested children", nested(15000, "{}"), "nested deeper than 256 arrays and objects"},
        {"object tree too deep", nested(70, "{}"), "/children: objects nested deeper than 64 levels"},
        {"copy makes the tree too deep", nested(30, R"({"prefab": "prefabs/deep.json"})"),
         "/prefab: objects nested deeper than 64 levels"},
        {"long string",
         R"({"objects": [{"tag": ")" + std::string(Content::kMaxStringBytes + 1, 't') + "\"}]}",
         "scenes/test.json:/objects/0/tag: a string longer than 65536 bytes"},
        {"key with a line break", R"({"objects": [{"a\nb": 1}]})",
         "scenes/test.json:/objects/0/a\\nb: unknown key"},
        {"template is a folder", R"({"objects": [{"prefab": "prefabs/folder.json"}]})",
         "prefabs/folder.json: is a folder, not a file"},
        {"template is a pipe", R"({"objects": [{"prefab": "prefabs/pipe.json"}]})",
         "prefabs/pipe.json: is a pipe, not a regular file"},
        {"template too large", R"({"objects": [{"prefab": "prefabs/huge.json"}]})",
         "prefabs/huge.json: is larger than 8388608 bytes"},
    };
    LogCapture quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Load(c.text, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error.substr(0, 300);
        // The key's line break must be written as an escape in the message, or one error would
        // spread over two lines.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(runner.GetScene().ObjectCount(), 0u);
    }
    std::string error;
    // 20 objects above the 41 of the prefab stay within 64. The same prefab was part of a failed
    // load above, and that must not stop it from loading now.
    EXPECT_TRUE(Load(nested(20, R"({"prefab": "prefabs/deep.json"})"), error))
        << error << ": 61 deep is allowed";
}

TEST(ContentJson, ParseNamesLineAndColumn) {
    nlohmann::json doc;
    std::string error;
    EXPECT_FALSE(Content::ParseJson("a.json", "{\n  \"k\": [1,\n    2 3]\n}", doc, error));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The 1 and 2 are elements 0 and 1, so the stray 3 is reported as index 2; it stands at column
    // 7 of the third line.
    EXPECT_EQ(error.rfind("a.json:/k/2: not valid JSON: ", 0), 0u) << error;
    EXPECT_NE(error.find("(line 3, column 7)"), std::string::npos) << error;
    ASSERT_TRUE(
        Content::ParseJson("b.json", R"({"a/b": {"x~": [true, null, "s", 1.5, -2, 3]}})", doc, error));
    // The library's own parse gives the reference, showing that a valid document comes through
    // with its values unchanged.
    EXPECT_EQ(doc["a/b"]["x~"], nlohmann::json::parse(R"([true, null, "s", 1.5, -2, 3])"));
    EXPECT_FALSE(Content::ParseJson("c.json", R"({"a/b": {"x~": 1e400}})", doc, error));
    // In a JSON pointer a slash inside a key is written ~1 and a tilde ~0, so the key a/b is not
    // mistaken for two levels.
    EXPECT_EQ(error.rfind("c.json:/a~1b/x~0: number overflow", 0), 0u) << error;
}

TEST(AnimationClipContent, CurvePropertyMustBeAString) {
    std::string error;
    // The JSON is parsed in memory and no file is written; the path passed in is what the error
    // begins with.
    auto clip = AnimationClip::FromJson(
        "clips/c.json", nlohmann::json::parse(R"({"curves": [{"property": 3, "keys": [[0, 0, 0, 0]]}]})"),
        error);
    EXPECT_FALSE(clip);
    // Compared in full, so a change to the wording or to the list of accepted properties has to be
    // made here too.
    EXPECT_EQ(error, "clips/c.json:/curves/0/property: expected \"position\", \"rotation\" or \"scale\"");
}
