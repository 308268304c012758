#pragma once

#include "engine/ui/MethodBinding.h"
#include "engine/ui/PointerHandler.h"

/// A (usually full-screen, transparent) element that hands the pointer to game code: the bound
/// method is called with true when a press lands on it and with false when that press ends,
/// wherever the pointer is then. It needs a graphic with raycastTarget on its object to be hit.
class PlayArea : public PointerHandler {
public:
    const MethodBinding& OnPress() const { return m_onPress; }
    void SetOnPress(MethodBinding binding) { m_onPress = std::move(binding); }

    void Awake() override;
    void OnPointerDown() override;
    void OnPointerUp() override;

    static void Reflect(TypeBuilder<PlayArea>& t);

private:
    MethodBinding m_onPress;
};
