#pragma once

#include "engine/ui/MethodBinding.h"
#include "engine/ui/Selectable.h"

/// A press and a release on it call the bound method, while it is interactable.
class Button : public Selectable {
public:
    const MethodBinding& OnClick() const { return m_onClick; }
    void SetOnClick(MethodBinding binding) { m_onClick = std::move(binding); }
    /// What a click does; also for code that presses the button itself.
    void Press();

    void Awake() override;
    void OnPointerClick() override { Press(); }

    static void Reflect(TypeBuilder<Button>& t);

private:
    MethodBinding m_onClick;
};
