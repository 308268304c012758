#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/CanvasGroup.h"

/// On a full-screen window: while the window is shown, the in-level display under it is faded
/// out, so its level signs and score do not show through the window's own texts.
class CoverWhileShown : public Component {
public:
    Ref<CanvasGroup> m_covered;

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<CoverWhileShown>& t);
};
