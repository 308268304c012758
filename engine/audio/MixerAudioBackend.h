#pragma once

#include "engine/audio/AudioBackend.h"

#include <vector>

/// Voices on SDL2_mixer channels: each start takes a free channel (more are made when all are
/// busy), so copies of one clip sound together.
class MixerAudioBackend : public AudioBackend {
public:
    /// Opens the device; false with a message when it does not open.
    bool Open(std::string& error);
    void Close();
    ~MixerAudioBackend() override { Close(); }

    VoiceId Start(const AudioClip& clip, float volume, float pitch, bool loop, double startTime) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsSilent() const override { return false; }

    static constexpr int kInitialChannels = 32;
    static constexpr int kMaxChannels = 256;

private:
    /// The channel that still plays this voice, or -1.
    int ChannelOf(VoiceId voice) const;

    bool m_open = false;
    bool m_ownsAudioSubsystem = false;
    std::vector<VoiceId> m_channelVoice; ///< the voice each channel was last given
    VoiceId m_nextId = 1;
};
