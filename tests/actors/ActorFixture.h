/*
 * Builds the scene that actor tests run in: a seeded random generator, a sound object with one
 * loaded clip per name, and helpers to make, load and step. SetUp leaves the scene one frame in.
 * Tests read sounds from the child sources and from the number of children under the sound object.
 */
#pragma once

#include "TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Prefab.h"
#include "game/GameSceneFixture.h"

#include <gtest/gtest.h>

/// An empty scene on a fresh player, stepped like the headless runner, with the sounds the
/// actors play, so a test can count them.
class ActorScene : public FreshPlayer {
protected:
    // Each name is both a file under sounds/ and the child SoundsMan finds it by.
    static constexpr const char* kSounds[] = {"car_police", "car_finish", "prop_trigger", "coin"};

    void SetUp() override {
        FreshPlayer::SetUp();
        Random::Seed(11);
        m_runner = std::make_unique<SceneRunner>();
        std::string error;
        m_sounds = GetScene().CreateObject("Sounds");
        for (const char* name : kSounds) {
            SceneObject* child = GetScene().CreateObject(name, &m_sounds->GetTransform());
            auto clip = AudioClip::Load(std::string("sounds/") + name + ".wav", error);
            ASSERT_TRUE(clip) << error;
            child->AddComponent<AudioSource>()->SetClip(clip);
        }
        // Added after the children, since its table is made from them.
        m_sounds->AddComponent<SoundsMan>();
        Frame();
    }
    void TearDown() override {
        m_runner.reset();
        // The scene and its instances go before the cached prefabs.
        Prefab::ClearCache();
        FreshPlayer::TearDown();
    }
    Scene& GetScene() { return m_runner->GetScene(); }
    void Frame() { m_runner->StepFrame(); }
    void RunFor(float seconds) { m_runner->RunFor(seconds); }
    SceneObject* Make(const std::string& name, const Vec3& pos = Vec3(0), SceneObject* parent = nullptr) {
        SceneObject* o = GetScene().CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        o->GetTransform().SetPosition(pos);
        return o;
    }
    // A failed load fails the test but lets it run on, so the result can be null.
    SceneObject* Load(const std::string& path, const Vec3& pos = Vec3(0)) {
        std::string error;
        auto prefab = Prefab::Load(path, error);
        EXPECT_TRUE(prefab) << error;
        return prefab ? prefab->Instantiate(pos, Math::Identity()) : nullptr;
    }
    // Looks at the child's own source; a copy still playing does not count.
    bool Playing(const char* sound) const {
        return m_sounds->FindChild(sound)->GetComponent<AudioSource>()->IsPlaying();
    }
    /// Copies made for overlapping plays of one sound.
    size_t SoundCopies() const { return m_sounds->GetTransform().ChildCount() - std::size(kSounds); }

    std::unique_ptr<SceneRunner> m_runner;
    SceneObject* m_sounds = nullptr;
};
