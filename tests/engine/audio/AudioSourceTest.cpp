/*
 * Checks sound playback without a sound device, by reading the voices that a silent backend
 * records, with their start and end times, while a simulated clock advances. The fixture installs
 * that backend, decodes a generated half-second WAV and steps a scene frame by frame, so that
 * playing states can be compared with game time. The other tests go straight to the clip loader:
 * bad input must give null and a message, and loading one path twice must give the same clip.
 */
#include "engine/audio/AudioSource.h"
#include "TestSupport.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/data/Content.h"
#include "engine/data/Prefab.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class SilentAudio : public ::testing::Test {
protected:
    void SetUp() override {
        AudioBackend::UseSilent();
        std::string bytes = SilentWav(4000, 8000); // half a second
        std::string error;
        clip = AudioClip::FromWav("half.wav", bytes.data(), bytes.size(), error);
        ASSERT_TRUE(clip) << error;
        // The cast gives null when another kind of backend is current. A failed assertion in SetUp
        // keeps the test body from running, so the tests can use this pointer without checking it.
        silent = dynamic_cast<SilentAudioBackend*>(&AudioBackend::Current());
        ASSERT_NE(silent, nullptr);
    }
    void TearDown() override { AudioBackend::UseSilent(); }

    AudioSource* MakeSource(const std::string& name) {
        auto* s = runner.GetScene().CreateObject(name)->AddComponent<AudioSource>();
        s->SetClip(clip);
        return s;
    }
    /// Frames of 1/60 s until the game clock reaches `seconds`.
    void RunUntil(double seconds) {
        // The small tolerance absorbs rounding in the summed frame times. Twelve frames of 1/60 s
        // may add up to just under 0.2, and without it a thirteenth frame would run.
        while (Time::TimeSinceStartPrecise() + 1e-9 < seconds)
            runner.StepFrame();
    }

    SceneRunner runner;
    std::shared_ptr<const AudioClip> clip;
    SilentAudioBackend* silent = nullptr;
};

TEST_F(SilentAudio, CopiesOfOneClipOverlapForTheClipsLength) {
    EXPECT_DOUBLE_EQ(clip->Length(), 0.5);
    AudioSource* first = MakeSource("a");
    first->Play();
    RunUntil(0.2);
    // A copy of the playing object, as a sound set does for a sound asked for again.
    SceneObject* copy = Instantiate(first->GetSceneObject(), Vec3(0), Math::Identity());
    AudioSource* second = copy->GetComponent<AudioSource>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Clip(), clip);
    EXPECT_FALSE(second->IsPlaying()); // the copy does not inherit the playing state
    second->Play();
    EXPECT_EQ(silent->PlayingCount(), 2);
    EXPECT_TRUE(first->IsPlaying());

    // The first source plays from 0 to 0.5 and the copy from 0.2 to 0.7, so 0.45 falls within
    // both, 0.55 within the copy only and 0.75 after both.
    RunUntil(0.45);
    EXPECT_TRUE(first->IsPlaying());
    RunUntil(0.55);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    RunUntil(0.75);
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_EQ(silent->PlayingCount(), 0);

    // Playing one source again restarts it rather than adding a voice.
    first->Play();
    first->Play();
    EXPECT_EQ(silent->PlayingCount(), 1);
    // Ended voices stay in this list: the two overlapping plays and the two restarts make four, of
    // which one is still playing.
    EXPECT_EQ(silent->Voices().size(), 4u);
}

TEST_F(SilentAudio, DelayedPitchedLoopedAndStoppedSounds) {
    AudioSource* s = MakeSource("s");
    RunUntil(0.1);
    double now = Time::TimeSinceStartPrecise();
    s->PlayDelayed(0.3f);
    EXPECT_TRUE(s->IsPlaying()); // counts as playing from the call
    EXPECT_EQ(silent->PlayingCount(), 0);
    RunUntil(now + 0.35);
    ASSERT_EQ(silent->Voices().size(), 1u);
    // The voice starts at its due time, not at the frame that noticed it.
    EXPECT_NEAR(silent->Voices()[0].start, now + 0.3, 1e-6);
    // The 0.3 s delay plus the clip's 0.5 s.
    EXPECT_NEAR(silent->Voices()[0].end, now + 0.8, 1e-6);

    s->SetPitch(2);
    s->Play();
    // Pitch 2 halves the playing time, from 0.5 s to 0.25 s. The newest voice is at the back of
    // the list.
    EXPECT_NEAR(silent->Voices().back().end - silent->Voices().back().start, 0.25, 1e-9);

    s->SetLoop(true);
    s->Play();
    // At pitch 2 one pass takes 0.25 s, so after 3 s only a looping sound can still be playing.
    RunUntil(Time::TimeSinceStartPrecise() + 3);
    EXPECT_TRUE(s->IsPlaying());
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());

    s->Play();
    s->GetSceneObject().SetActive(false); // deactivating stops it
    EXPECT_FALSE(s->IsPlaying());
    s->Play(); // and an inactive source does not start
    EXPECT_EQ(silent->PlayingCount(), 0);
}

TEST(AudioClips, BrokenFilesAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"not a WAV file", "hello, world", "not a readable WAV file"},
        {"no samples", SilentWav(0, 8000), "junk.wav:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(AudioClip::FromWav("junk.wav", c.bytes.data(), c.bytes.size(), error), nullptr);
        // Only a fragment of the message is matched. For the clip without samples that is just the
        // name passed to FromWav and a colon.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(AudioClip::Load("sounds/none-such.wav", error), nullptr);
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST(AudioClips, ContentClipsAreLoadedOnceByPath) {
    TempDir dir;
    dir.Write("sounds/beep.wav", SilentWav(800, 8000));
    auto oldRoot = Content::Root();
    Content::SetRoot(dir.Path());
    // Clears what earlier loads left, so that the first load below has to read the file just
    // written.
    AudioClip::ClearCache();
    std::string error;
    auto a = AudioClip::Load("sounds/beep.wav", error);
    auto b = AudioClip::Load("sounds/beep.wav", error);
    // The content root is shared by the whole process. It is put back before the assertions
    // because a failing ASSERT returns at once and would skip the restore.
    Content::SetRoot(oldRoot);
    AudioClip::ClearCache();
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a, b);
    // 800 samples at 8000 per second.
    EXPECT_DOUBLE_EQ(a->Length(), 0.1);
}

} // namespace
