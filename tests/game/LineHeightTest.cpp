#include "TestSupport.h"

#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "game/LineHeight.h"

#include <gtest/gtest.h>

namespace {

/// A preview marker above a ground of boxes: a ramp surface, another tagged surface, nothing.
class MarkerRays : public ::testing::Test {
protected:
    void SetUp() override {
        Layers::SetName(8, "Raycast");
        Box("Ramp", "TramplinBound", 8, Vec3(0, 0.5f, 0));   // top at 1.0
        Box("Kerb", "Untagged", 8, Vec3(10, 1.5f, 0));       // top at 2.0
        Box("Roof", "TramplinBound", 0, Vec3(20, 1.0f, 0));  // not on the ray layer
        Box("Deep", "TramplinBound", 8, Vec3(30, -1.0f, 0)); // top at -0.5: 5.5 below the ray
        m_marker = m_runner.GetScene().CreateObject("Marker")->AddComponent<LineHeight>();
        m_runner.StepFrame(); // the colliders join the physics world
    }
    void Box(const char* name, const char* tag, int layer, const Vec3& centre) {
        SceneObject* o = m_runner.GetScene().CreateObject(name);
        o->SetTag(tag);
        o->SetLayer(layer);
        o->GetTransform().SetPosition(centre);
        o->AddComponent<BoxCollider>()->SetSize(Vec3(4, 1, 4));
    }
    void RayAt(float x) {
        m_marker->GetTransform().SetPosition(Vec3(x, -100, 0)); // only x and z count
        m_marker->UpdateRay();
    }
    SceneRunner m_runner;
    LineHeight* m_marker = nullptr;
};

TEST_F(MarkerRays, FindRampsAndTheirHeight) {
    RayAt(0);
    EXPECT_TRUE(m_marker->m_isOnTrampoline);
    EXPECT_NEAR(m_marker->y, 1.0f + 0.2f, 1e-4f) << "surface height plus the point height";
    RayAt(10);
    EXPECT_FALSE(m_marker->m_isOnTrampoline);
    EXPECT_NEAR(m_marker->y, 1.2f, 1e-4f) << "another surface keeps the last ramp height";
    RayAt(20);
    EXPECT_FALSE(m_marker->m_isOnTrampoline) << "only the Raycast layer is looked at";
    EXPECT_EQ(m_marker->y, 0) << "a ray that hits nothing";
    RayAt(0);
    m_marker->GetTransform().SetPosition(Vec3(30, 0, 0));
    m_marker->UpdateRay();
    EXPECT_EQ(m_marker->y, 0) << "the ray reaches only 5 units down";
}

} // namespace
