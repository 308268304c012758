/*
 * Imitates playback by storing a start and end time for each voice and comparing them with the
 * game clock when asked. Nothing needs updating per frame, and a voice ends simply because time
 * passes its end.
 */
#include "engine/audio/SilentAudioBackend.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <limits>

AudioBackend::VoiceId SilentAudioBackend::Start(const AudioClip& clip, float volume, float pitch, bool loop,
                                                double startTime) {
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    // A 3 s clip at pitch 1.5 started at 10 s ends at 12 s.
    double end = loop ? std::numeric_limits<double>::infinity() : startTime + clip.Length() / pitch;
    if (m_voices.size() >= kMaxVoices) {
        // Drop the oldest voices that have ended, so a long run does not grow without bound.
        double now = Time::TimeSinceStartPrecise();
        std::erase_if(m_voices, [now](const Voice& v) { return v.end <= now; });
        // If none had ended, the oldest goes even though it is still playing; its id is then
        // unknown and reports as not playing.
        if (m_voices.size() >= kMaxVoices) m_voices.erase(m_voices.begin());
    }
    VoiceId id = m_nextId++;
    m_voices.push_back({id, clip.Name(), startTime, end, volume, pitch});
    return id;
}

template <class Self> auto SilentAudioBackend::Find(Self& self, VoiceId id) -> decltype(&self.m_voices[0]) {
    // Ids rise with the list, so a binary search finds them.
    auto it = std::lower_bound(self.m_voices.begin(), self.m_voices.end(), id,
                               [](const Voice& v, VoiceId wanted) { return v.id < wanted; });
    // The search gives the first id not below the wanted one, which is a different voice if the
    // wanted one was dropped.
    return it != self.m_voices.end() && it->id == id ? &*it : nullptr;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    // The minimum keeps a voice that already ended from being extended to now.
    if (Voice* v = Find(*this, voice)) v->end = std::min(v->end, Time::TimeSinceStartPrecise());
}

bool SilentAudioBackend::IsPlaying(VoiceId voice) const {
    const Voice* v = Find(*this, voice);
    double now = Time::TimeSinceStartPrecise();
    // The end is exclusive, so a voice stopped now is already silent at this same time.
    return v && now >= v->start && now < v->end;
}

void SilentAudioBackend::SetVolume(VoiceId voice, float volume) {
    if (Voice* v = Find(*this, voice)) v->volume = volume;
}

int SilentAudioBackend::PlayingCount() const {
    double now = Time::TimeSinceStartPrecise();
    return static_cast<int>(std::count_if(m_voices.begin(), m_voices.end(),
                                          [now](const Voice& v) { return now >= v.start && now < v.end; }));
}
