#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/render/AnimationClip.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1; ///< playback rate
    static void Reflect(TypeBuilder<AnimatorState>& t);
};

/// Plays named states, each a short clip on this object and its children, in frame ticks on
/// game time. A clip that does not loop holds its last frame. Content: {"type": "Animator",
/// "states": [{"name": "Stop", "clip": "animations/car_stop.json"}], "defaultState": ""}.
class Animator : public Component {
public:
    /// Starts the state from its beginning; false (with a log line) when there is no such state.
    bool Play(std::string_view state);
    /// The playing state's name, or "" before any Play.
    const std::string& CurrentState() const;
    bool IsPlaying(std::string_view state) const;
    bool HasState(std::string_view state) const;
    /// Seconds into the current state's clip.
    float StateTime() const { return m_time; }
    const std::vector<AnimatorState>& States() const { return m_states; }
    void SetStates(std::vector<AnimatorState> states);

    void OnEnable() override;
    void Update() override;
    static void Reflect(TypeBuilder<Animator>& t);

private:
    void Apply();
    void PlayFromName(std::string state) { Play(state); }

    std::vector<AnimatorState> m_states;
    std::string m_defaultState; ///< played when the object is switched on; "" plays nothing

    int m_current = -1;
    float m_time = 0;
    std::vector<Ref<Transform>> m_bound; ///< one per curve of the current clip; null when missing
};
