/*
 * Sounds are requested by name through SoundsMan's static calls, and the scene tree is inspected
 * to see which AudioSource plays. Two named children serve as the sound table, and copies show up
 * as further children, so the child count tells how many copies are alive. Time moves by the
 * runner's frames, which is how a copy's end is reached.
 */
#include "game/GameSceneFixture.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "services/SoundsMan.h"

namespace {

/// A sound object with two named sounds, as in the game scene.
class Sounds : public FreshPlayer {
protected:
    // The children must stand before SoundsMan runs its first frame, as that is when it fills its
    // table. Both share one clip.
    void SetUp() override {
        FreshPlayer::SetUp();
        std::string error;
        m_clip = AudioClip::Load("sounds/coin.wav", error); // 0.47 s
        ASSERT_TRUE(m_clip) << error;
        Scene& scene = m_runner.GetScene();
        m_root = scene.CreateObject("Sounds");
        for (const char* name : {"coin", "car_start"}) {
            SceneObject* child = scene.CreateObject(name, &m_root->GetTransform());
            child->AddComponent<AudioSource>()->SetClip(m_clip);
        }
        m_root->AddComponent<SoundsMan>();
        m_runner.StepFrame(); // the table is filled when the component first runs
    }
    AudioSource& Source(const char* name) { return *m_root->FindChild(name)->GetComponent<AudioSource>(); }
    // At rest this is 2, so the first copy is the child at index 2.
    size_t Children() const { return m_root->GetTransform().ChildCount(); }

    SceneRunner m_runner;
    SceneObject* m_root = nullptr;
    std::shared_ptr<const AudioClip> m_clip;
};

TEST_F(Sounds, OverlappingRequestsPlayOnACopyThatGoesAway) {
    EXPECT_TRUE(SoundsMan::Play("coin"));
    EXPECT_TRUE(Source("coin").IsPlaying());
    EXPECT_EQ(Children(), 2u) << "the first request plays the table's own source";
    EXPECT_TRUE(SoundsMan::Play("coin"));
    ASSERT_EQ(Children(), 3u) << "the second plays a copy beside it";
    AudioSource* copy = m_root->GetTransform().GetChild(2)->GetSceneObject().GetComponent<AudioSource>();
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_TRUE(Source("coin").IsPlaying());
    // Just past the 2 s a copy lives, and well past the 0.47 s of the clip.
    m_runner.RunFor(2.1f);
    EXPECT_EQ(Children(), 2u) << "the copy is destroyed 2 s after its start";
}

TEST_F(Sounds, DelayedCopyLivesTwoSecondsPastItsDelay) {
    // Takes the table's own source, so the delayed request below has to make a copy.
    SoundsMan::Play("coin");
    EXPECT_TRUE(SoundsMan::Play("coin", 0.5f));
    // The copy should go at 0.5 + 2 = 2.5 s: it is still there at 2.3 s and gone at 2.6 s.
    m_runner.RunFor(2.3f);
    EXPECT_EQ(Children(), 3u);
    m_runner.RunFor(0.3f);
    EXPECT_EQ(Children(), 2u);
}

TEST_F(Sounds, MuteStopsNewSoundsOnly) {
    SoundsMan::Play("coin");
    SoundsMan::MuteSFX(true);
    EXPECT_FALSE(SoundsMan::Play("car_start"));
    EXPECT_FALSE(Source("car_start").IsPlaying());
    EXPECT_TRUE(Source("coin").IsPlaying()) << "what plays goes on";
    // Stop is refused too while muted, though the coin sound is playing; the same call succeeds
    // once the mute is off.
    EXPECT_FALSE(SoundsMan::Stop("coin"));
    SoundsMan::MuteSFX(false);
    EXPECT_TRUE(SoundsMan::Stop("coin"));
    EXPECT_FALSE(Source("coin").IsPlaying());
}

TEST_F(Sounds, UnknownNamesAreRefused) {
    EXPECT_FALSE(SoundsMan::Play("horn"));
    EXPECT_FALSE(SoundsMan::PlayPitch("horn", 2));
    EXPECT_FALSE(SoundsMan::Stop("horn"));
}

TEST_F(Sounds, PitchedPlayUsesACopyAndLeavesTheSourceAlone) {
    Source("coin").SetPitch(0.8f);
    EXPECT_TRUE(SoundsMan::PlayPitch("coin", 1.5f));
    ASSERT_EQ(Children(), 3u);
    AudioSource* copy = m_root->GetTransform().GetChild(2)->GetSceneObject().GetComponent<AudioSource>();
    // The pitch asked for multiplies the source's own: 0.8 * 1.5 = 1.2.
    EXPECT_FLOAT_EQ(copy->Pitch(), 1.2f);
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_FLOAT_EQ(Source("coin").Pitch(), 0.8f);
    // Unlike Play, the pitched call takes a copy even when the table's source is idle.
    EXPECT_FALSE(Source("coin").IsPlaying());
}

} // namespace
