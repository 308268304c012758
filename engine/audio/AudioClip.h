#pragma once

#include "engine/core/Reflection.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;

/// A sound loaded from a WAV or an Ogg Vorbis file. The file stays in memory; the mixer gets its
/// own decoded copy the first time the clip plays on a device.
class AudioClip {
public:
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return m_name; }
    /// Seconds at pitch 1.
    double Length() const { return m_length; }
    int Frequency() const { return m_frequency; }
    int Channels() const { return m_channels; }

    /// A WAV file's bytes; `name` is used in messages. Null with a message when they are not a
    /// WAV file SDL can read or hold no sound.
    static std::shared_ptr<const AudioClip> FromWav(std::string name, const void* bytes, size_t size,
                                                    std::string& error);
    /// An Ogg Vorbis file's bytes, the same way; its length comes from its last page.
    static std::shared_ptr<const AudioClip> FromOgg(std::string name, const void* bytes, size_t size,
                                                    std::string& error);
    /// Loads (once) and caches a sound file under the content folder. A build that ships its
    /// sounds compressed (the browser's) has "x.ogg" where the content names "x.wav": that is
    /// read instead.
    static std::shared_ptr<const AudioClip> Load(std::string_view path, std::string& error);
    /// For clip fields: the value is the clip's content path.
    static std::shared_ptr<const AudioClip> LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                                      std::string& error);
    /// Forgets every cached clip (tests; clips in use stay alive).
    static void ClearCache();

    /// The mixer's samples for this clip played at `pitch` (the mixer must be open); null when
    /// they cannot be made. Used by the mixer backend only.
    Mix_Chunk* MixerChunk(float pitch) const;
    /// Frees the mixer's copies before the mixer closes.
    void ReleaseMixerChunks() const;
    /// The same for every clip alive.
    static void ReleaseAllMixerChunks();

private:
    AudioClip() = default;

    std::string m_name;
    std::vector<unsigned char> m_file;
    double m_length = 0;
    int m_frequency = 0;
    int m_channels = 0;
    mutable std::map<int, Mix_Chunk*> m_chunks; ///< by pitch in hundredths
};
