#pragma once

#include <cstdint>
#include <string>

class AudioClip;

/// Where audio sources sound: the SDL2_mixer device, or a silent stand-in that keeps the same
/// playing states on game time (headless runs, machines without a sound device). One backend
/// serves the whole program; it is the silent one until a device opens.
class AudioBackend {
public:
    using VoiceId = uint64_t; ///< 0 is never a voice

    virtual ~AudioBackend() = default;

    /// Starts a clip on a voice of its own, so several voices of one clip overlap. `startTime`
    /// is the game time the sound was due (a delayed start may be picked up a little later).
    /// Returns 0 when it cannot sound.
    virtual VoiceId Start(const AudioClip& clip, float volume, float pitch, bool loop, double startTime) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    /// 0..1.
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual bool IsSilent() const = 0;

    static AudioBackend& Current();
    /// Stops every voice and goes silent (always for --headless).
    static void UseSilent();
    /// Opens the sound device with SDL2_mixer; false with a message, staying silent, when none opens.
    static bool OpenDevice(std::string& error);
    /// Closes the device if open; the backend is silent afterwards.
    static void Shutdown();

    /// Pitches outside this range are clamped.
    static constexpr float kMinPitch = 0.1f;
    static constexpr float kMaxPitch = 3.0f;
};
