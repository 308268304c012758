/*
 * Checks how a material gets its values, who shares it, and which errors a faulty description
 * gives. Most tests write JSON or image files into a temporary content folder, load a scene from
 * text and read the result back through its mesh renderers. The content root and the caches are
 * process-wide state, so the fixture swaps the root and empties the material cache around each
 * test that uses it. Sharing is checked by comparing pointers, so two equal materials at different
 * addresses count as not shared.
 */
#include "engine/render/Material.h"
#include "TestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Content.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

namespace {

/// A content folder of the test's own, restored afterwards.
class MaterialContent : public ::testing::Test {
protected:
    void SetUp() override {
        // The old root has to be read before SetRoot replaces it, or TearDown would have nothing
        // to go back to.
        m_oldRoot = Content::Root();
        Content::SetRoot(m_dir.Path());
        // Loaded materials are kept by path, so one cached by an earlier test could otherwise
        // answer for a file of the same name in this folder.
        Material::ClearCache();
    }
    void TearDown() override {
        // Drops the materials that came from the temporary folder before the old root returns, so
        // later tests cannot be handed them.
        Material::ClearCache();
        Content::SetRoot(m_oldRoot);
    }
    // Outlives TearDown, because the fixture's members are destroyed only after it has run; the
    // root has moved away by then.
    TempDir m_dir;
    std::filesystem::path m_oldRoot;
};

// Compares channel by channel with a small tolerance, since values such as 128 / 255 are not exact
// in floating point.
void ExpectColor(const Color& got, const Color& want) {
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    EXPECT_NEAR(got.a, want.a, 1e-5f);
}

} // namespace

TEST(Material, NamedPropertiesFallBackToTheShaderDefaults) {
    Material fill(Shader::Find("Fill"));
    // Nothing has been written to the material yet, so this 1 can only be the shader's own
    // default.
    EXPECT_FLOAT_EQ(fill.GetFloat("_Fill"), 1);
    EXPECT_TRUE(fill.HasProperty("_MinY"));
    EXPECT_FALSE(fill.HasProperty("_Color0"));
    fill.SetFloat("_Fill", 0.25f);
    fill.SetFloat("_MinY", -1);
    fill.SetFloat("_MaxY", 3);
    EXPECT_FLOAT_EQ(fill.GetFloat("_Fill"), 0.25f);
    EXPECT_FLOAT_EQ(fill.GetFloat("_MaxY"), 3);

    // A shader change keeps values the game wrote and changes only the defaults.
    fill.SetShader(Shader::Find("Backdrop"));
    EXPECT_FLOAT_EQ(fill.GetFloat("_Fill"), 0.25f);
    // _Color1 was never written, so the white comes from the new shader's defaults, while _Fill
    // above keeps its written 0.25.
    ExpectColor(fill.GetColor("_Color1"), Color::White());
    fill.SetColor("_Color0", Color(1, 0, 0));
    ExpectColor(fill.GetColor("_Color0"), Color(1, 0, 0));

    // Unknown names read as clear black and 0; a null shader means the day shader.
    Material m(nullptr);
    EXPECT_EQ(m.GetShader()->Name(), "Day");
    ExpectColor(m.GetColor("_Nothing"), Color::Clear());
    EXPECT_FLOAT_EQ(m.GetFloat("_Nothing"), 0);
    ExpectColor(m.MainColor(), Color::White());
}

TEST_F(MaterialContent, AFileIsOneSharedMaterialAndRenderersCanTakeTheirOwnCopy) {
    // The last pair of hex digits in the colour is alpha: 80 is 128, read back below as 128 / 255.
    // The emission colour has three numbers and gets an alpha of 1.
    m_dir.Write("materials/car.json", R"({"shader": "Night", "color": "#FF000080",
        "colors": {"_EmissionColor": [0.5, 0.5, 0]}, "floats": {"_Glow": 2}})");
    SceneRunner runner;
    const std::string scene = R"({"objects": [
        {"name": "a", "components": [{"type": "MeshRenderer", "material": "materials/car.json"}]},
        {"name": "b", "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "materials/car.json"}]}]})";
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("two.json", scene, runner.GetScene(), error)) << error;
    auto* a = runner.GetScene().Find("a")->GetComponent<MeshRenderer>();
    auto* b = runner.GetScene().Find("b")->GetComponent<MeshRenderer>();
    // Stops the test here if a component or its material is absent, because the lines below
    // dereference them.
    ASSERT_TRUE(a && b && a->SharedMaterial());
    ASSERT_EQ(a->SharedMaterial(), b->SharedMaterial());
    const auto& shared = a->SharedMaterial();
    EXPECT_EQ(shared->GetShader()->Kind(), ShaderKind::Night);
    ExpectColor(shared->MainColor(), Color(1, 0, 0, 128 / 255.0f));
    ExpectColor(shared->GetColor("_EmissionColor"), Color(0.5f, 0.5f, 0, 1));
    EXPECT_FLOAT_EQ(shared->GetFloat("_Glow"), 2);
    EXPECT_EQ(b->Kind(), MeshKind::Sphere);

    // A change to the shared material shows on every user.
    shared->SetMainColor(Color(0, 1, 0));
    ExpectColor(b->SharedMaterial()->MainColor(), Color(0, 1, 0));

    // The renderer's own material is a copy made once; the shared one keeps its colour.
    Material& own = a->GetMaterial();
    EXPECT_TRUE(a->HasOwnMaterial());
    own.SetMainColor(Color(0, 0, 1));
    // A second call must return the same address; a fresh copy each time would lose the blue just
    // written.
    EXPECT_EQ(&own, &a->GetMaterial());
    // Read through b, because a's SharedMaterial is no longer the same object as b's once a has
    // its own copy.
    ExpectColor(b->SharedMaterial()->MainColor(), Color(0, 1, 0));
    // The copy takes over the shader and the named values, not just the main colour.
    EXPECT_EQ(own.GetShader()->Kind(), ShaderKind::Night);
    EXPECT_FLOAT_EQ(own.GetFloat("_Glow"), 2);

    // Loading the path again gives the very same object.
    EXPECT_EQ(Material::Load("materials/car.json", error), b->SharedMaterial());
}

TEST_F(MaterialContent, BrokenMaterialsAreRefusedWithTheirPlace) {
    struct Case {
        const char* name;
        // Raw JSON pasted into the scene text, so a file path needs its own quotes inside the
        // literal.
        const char* material; // the "material" value of a mesh renderer
        const char* expect;   // part of the error
    };
    // Has the same two-number fault as an inline case below, so the error must also name the file
    // in which the key stands.
    m_dir.Write("materials/bad.json", R"({"shader": "Day", "color": [1, 0]})");
    m_dir.Write("materials/notjson.json", "{shader");
    const Case cases[] = {
        {"unknown shader", R"({"shader": "Glass"})", "unknown shader 'Glass'"},
        {"colour of two numbers", R"({"color": [1, 2]})", "/color"},
        {"unknown key", R"({"colour": [1, 1, 1]})", "/colour: unknown key of a material"},
        {"float that is text", R"({"floats": {"_Fill": "half"}})", "/floats/_Fill"},
        {"missing texture", R"({"texture": "textures/none.png"})", "textures/none.png"},
        {"bad file", R"("materials/bad.json")", "materials/bad.json:/color"},
        {"not JSON", R"("materials/notjson.json")", "materials/notjson.json: not valid JSON"},
        {"missing file", R"("materials/none.json")", "materials/none.json"},
        {"a number", "3", "expected a material file path or a material object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so the check that "a" is absent cannot be affected by an
        // earlier one.
        SceneRunner runner;
        // The text is left open after "material":, and the closing part ends the component, its
        // list, the object, its list and the root in that order.
        std::string scene =
            std::string(
                R"({"objects": [{"name": "a", "components": [{"type": "MeshRenderer", "material": )") +
            c.material + "}]}]}";
        std::string error;
        EXPECT_FALSE(SceneLoader::LoadSceneText("m.json", scene, runner.GetScene(), error));
        // The place in the scene is reported even when the fault lies in a separate material file;
        // the next check looks for the reason itself.
        EXPECT_NE(error.find("m.json:/objects/0/components/0/material"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // A refused scene must leave no half-built object behind.
        EXPECT_EQ(runner.GetScene().Find("a"), nullptr);
    }
}

TEST_F(MaterialContent, TexturesDecodeFromPngAndAreShared) {
    // A 2x1 PNG: red, then half-transparent blue.
    const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                                 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
                                 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
                                 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
                                 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the data contains zero bytes, and a plain C string
    // would end at the first of them.
    m_dir.Write("textures/two.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    m_dir.Write("textures/broken.png", "not an image");
    std::string error;
    auto tex = Texture::Load("textures/two.png", error);
    ASSERT_TRUE(tex) << error;
    ASSERT_EQ(tex->Width(), 2);
    ASSERT_EQ(tex->Height(), 1);
    const auto& px = tex->Pixels();
    // Four bytes per pixel in the order red, green, blue, alpha. The second pixel keeps blue at
    // 255 beside alpha 128, so colour is not multiplied by alpha on loading.
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.end()),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
    EXPECT_EQ(Texture::Load("textures/two.png", error), tex);
    EXPECT_FALSE(Texture::Load("textures/broken.png", error));
    EXPECT_NE(error.find("textures/broken.png: not a readable image"), std::string::npos) << error;
    // The fixture empties only the material cache, so the textures of this folder are dropped
    // here.
    Texture::ClearCache();
}

TEST_F(MaterialContent, IdenticalInlineDescriptionsShareOneMaterialUntilOneIsChanged) {
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    // Adds one object to the same scene on each call, so the renderers of earlier calls stay valid
    // and can be compared. The returned pointer belongs to the scene.
    auto load = [&](const std::string& name, const std::string& material) {
        const std::string text = R"({"objects": [{"name": ")" + name +
                                 R"(", "components": [{"type": "MeshRenderer", "material": )" + material +
                                 "}]}]}";
        std::string error;
        EXPECT_TRUE(SceneLoader::LoadSceneText(name + ".json", text, scene, error)) << error;
        return scene.Find(name)->GetComponent<MeshRenderer>();
    };
    MeshRenderer* a = load("a", R"({"shader": "Day", "color": [1, 0, 0]})");
    MeshRenderer* b = load("b", R"({"color": [1, 0, 0], "shader": "Day"})"); // the same, in another order
    // Differs from the first only in its blue channel, which is enough to need a separate
    // material.
    MeshRenderer* other = load("other", R"({"shader": "Day", "color": [1, 0, 0.5]})");
    MeshRenderer* night = load("night", R"({"shader": "Night", "color": [1, 0, 0]})");
    ASSERT_TRUE(a && b && other && night);
    EXPECT_EQ(a->SharedMaterial(), b->SharedMaterial());
    EXPECT_NE(a->SharedMaterial(), other->SharedMaterial());
    EXPECT_NE(a->SharedMaterial(), night->SharedMaterial());

    // A renderer's own change parts it from the others.
    a->GetMaterial().SetMainColor(Color(0, 0, 1));
    // After GetMaterial, a's SharedMaterial gives its own copy, so the two pointers part.
    EXPECT_NE(a->SharedMaterial(), b->SharedMaterial());
    ExpectColor(b->SharedMaterial()->MainColor(), Color(1, 0, 0));

    // A change made to the shared material itself shows on its holders, but the description no
    // longer names it: the next one loaded gets the colour it was written with.
    std::shared_ptr<Material> changed = b->SharedMaterial();
    changed->SetMainColor(Color(0, 1, 0));
    MeshRenderer* later = load("later", R"({"shader": "Day", "color": [1, 0, 0]})");
    ASSERT_TRUE(later);
    EXPECT_NE(later->SharedMaterial(), changed);
    ExpectColor(later->SharedMaterial()->MainColor(), Color(1, 0, 0));
    // The fresh material now stands for the description, so the next identical one shares it
    // instead of making a third.
    EXPECT_EQ(load("again", R"({"shader": "Day", "color": [1, 0, 0]})")->SharedMaterial(),
              later->SharedMaterial());
}
