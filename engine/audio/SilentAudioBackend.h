#pragma once

#include "engine/audio/AudioBackend.h"

#include <string>
#include <vector>

/// Plays nothing, but a voice is playing for exactly the clip's length over its pitch of game
/// time after its start (for ever when it loops, until stopped). Tests read the voices it started.
class SilentAudioBackend : public AudioBackend {
public:
    struct Voice {
        VoiceId id;
        std::string clip;
        double start; ///< game seconds
        double end;   ///< game seconds; infinity while looping
        float volume;
        float pitch;
    };

    VoiceId Start(const AudioClip& clip, float volume, float pitch, bool loop, double startTime) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsSilent() const override { return true; }

    /// Voices playing at the current game time.
    int PlayingCount() const;
    /// Every voice started since the last Clear, oldest first (at most kMaxVoices are kept).
    const std::vector<Voice>& Voices() const { return m_voices; }
    void Clear() { m_voices.clear(); }
    static constexpr size_t kMaxVoices = 4096;

private:
    template <class Self> static auto Find(Self& self, VoiceId id) -> decltype(&self.m_voices[0]);

    std::vector<Voice> m_voices;
    VoiceId m_nextId = 1;
};
