#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/math/Color.h"
#include "engine/ui/PointerHandler.h"

class Graphic;

/// Base of the controls a player presses: an interactable flag and the tint its graphic shows
/// while normal, pressed, selected or not interactable.
class Selectable : public PointerHandler {
public:
    bool IsInteractable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    /// The graphic it tints; by default the first graphic on its own object.
    Graphic* TargetGraphic() const;

    /// The event system's current selection is this object.
    bool IsSelected() const;
    bool IsPressed() const { return m_isPointerDown; }
    /// The key that clicks it while it is the topmost shown control bound to that key.
    KeyCode Shortcut() const { return m_shortcut; }
    void SetShortcut(KeyCode key) { m_shortcut = key; }
    /// Multiplies into the target graphic's colour.
    Color CurrentTint() const;

    void Awake() override;
    void OnDisable() override { m_isPointerDown = false; }
    void OnPointerDown() override { m_isPointerDown = true; }
    void OnPointerUp() override { m_isPointerDown = false; }
    void OnPointerCancel() override { m_isPointerDown = false; }

    static void Reflect(TypeBuilder<Selectable>& t);

protected:
    bool m_interactable = true;

private:
    Ref<Graphic> m_targetGraphic;
    Color m_normalColor = Color::White();
    Color m_pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color m_selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color m_disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    bool m_isPointerDown = false;
    KeyCode m_shortcut = KeyCode::None;
};
