/*
 * Checks how AudioClip decodes Ogg Vorbis data and when a load by WAV name falls back to an Ogg
 * file. The first two tests pass bytes straight to FromOgg, using the real recording or damaged
 * copies of it. The last one goes through Load, so it needs a temporary content root and an empty
 * clip cache.
 */
#include "engine/audio/AudioClip.h"
#include "TestSupport.h"
#include "engine/data/Content.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

/// coin.ogg: content/sounds/coin.wav (22050 Hz, mono, 10363 samples) through oggenc -q 3, as the
/// browser build ships it.
std::string CoinOgg() {
    std::ifstream in(std::filesystem::path(ARCPARK_SOURCE_CONTENT_DIR).parent_path() / "tests" / "engine" /
                         "audio" / "coin.ogg",
                     std::ios::binary);
    std::stringstream bytes;
    // A file that can't be opened leaves the string empty, which the size check in the first test
    // catches.
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(OggClips, AnOggVorbisFileGivesItsRateChannelsAndLength) {
    const std::string bytes = CoinOgg();
    ASSERT_GT(bytes.size(), 1000u);
    std::string error;
    auto clip = AudioClip::FromOgg("coin.ogg", bytes.data(), bytes.size(), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Frequency(), 22050);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_NEAR(clip->Length(), 10363.0 / 22050.0, 1e-3);
}

TEST(OggClips, FilesThatAreNoOggVorbisAreRefusedWithTheirName) {
    const std::string ogg = CoinOgg();
    std::string theora = ogg;
    // Both words have six letters, so the page keeps its length and only the codec's name changes.
    theora.replace(theora.find("vorbis"), 6, "theora");
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // An Ogg page header with one segment takes 28 bytes and the Vorbis identification packet 30,
    // so 58 bytes is exactly the first page, while 40 ends inside the packet. The WAV literal
    // needs its explicit length of 16 because it contains zero bytes.
    const Case cases[] = {
        {"a WAV file", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "x.ogg: not an Ogg file"},
        {"cut inside the first page", ogg.substr(0, 40), "x.ogg: not an Ogg Vorbis file"},
        {"another codec", theora, "x.ogg: not an Ogg Vorbis file"},
        // The identification page alone: its granule position says no sample was coded.
        {"no audio page", ogg.substr(0, 58), "x.ogg: the Ogg Vorbis file holds no sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(AudioClip::FromOgg("x.ogg", c.bytes.data(), c.bytes.size(), error));
        EXPECT_EQ(error, c.message);
    }
}

// The browser build ships "sounds/x.ogg" where a scene names "sounds/x.wav"; a WAV that is there
// is read as before.
TEST(OggClips, AWavThatIsNotThereIsReadFromTheOggBesideIt) {
    TempDir dir;
    const auto oldRoot = Content::Root();
    Content::SetRoot(dir.Path());
    AudioClip::ClearCache();
    dir.Write("sounds/coin.ogg", CoinOgg());
    dir.Write("sounds/both.ogg", CoinOgg());
    dir.Write("sounds/both.wav", SilentWav(4000, 8000));
    std::string error;
    auto coin = AudioClip::Load("sounds/coin.wav", error);
    ASSERT_TRUE(coin) << error;
    EXPECT_EQ(coin->Name(), "sounds/coin.ogg");
    EXPECT_EQ(coin->Frequency(), 22050);
    auto both = AudioClip::Load("sounds/both.wav", error);
    ASSERT_TRUE(both) << error;
    // The two files differ in rate, so 8000 rather than 22050 proves the WAV won.
    EXPECT_EQ(both->Frequency(), 8000);
    EXPECT_FALSE(AudioClip::Load("sounds/missing.wav", error));
    EXPECT_NE(error.find("sounds/missing.wav"), std::string::npos) << error;
    AudioClip::ClearCache();
    Content::SetRoot(oldRoot);
}

} // namespace
