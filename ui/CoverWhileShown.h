#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/CanvasGroup.h"

#include <vector>

/// On a full-screen window: while the window is shown, the in-level display under it is faded
/// out, so its level signs and score do not show through the window's own texts.
class CoverWhileShown : public Component {
public:
    Ref<CanvasGroup> m_covered;

    ~CoverWhileShown() override;

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<CoverWhileShown>& t);

private:
    /// The windows shown now: hiding one asks only these, not the whole scene, which holds the
    /// level too and costs a restart its frame.
    static std::vector<CoverWhileShown*> s_shown;
};
