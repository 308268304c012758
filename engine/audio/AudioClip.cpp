/*
 * Loads WAV and Ogg Vorbis sounds and prepares them for SDL2_mixer. Load finds the file and hands
 * its bytes to FromWav or FromOgg, which read the rate, channels and length without the mixer and
 * keep the file's bytes. MixerChunk decodes those bytes when first asked and stores one chunk per
 * pitch. Two shared tables stand behind this: a cache that keeps loaded clips alive by path, and a
 * plain list of living clips through which their chunks can be released together.
 */
#include "engine/audio/AudioClip.h"

#include "engine/data/Content.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {
// std::less<> lets Load search with a string_view without building a string first.
std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> cache;
    return cache;
}
/// Never destroyed: clips held by other static objects may go after this file's statics.
std::vector<const AudioClip*>& LiveClips() {
    static auto* clips = new std::vector<const AudioClip*>();
    return *clips;
}
} // namespace

// Leaves the list of living clips, or ReleaseAllMixerChunks would follow a dangling pointer.
AudioClip::~AudioClip() {
    ReleaseMixerChunks();
    auto& live = LiveClips();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// SDL decodes the file only to check it and measure it; the samples are freed at once and a copy
// of the original bytes is kept, so the caller's buffer may go.
std::shared_ptr<const AudioClip> AudioClip::FromWav(std::string name, const void* bytes, size_t size,
                                                    std::string& error) {
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
    // The 1 makes SDL close rw itself, on failure too.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &samples, &length)) {
        error = name + ": not a readable WAV file (" + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_FreeWAV(samples);
    // Bytes for one sample of every channel: 16-bit stereo gives 16 / 8 * 2 = 4. A file shorter
    // than that holds no sound.
    int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frameBytes <= 0 || spec.freq <= 0 || length < static_cast<Uint32>(frameBytes)) {
        error = name + ": the WAV file holds no sound";
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_name = std::move(name);
    clip->m_file.assign(static_cast<const unsigned char*>(bytes),
                        static_cast<const unsigned char*>(bytes) + size);
    clip->m_frequency = spec.freq;
    clip->m_channels = spec.channels;
    // 176400 bytes at 4 per frame are 44100 frames, which at 44100 Hz last 1 second. The integer
    // division drops an incomplete last frame.
    clip->m_length = static_cast<double>(length / static_cast<Uint32>(frameBytes)) / spec.freq;
    LiveClips().push_back(clip.get());
    return clip;
}

namespace {

// Builds the number byte by byte, so the result does not depend on the machine's byte order: 44 AC
// 00 00 in hex gives 44100.
uint32_t Le32(const unsigned char* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint64_t Le64(const unsigned char* p) {
    return Le32(p) | (uint64_t{Le32(p + 4)} << 32);
}

bool IsOgg(const void* bytes, size_t size) {
    return size >= 4 && std::memcmp(bytes, "OggS", 4) == 0;
}

} // namespace

// Reads the few header fields it needs by hand and decodes no audio, so damage further in is not
// noticed here.
std::shared_ptr<const AudioClip> AudioClip::FromOgg(std::string name, const void* bytes, size_t size,
                                                    std::string& error) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    // The first page holds the identification header alone: "OggS", 27 header bytes and the
    // segment table, then 0x01 "vorbis", the version, the channels and the rate.
    if (size < 28 || !IsOgg(bytes, size)) {
        error = name + ": not an Ogg file";
        return nullptr;
    }
    // Byte 26 counts the entries of the segment table, one byte each. With one entry the body
    // starts at 28, the channels are at 39 and the rate at 40 to 43, which is why body + 16 bytes
    // are required.
    const size_t body = 27 + size_t{b[26]};
    if (size < body + 16 || b[body] != 1 || std::memcmp(b + body + 1, "vorbis", 6) != 0) {
        error = name + ": not an Ogg Vorbis file";
        return nullptr;
    }
    const int channels = b[body + 11];
    const uint32_t rate = Le32(b + body + 12);
    // The last page's granule position is the stream's length in samples.
    uint64_t samples = 0;
    // Searches backwards for the last page. The position takes bytes 6 to 13 of a page, so size -
    // 14 is the last start that can be read whole; the size check above keeps the subtraction from
    // wrapping.
    for (size_t at = size - 14;; --at) {
        if (std::memcmp(b + at, "OggS", 4) == 0) {
            samples = Le64(b + at + 6);
            break;
        }
        if (at == 0) break;
    }
    // A position with every bit set means that no packet ends on that page, so it is not a length.
    if (channels <= 0 || rate == 0 || rate > 384000 || samples == 0 || samples == UINT64_MAX) {
        error = name + ": the Ogg Vorbis file holds no sound";
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_name = std::move(name);
    clip->m_file.assign(b, b + size);
    clip->m_frequency = static_cast<int>(rate);
    clip->m_channels = channels;
    clip->m_length = static_cast<double>(samples) / rate;
    LiveClips().push_back(clip.get());
    return clip;
}

// The cache key is the path asked for, even when an .ogg was read in its place. Failures are not
// cached, so a later call tries again.
std::shared_ptr<const AudioClip> AudioClip::Load(std::string_view path, std::string& error) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::string file(path);
    // Content may name a .wav and ship only the .ogg: "a.wav" then reads "a.ogg". If both exist,
    // the .wav is used.
    if (file.ends_with(".wav")) {
        const std::string ogg = file.substr(0, file.size() - 4) + ".ogg";
        std::error_code ec;
        if (!std::filesystem::exists(Content::Root() / file, ec) &&
            std::filesystem::exists(Content::Root() / ogg, ec))
            file = ogg;
    }
    auto bytes = Content::ReadText(file, error);
    if (!bytes) return nullptr;
    // The first bytes decide the format, not the file's extension.
    auto clip = IsOgg(bytes->data(), bytes->size()) ? FromOgg(file, bytes->data(), bytes->size(), error)
                                                    : FromWav(file, bytes->data(), bytes->size(), error);
    if (clip) cache.emplace(std::string(path), clip);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::LoadAsset(const nlohmann::json& value, LoadContext&,
                                                      std::string& error) {
    if (!value.is_string()) {
        error = "expected the content path of a WAV or Ogg Vorbis file";
        return nullptr;
    }
    return Load(value.get<std::string>(), error);
}

// Clips still held elsewhere live on, but the next Load of their path makes a new object.
void AudioClip::ClearCache() {
    Cache().clear();
}

// Pitches are told apart in hundredths, so 1.256 and 1.26 share key 126. The clip owns the chunk
// it returns. Null means the file could not be decoded; if only the resampling fails, the caller
// gets the sound at normal pitch.
Mix_Chunk* AudioClip::MixerChunk(float pitch) const {
    int key = static_cast<int>(std::lround(pitch * 100));
    if (auto it = m_chunks.find(key); it != m_chunks.end()) return it->second;

    Mix_Chunk* base = nullptr;
    if (auto it = m_chunks.find(100); it != m_chunks.end()) {
        base = it->second;
    } else {
        // The mixer converts to the open device's format while loading, so the chunk fits that
        // device only.
        base = Mix_LoadWAV_RW(SDL_RWFromConstMem(m_file.data(), static_cast<int>(m_file.size())), 1);
        if (!base) return nullptr;
        m_chunks[100] = base;
    }
    if (key == 100) return base;

    // Another pitch: resample as if the device's rate were pitch times higher, so the sound
    // plays faster and higher (or slower and lower).
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels)) return base;
    SDL_AudioCVT cvt;
    // At pitch 1.5 and a 44100 Hz device the samples are declared as 66150 Hz; converting them to
    // 44100 leaves two thirds as many, which play 1.5 times as fast.
    int from = std::max(1, static_cast<int>(std::lround(frequency * (key / 100.0))));
    if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), from, format,
                          static_cast<Uint8>(channels), frequency) < 0) {
        // The base is returned without being stored under this key: stored twice, it would be
        // freed twice.
        return base;
    }
    cvt.len = static_cast<int>(base->alen);
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len times
    // len_mult.
    std::vector<Uint8> buffer(static_cast<size_t>(cvt.len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(buffer.data(), base->abuf, base->alen);
    cvt.buf = buffer.data();
    if (SDL_ConvertAudio(&cvt) < 0) return base;
    // The chunk takes over this memory without copying it, and the mixer frees it with SDL_free,
    // so it must come from SDL_malloc.
    auto* data = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len_cvt)));
    if (!data) return base;
    std::memcpy(data, buffer.data(), static_cast<size_t>(cvt.len_cvt));
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(data, static_cast<Uint32>(cvt.len_cvt));
    if (!chunk) {
        SDL_free(data);
        return base;
    }
    chunk->allocated = 1; // Mix_FreeChunk frees the samples too
    m_chunks[key] = chunk;
    return chunk;
}

// The clips stay usable: their file bytes remain, and MixerChunk builds new chunks from them when
// asked.
void AudioClip::ReleaseAllMixerChunks() {
    for (const AudioClip* clip : LiveClips())
        clip->ReleaseMixerChunks();
}

void AudioClip::ReleaseMixerChunks() const {
    for (auto& [key, chunk] : m_chunks)
        Mix_FreeChunk(chunk);
    // Emptied so that no freed chunk can be found or freed again.
    m_chunks.clear();
}
