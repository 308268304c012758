/*
 * Plays sounds by name from the audio sources on this object's children, which Start gathers into
 * m_clips. Play uses the source itself while it is idle and tries a temporary copy while it is
 * busy, whereas PlayPitch works on a copy every time. DestroyLater removes the copies after a
 * delay.
 */
#include "services/SoundsMan.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Prefab.h"

REGISTER_TYPE(SoundsMan);

void SoundsMan::Reflect(TypeBuilder<SoundsMan>&) {}

void SoundsMan::Awake() {
    _instance = this;
}

void SoundsMan::Start() {
    for (Transform* child : GetTransform().Children()) {
        SceneObject& o = child->GetSceneObject();
        // Keyed by object name: of two children with the same name, the later one is kept.
        if (AudioSource* source = o.GetComponent<AudioSource>()) m_clips[o.Name()] = source;
    }
}

AudioSource* SoundsMan::Find(std::string_view name) {
    auto it = m_clips.find(std::string(name));
    return it == m_clips.end() ? nullptr : it->second.Get();
}

bool SoundsMan::Play(std::string_view name, float delay) {
    if (m_sfxMute) return false;
    AudioSource* source = Find(name);
    if (!source) return false;
    // A busy source gets a copy for the new sound; if none can be made, the source itself is
    // played again.
    if (source->IsPlaying()) {
        SoundsMan* self = _instance.Get();
        AudioSource* copy = self ? self->MakeCopy(*source, delay) : nullptr;
        if (copy) source = copy;
    }
    if (delay <= 0)
        source->Play();
    else
        source->PlayDelayed(delay);
    return true;
}

bool SoundsMan::PlayPitch(std::string_view name, float pitch, float delay) {
    if (m_sfxMute) return false;
    AudioSource* source = Find(name);
    SoundsMan* self = _instance.Get();
    if (!source || !self) return false;
    AudioSource* copy = self->MakeCopy(*source, delay);
    if (!copy) return false;
    // Scales the pitch the copy came with: 0.8 with a factor of 1.5 gives 1.2. The original keeps
    // its own.
    copy->SetPitch(copy->Pitch() * pitch);
    if (delay <= 0)
        copy->Play();
    else
        copy->PlayDelayed(delay);
    return true;
}

bool SoundsMan::Stop(std::string_view name) {
    if (m_sfxMute) return false;
    AudioSource* source = Find(name);
    if (!source) return false;
    if (source->IsPlaying()) source->Stop();
    return true;
}

AudioSource* SoundsMan::MakeCopy(AudioSource& source, float delay) {
    const Transform& t = source.GetTransform();
    SceneObject* copy = Instantiate(source.GetSceneObject(), t.Position(), t.Rotation(), &GetTransform());
    if (!copy) return nullptr;
    // The delay is added so that a copy due to start in 2 seconds still has the full kCopyLifetime
    // after that.
    StartCoroutine(DestroyLater(copy, delay + kCopyLifetime));
    return copy->GetComponent<AudioSource>();
}

Routine SoundsMan::DestroyLater(Ref<SceneObject> object, float seconds) {
    co_await WaitForSeconds(seconds);
    if (SceneObject* o = object.Get()) o->GetScene().Destroy(o);
}
