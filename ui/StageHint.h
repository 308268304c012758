#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

#include <string>
#include <string_view>
#include <vector>

class LevelPart;

/// The words of one lesson.
struct StageHintText {
    std::string id; ///< the name a stage's `m_hint` gives
    std::string text;

    static void Reflect(TypeBuilder<StageHintText>& t);
};

/// A lesson on the stage that needs it, once per install: while the current stage waits for its
/// shot and names a hint not yet seen, its words show over the play; once that stage is shot the
/// hint counts as seen (stored) and goes.
class StageHint : public Component {
public:
    Ref<SceneObject> m_panel; ///< shown with the words
    Ref<Text> m_text;
    std::vector<StageHintText> m_hints;

    /// The name of the hint on screen; empty when none is.
    const std::string& Shown() const { return m_shown; }
    static bool IsSeen(std::string_view id);
    static void MarkSeen(std::string_view id);

    void Start() override;
    void Update() override;
    static void Reflect(TypeBuilder<StageHint>& t);

private:
    /// The current stage, when it waits for a shot and names a hint.
    LevelPart* Waiting() const;
    const StageHintText* Find(std::string_view id) const;
    void Hide();

    std::string m_shown;
    Ref<LevelPart> m_shownFor;
    std::string m_missing; ///< a hint without words, said once
};
