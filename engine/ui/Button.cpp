/*
 * Calls a bound method when pressed, and logs at start if a set binding has no target.
 */
#include "engine/ui/Button.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void Button::Press() {
    // Checked here so that code calling Press directly obeys the same conditions as a click.
    if (!m_interactable || !IsActiveAndEnabled()) return;
    m_onClick.Invoke("Button '" + GetSceneObject().Name() + "'");
}

void Button::Awake() {
    Selectable::Awake();
    // Say so at start rather than on the first click.
    if (m_onClick.IsSet() && !m_onClick.FindTarget()) {
        Log::Write("Button '" + GetSceneObject().Name() + "': no " + m_onClick.component + " for " +
                   m_onClick.method);
    }
}

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Base<Selectable>().Field("onClick", &Button::m_onClick);
}

REGISTER_TYPE(Button);
