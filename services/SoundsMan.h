#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <string_view>
#include <unordered_map>

/// Sound effects by name: the audio sources of the children of the sound object, keyed by the
/// child's name. A sound still playing is not cut off when asked for again: a copy plays beside it.
class SoundsMan : public Component {
public:
    static SoundsMan* Instance() { return _instance.Get(); }

    /// Plays the named sound, after `delay` seconds when positive. False when muted or unknown.
    static bool Play(std::string_view name, float delay = 0);
    /// The same on a copy whose pitch is multiplied by `pitch`.
    static bool PlayPitch(std::string_view name, float pitch, float delay = 0);
    /// Stops the table's own source (not its copies). False when muted or unknown.
    static bool Stop(std::string_view name);
    /// While muted nothing starts; sounds already playing go on.
    static void MuteSFX(bool mute) { m_sfxMute = mute; }
    static bool IsMuted() { return m_sfxMute; }

    void Awake() override;
    void Start() override;
    static void Reflect(TypeBuilder<SoundsMan>& t);

    /// A copy made for an overlapping request lives this much longer than its delay.
    static constexpr float kCopyLifetime = 2.0f;

private:
    static AudioSource* Find(std::string_view name);
    /// A copy of the source's object under the sound object, destroyed after delay + 2 s.
    AudioSource* MakeCopy(AudioSource& source, float delay);
    Routine DestroyLater(Ref<SceneObject> object, float seconds);

    static inline std::unordered_map<std::string, Ref<AudioSource>> m_clips;
    static inline bool m_sfxMute = false;
    static inline Ref<SoundsMan> _instance;
};
