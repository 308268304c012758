/*
 * Builds a small scene in which a real car can drive without the game around it. Setup makes the
 * skins, the sounds, a level with three path markers and a finish, then steps one frame; a test
 * then spawns a car, which is wired to those markers by hand, and steps frames until something
 * happens. Helpers report which sounds play and how many copies of them exist. The scene belongs
 * to the runner, so everything found through it lasts only until teardown.
 */
#pragma once

#include "car/Hero.h"
#include "car/SkinChange.h"
#include "effects/EffectProc.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefab.h"
#include "game/AssetContainer.h"
#include "game/GameSceneFixture.h"
#include "services/SoundsMan.h"

#include <gtest/gtest.h>

// Compares each axis on its own, and a difference of exactly eps passes. A NaN fails, since it
// compares false. The result carries both vectors, so a failed EXPECT_TRUE prints them.
inline ::testing::AssertionResult NearVec(const Vec3& got, const Vec3& want, float eps) {
    if (glm::all(glm::lessThanEqual(glm::abs(got - want), Vec3(eps)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

/// The real car template on a straight 30-unit road along +z (or bent by the middle marker), with
/// the real skins and the car's sounds, stepped like the headless runner. No game driver: the
/// car's parent stands in for the level.
class CarScene : public FreshPlayer {
protected:
    // Each name serves as file name and as child name, and the length of the list is the baseline
    // for SoundCopies: a name added here needs its .wav file.
    static constexpr const char* kSounds[] = {"car_start",      "car_stop",      "car_crash",
                                              "car_crash_hole", "car_crash_car", "car_jump"};

    void SetUp() override {
        FreshPlayer::SetUp();
        m_runner = std::make_unique<SceneRunner>();
        Scene& scene = m_runner->GetScene();
        std::string error;

        SceneObject* assets = scene.CreateObject("Assets");
        auto* container = assets->AddComponent<AssetContainer>();
        for (const char* path :
             {"prefabs/skins/skin_01.json", "prefabs/skins/skin_02.json", "prefabs/skins/skin_03.json"}) {
            Skin skin;
            skin.skinPrefab = Prefab::Load(path, error);
            ASSERT_TRUE(skin.skinPrefab) << error;
            container->m_skins.push_back(skin);
        }
        m_sounds = scene.CreateObject("Sounds");
        for (const char* name : kSounds) {
            SceneObject* child = scene.CreateObject(name, &m_sounds->GetTransform());
            auto clip = AudioClip::Load(std::string("sounds/") + name + ".wav", error);
            ASSERT_TRUE(clip) << error;
            child->AddComponent<AudioSource>()->SetClip(clip);
        }
        // Added once its children and their clips are in place, so that it finds the complete set
        // whenever it looks for them.
        m_sounds->AddComponent<SoundsMan>();

        m_level = scene.CreateObject("Level");
        m_path = scene.CreateObject("Path", &m_level->GetTransform());
        const char* names[] = {"1", "2", "3"};
        for (int i = 0; i < 3; ++i) {
            m_markers[i] = &scene.CreateObject(names[i], &m_path->GetTransform())->GetTransform();
            // The markers stand at z = 0, 15 and 30, the last one level with the finish.
            m_markers[i]->SetPosition(Vec3(0, 0, 15.0f * i));
        }
        m_finish = &scene.CreateObject("Finish", &m_level->GetTransform())->GetTransform();
        m_finish->SetPosition(Vec3(0, 0, 30));
        m_runner->StepFrame();
    }
    void TearDown() override {
        // Teardown goes in the reverse order of setup: the scene and its objects first, then the
        // cached prefabs they were made from, and the player's state last.
        m_runner.reset();
        Prefab::ClearCache();
        FreshPlayer::TearDown();
    }

    /// A fresh car at the start, pointed at the markers and ready, as its stage leaves it.
    Hero& SpawnCar(const Vec3& middleOffset = Vec3(0)) {
        // Set on every call, so a car spawned without an offset gets the straight road back after
        // a bent one. An offset of (5, 0, 0) puts the marker at (5, 0, 15).
        m_markers[1]->SetPosition(Vec3(0, 0, 15) + middleOffset);
        std::string error;
        auto prefab = Prefab::Load("prefabs/hero.json", error);
        EXPECT_TRUE(prefab) << error;
        SceneObject* car = prefab->Instantiate(Vec3(0), Math::Identity(), &m_level->GetTransform());
        // From here on the helpers speak of this car; one spawned earlier stays in the level but
        // is no longer reached through m_hero.
        m_hero = car->GetComponent<Hero>();
        m_hero->parabola->ParabolaRoot = m_path;
        m_hero->SetCarMovePos(m_markers[0]->Position(), m_markers[2]->Position());
        m_hero->m_finishPoint = m_finish;
        m_hero->SetReady(true);
        m_hero->m_isActive = true;
        return *m_hero;
    }
    void Frame() { m_runner->StepFrame(); }
    Scene& GetScene() { return m_runner->GetScene(); }
    void RunFor(float seconds) { m_runner->RunFor(seconds); }
    /// Frames until the condition holds; false after `limit` seconds.
    template <class Fn> bool RunUntil(Fn&& done, float limit = 3.0f) {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // test after the loop catches a condition met by the very last frame.
        for (float t = 0; t < limit; t += App::kHeadlessFrameTime) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    bool Playing(const char* sound) const {
        // Looks at the original child only, not at copies made for overlapping plays. The name
        // must be one from kSounds, because the child is used without a check.
        return m_sounds->FindChild(sound)->GetComponent<AudioSource>()->IsPlaying();
    }
    /// Copies made for overlapping plays: a sound played twice at once makes one.
    size_t SoundCopies() const { return m_sounds->GetTransform().ChildCount() - std::size(kSounds); }
    // Follows the pointers anew at each call instead of keeping the object, and needs SpawnCar to
    // have run first.
    SceneObject& Model() const { return m_hero->m_carSkin->m_car->GetSceneObject(); }

    // Owns the scene and with it the objects behind the plain pointers below, which must not be
    // used once this is reset.
    std::unique_ptr<SceneRunner> m_runner;
    SceneObject* m_sounds = nullptr;
    SceneObject* m_level = nullptr;
    SceneObject* m_path = nullptr;
    Transform* m_markers[3] = {};
    Transform* m_finish = nullptr;
    Ref<Hero> m_hero;
};
