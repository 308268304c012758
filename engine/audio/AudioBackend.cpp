/*
 * Keeps both backends in one static and points callers at whichever serves now. The pointer moves
 * to the mixer after its device has opened, so a failed open leaves the silent backend in place.
 */
#include "engine/audio/AudioBackend.h"

#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"

#include <memory>

namespace {
struct Backends {
    SilentAudioBackend silent;
    std::unique_ptr<MixerAudioBackend> mixer;
    AudioBackend* current = &silent;
};
Backends& State() {
    static Backends b;
    return b;
}
} // namespace

AudioBackend& AudioBackend::Current() {
    return *State().current;
}

void AudioBackend::UseSilent() {
    Shutdown();
    State().silent.Clear();
}

bool AudioBackend::OpenDevice(std::string& error) {
    Backends& b = State();
    if (b.mixer) return true;
    auto mixer = std::make_unique<MixerAudioBackend>();
    if (!mixer->Open(error)) {
        Log::Write("Audio: " + error + "; sounds stay silent");
        return false;
    }
    b.mixer = std::move(mixer);
    b.current = b.mixer.get();
    return true;
}

void AudioBackend::Shutdown() {
    Backends& b = State();
    // Repointed before the reset, so Current() does not refer to a destroyed mixer.
    b.current = &b.silent;
    b.mixer.reset();
}
