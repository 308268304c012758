#pragma once

#include "engine/ui/MethodBinding.h"
#include "engine/ui/PointerHandler.h"

/// A (usually full-screen, transparent) element that hands the pointer to game code: the bound
/// method is called with true when a press lands on it and with false when that press ends,
/// wherever the pointer is then. A press that is cancelled instead (the system took the touch)
/// calls the cancel binding and never the release. It needs a graphic with raycastTarget on its
/// object to be hit.
class PlayArea : public PointerHandler {
public:
    const MethodBinding& OnPress() const { return m_onPress; }
    void SetOnPress(MethodBinding binding) { m_onPress = std::move(binding); }
    const MethodBinding& OnCancel() const { return m_onCancel; }
    void SetOnCancel(MethodBinding binding) { m_onCancel = std::move(binding); }

    void Awake() override;
    void OnPointerDown() override;
    void OnPointerUp() override;
    void OnPointerCancel() override;

    static void Reflect(TypeBuilder<PlayArea>& t);

private:
    MethodBinding m_onPress;
    MethodBinding m_onCancel;
};
