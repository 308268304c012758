#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <memory>

class AudioClip;

/// Plays one clip on its object. Playing again restarts it; copies of the object sound together.
/// A delayed start counts as playing from the call. Deactivating or destroying the object stops it.
class AudioSource : public Component {
public:
    const std::shared_ptr<const AudioClip>& Clip() const { return m_clip; }
    void SetClip(std::shared_ptr<const AudioClip> clip) { m_clip = std::move(clip); }
    /// 0..1.
    float Volume() const { return m_volume; }
    void SetVolume(float volume);
    /// Speed and pitch factor, clamped to the backend's range when it plays.
    float Pitch() const { return m_pitch; }
    void SetPitch(float pitch) { m_pitch = pitch; }
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }

    void Play();
    /// Starts after this many seconds of game time; 0 or less plays now.
    void PlayDelayed(float seconds);
    void Stop();
    bool IsPlaying() const;

    /// Plays when "playOnAwake" is set in content.
    void OnEnable() override;
    void Update() override;
    void OnDisable() override { Stop(); }

    static void Reflect(TypeBuilder<AudioSource>& t);

private:
    void StartVoice(double startTime);

    std::shared_ptr<const AudioClip> m_clip;
    float m_volume = 1;
    float m_pitch = 1;
    bool m_loop = false;
    bool m_playOnAwake = false;
    AudioBackend::VoiceId m_voice = 0;
    double m_scheduledStart = -1; ///< game seconds of a delayed start not yet begun; < 0 for none
};
