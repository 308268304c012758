/*
 * Controls one voice on the current backend, started at once or at a scheduled game time.
 * PlayDelayed records the due time and Update starts the voice when it comes. Stop clears both the
 * schedule and the voice, and new plays go through it first, so a source does not overlap itself.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

void AudioSource::SetVolume(float volume) {
    m_volume = volume;
    if (m_voice) AudioBackend::Current().SetVolume(m_voice, volume);
}

void AudioSource::StartVoice(double startTime) {
    // Cleared before the clip check, so a missing clip is logged once and not on every Update.
    m_scheduledStart = -1;
    if (!m_clip) {
        Log::Write("AudioSource '" + GetSceneObject().Name() + "': no clip to play");
        return;
    }
    m_voice = AudioBackend::Current().Start(*m_clip, m_volume, m_pitch, m_loop, startTime);
}

void AudioSource::Play() {
    Stop();
    // A disabled source has its old sound stopped but starts no new one.
    if (!IsActiveAndEnabled()) return;
    StartVoice(Time::TimeSinceStartPrecise());
}

void AudioSource::PlayDelayed(float seconds) {
    // Written as a negation so that NaN also plays now.
    if (!(seconds > 0)) {
        Play();
        return;
    }
    Stop();
    if (!IsActiveAndEnabled()) return;
    m_scheduledStart = Time::TimeSinceStartPrecise() + seconds;
}

void AudioSource::Stop() {
    m_scheduledStart = -1;
    if (m_voice) AudioBackend::Current().Stop(m_voice);
    m_voice = 0;
}

bool AudioSource::IsPlaying() const {
    if (m_scheduledStart >= 0) {
        // Not begun yet, or due and waiting for this frame's tick: playing exactly as it will be.
        double now = Time::TimeSinceStartPrecise();
        if (now < m_scheduledStart || m_loop) return m_clip != nullptr;
        float pitch = std::clamp(m_pitch, AudioBackend::kMinPitch, AudioBackend::kMaxPitch);
        // Due at 10 s, a 2 s clip at pitch 2 counts as playing until 11 s, even if Update has not
        // yet started it.
        return m_clip && now < m_scheduledStart + m_clip->Length() / pitch;
    }
    return m_voice && AudioBackend::Current().IsPlaying(m_voice);
}

void AudioSource::OnEnable() {
    if (m_playOnAwake) Play();
}

void AudioSource::Update() {
    // Passes the due time, not the current one, so a late frame does not shift the end the silent
    // backend works out.
    if (m_scheduledStart >= 0 && Time::TimeSinceStartPrecise() >= m_scheduledStart)
        StartVoice(m_scheduledStart);
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::m_clip)
        .Field("volume", &AudioSource::m_volume)
        .Field("pitch", &AudioSource::m_pitch)
        .Field("loop", &AudioSource::m_loop)
        .Field("playOnAwake", &AudioSource::m_playOnAwake)
        .Method("Play", &AudioSource::Play)
        .Method("PlayDelayed", &AudioSource::PlayDelayed)
        .Method("Stop", &AudioSource::Stop);
}

REGISTER_TYPE(AudioSource);
