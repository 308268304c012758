/*
 * Plays clips on SDL2_mixer channels and hands out ids that outlast them. Start records the new id
 * in its channel's slot, replacing the previous one. The other calls look the id up, so an id
 * whose channel has finished or been reused has no effect on the sound there now.
 */
#include "engine/audio/MixerAudioBackend.h"

#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace {
int MixerVolume(float volume) {
    // Scales to SDL's 0 to 128: 0.5 gives 64, and anything above 1 gives 128.
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
} // namespace

bool MixerAudioBackend::Open(std::string& error) {
    if (m_open) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio subsystem: ") + SDL_GetError();
            return false;
        }
        // Remembered so that an audio subsystem somebody else started is not shut down here.
        m_ownsAudioSubsystem = true;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = std::string("no sound device: ") + Mix_GetError();
        if (m_ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_ownsAudioSubsystem = false;
        return false;
    }
    Mix_AllocateChannels(kInitialChannels);
    m_channelVoice.assign(kInitialChannels, 0);
    m_open = true;
    return true;
}

void MixerAudioBackend::Close() {
    if (!m_open) return;
    Mix_HaltChannel(-1);
    // Must come after the halt, so no channel is playing a chunk, and before Mix_CloseAudio, while
    // the mixer can still free them.
    AudioClip::ReleaseAllMixerChunks();
    Mix_CloseAudio();
    if (m_ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_ownsAudioSubsystem = false;
    m_channelVoice.clear();
    m_open = false;
}

AudioBackend::VoiceId MixerAudioBackend::Start(const AudioClip& clip, float volume, float pitch, bool loop,
                                               double) {
    if (!m_open) return 0;
    Mix_Chunk* chunk = clip.MixerChunk(std::clamp(pitch, kMinPitch, kMaxPitch));
    if (!chunk) return 0;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // No channel was free: the count doubles from 32 through 64 and 128 to 256. With all 256 busy
    // the start fails and returns 0.
    if (channel < 0 && m_channelVoice.size() < static_cast<size_t>(kMaxChannels)) {
        int more = std::min<int>(kMaxChannels, static_cast<int>(m_channelVoice.size()) * 2);
        Mix_AllocateChannels(more);
        m_channelVoice.resize(static_cast<size_t>(more), 0);
        channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (channel < 0 || static_cast<size_t>(channel) >= m_channelVoice.size()) return 0;
    // Set on every start, because a reused channel keeps the volume of its last voice.
    Mix_Volume(channel, MixerVolume(volume));
    VoiceId id = m_nextId++;
    m_channelVoice[static_cast<size_t>(channel)] = id;
    return id;
}

int MixerAudioBackend::ChannelOf(VoiceId voice) const {
    if (voice == 0) return -1;
    for (size_t i = 0; i < m_channelVoice.size(); ++i) {
        // The slot still holds the id after the sound ends, so the mixer is asked whether the
        // channel is playing.
        if (m_channelVoice[i] == voice) return Mix_Playing(static_cast<int>(i)) ? static_cast<int>(i) : -1;
    }
    return -1;
}

void MixerAudioBackend::Stop(VoiceId voice) {
    if (int ch = ChannelOf(voice); ch >= 0) Mix_HaltChannel(ch);
}

bool MixerAudioBackend::IsPlaying(VoiceId voice) const {
    return ChannelOf(voice) >= 0;
}

void MixerAudioBackend::SetVolume(VoiceId voice, float volume) {
    if (int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, MixerVolume(volume));
}
