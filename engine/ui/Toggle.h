#pragma once

#include "engine/core/Object.h"
#include "engine/ui/MethodBinding.h"
#include "engine/ui/Selectable.h"

class Graphic;

/// An on/off switch: a click flips it while it is interactable. Its check graphic is drawn only
/// while it is on, its off graphic (if any) only while it is off, and every change calls the bound
/// method with the new state.
class Toggle : public Selectable {
public:
    bool IsOn() const { return m_isOn; }
    /// Calls the change handler when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    const MethodBinding& OnValueChanged() const { return m_onValueChanged; }
    void SetOnValueChanged(MethodBinding binding) { m_onValueChanged = std::move(binding); }

    void Awake() override;
    void OnPointerClick() override;

    static void Reflect(TypeBuilder<Toggle>& t);

private:
    void ShowGraphic();

    bool m_isOn = true;
    Ref<Graphic> m_graphic;
    Ref<Graphic> m_offGraphic;
    MethodBinding m_onValueChanged;
};
