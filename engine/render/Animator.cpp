/*
 * Plays keyframed clips on an object and its descendants. Play picks a state by name, rewinds the
 * clock and looks up one Transform per curve; Update then advances the clock and Apply samples the
 * curves at that time and writes local position, rotation or scale. The bound transforms run
 * parallel to the curves of the current state's clip, so the state list, the current index and the
 * bindings have to change together.
 */
#include "engine/render/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <cmath>

bool Animator::Play(std::string_view state) {
    for (size_t i = 0; i < m_states.size(); ++i) {
        if (m_states[i].name != state) continue;
        m_current = static_cast<int>(i);
        m_time = 0;
        m_bound.clear();
        if (const auto& clip = m_states[i].clip) {
            for (const auto& curve : clip->Curves()) {
                // An empty path animates this object itself. A path that finds nothing still takes
                // its place in the list, so that later curves keep their index.
                Transform* t = curve.path.empty() ? &GetTransform() : GetTransform().Find(curve.path);
                m_bound.emplace_back(t);
            }
        }
        // Poses the objects at time zero now rather than at the next Update.
        Apply();
        return true;
    }
    Log::Write("Animator on '" + GetSceneObject().Name() + "': no state '" + std::string(state) + "'");
    return false;
}

const std::string& Animator::CurrentState() const {
    static const std::string none;
    return m_current >= 0 ? m_states[static_cast<size_t>(m_current)].name : none;
}

bool Animator::IsPlaying(std::string_view state) const {
    return m_current >= 0 && CurrentState() == state;
}

bool Animator::HasState(std::string_view state) const {
    for (const auto& s : m_states) {
        if (s.name == state) return true;
    }
    return false;
}

void Animator::SetStates(std::vector<AnimatorState> states) {
    m_states = std::move(states);
    // The old index and bindings belong to the replaced list; Update does nothing until the next
    // Play.
    m_current = -1;
    m_bound.clear();
}

void Animator::OnEnable() {
    if (!m_defaultState.empty()) Play(m_defaultState);
}

void Animator::Update() {
    if (m_current < 0) return;
    m_time += Time::DeltaTime() * m_states[static_cast<size_t>(m_current)].speed;
    Apply();
}

void Animator::Apply() {
    const auto& clip = m_states[static_cast<size_t>(m_current)].clip;
    if (!clip) return;
    float t = m_time;
    if (clip->Loop() && clip->Length() > 0) {
        // Wraps the sampling time only; m_time runs on. fmod keeps the sign, so with length 2 a
        // time of -0.5 becomes 1.5.
        t = std::fmod(t, clip->Length());
        if (t < 0) t += clip->Length();
    }
    const auto& curves = clip->Curves();
    for (size_t i = 0; i < curves.size() && i < m_bound.size(); ++i) {
        Transform* target = m_bound[i].Get();
        if (!target) continue;
        switch (curves[i].property) {
        case AnimationClip::Property::Position:
            target->SetLocalPosition(AnimationClip::SampleVector(curves[i], t));
            break;
        case AnimationClip::Property::Rotation:
            target->SetLocalRotation(AnimationClip::SampleRotation(curves[i], t));
            break;
        case AnimationClip::Property::Scale:
            target->SetLocalScale(AnimationClip::SampleVector(curves[i], t));
            break;
        }
    }
}

void AnimatorState::Reflect(TypeBuilder<AnimatorState>& t) {
    t.Field("name", &AnimatorState::name)
        .Field("clip", &AnimatorState::clip)
        .Field("speed", &AnimatorState::speed);
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("states", &Animator::m_states)
        .Field("defaultState", &Animator::m_defaultState)
        .Method("Play", &Animator::PlayFromName);
}

REGISTER_TYPE(AnimatorState);
REGISTER_TYPE(Animator);
