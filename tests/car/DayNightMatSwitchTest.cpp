/*
 * Checks which material and shader an object shows by day and by night. The fixture fills an asset
 * container with the car materials and both shaders, and gives one object a renderer and a switch
 * with materials of its own. Each test sets the switch's flags, calls Apply directly and reads the
 * result from the renderers, so no frame has to be stepped.
 */
#include "TestSupport.h"

#include "car/DayNightMatSwitch.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "game/AssetContainer.h"

#include <gtest/gtest.h>

namespace {

class DayNightLook : public ::testing::Test {
protected:
    void SetUp() override {
        // The container supplies the car materials and the shaders, while the switch holds only
        // its own pair. It is filled before any test calls Apply.
        AssetContainer* assets = m_runner.GetScene().CreateObject("Assets")->AddComponent<AssetContainer>();
        assets->m_dayCarMat = Named("day car");
        assets->m_nightCarMat = Named("night car");
        assets->m_dayShader = Shader::Get(ShaderKind::Day);
        assets->m_nightShader = Shader::Get(ShaderKind::Night);
        m_object = m_runner.GetScene().CreateObject("House");
        m_renderer = m_object->AddComponent<MeshRenderer>();
        m_look = m_object->AddComponent<DayNightMatSwitch>();
        m_look->m_renderer = m_renderer;
        m_look->m_dayMat = Named("day own");
        m_look->m_nightMat = Named("night own");
    }
    // Makes a new material on each call, told apart by its name. All start with the day shader, so
    // a night shader found later can only have come from Apply.
    static std::shared_ptr<Material> Named(const char* name) {
        auto m = std::make_shared<Material>(Shader::Get(ShaderKind::Day));
        m->SetName(name);
        return m;
    }
    SceneRunner m_runner;
    SceneObject* m_object = nullptr;
    MeshRenderer* m_renderer = nullptr;
    DayNightMatSwitch* m_look = nullptr;
};

TEST_F(DayNightLook, CarMaterialWinsOverTheOwnOneByDayAndByNight) {
    struct Case {
        bool own, car, night;
        const char* want;
    } const cases[] = {
        {true, false, false, "day own"}, {true, false, true, "night own"}, {false, true, true, "night car"},
        {true, true, false, "day car"},  {true, true, true, "night car"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // Starts every case from a neutral material, so that a result left by the case before
        // cannot pass for this one's.
        m_renderer->SetSharedMaterial(Named("scene"));
        m_look->m_useLocalMat = c.own;
        m_look->m_useCarMat = c.car;
        m_look->Apply(c.night);
        EXPECT_EQ(m_renderer->SharedMaterial()->Name(), c.want);
    }
}

TEST_F(DayNightLook, NightShaderAndColourGoToEveryActiveMeshBelow) {
    SceneObject* roof = m_runner.GetScene().CreateObject("Roof", &m_object->GetTransform());
    MeshRenderer* roofMesh = roof->AddComponent<MeshRenderer>();
    SceneObject* hidden = m_runner.GetScene().CreateObject("Sign", &m_object->GetTransform());
    MeshRenderer* hiddenMesh = hidden->AddComponent<MeshRenderer>();
    hidden->SetActive(false);
    // One material on both renderers, so that a change made to it directly, and not to a copy,
    // would show in the check on the original at the end.
    const auto shared = Named("shared");
    m_renderer->SetSharedMaterial(shared);
    roofMesh->SetSharedMaterial(shared);
    m_look->m_useDayNightShader = true;
    m_look->m_nightShaderColor = Color(0.2f, 0.3f, 0.4f, 1);

    m_look->Apply(true);
    // Reaches the object's own mesh and the one on its child, since Apply is called just once, on
    // the parent.
    for (MeshRenderer* r : {m_renderer, roofMesh}) {
        EXPECT_EQ(r->SharedMaterial()->GetShader(), Shader::Get(ShaderKind::Night));
        EXPECT_EQ(r->SharedMaterial()->MainColor(), Color(0.2f, 0.3f, 0.4f, 1));
    }
    EXPECT_EQ(shared->GetShader(), Shader::Get(ShaderKind::Day)) << "each renderer changes its own copy";
    EXPECT_FALSE(hiddenMesh->HasOwnMaterial()) << "inactive meshes are left alone";
}

} // namespace
