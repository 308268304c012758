/*
 * Keeps an on/off state and shows it through two graphics. A click goes through SetIsOn, which
 * stores the state and switches the graphics before it calls the bound method. The handler
 * therefore finds the toggle already updated.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"

void Toggle::SetIsOn(bool on) {
    // Setting the current state again does nothing, so a handler that repeats the value does not
    // recurse.
    if (on == m_isOn) return;
    SetIsOnWithoutNotify(on);
    m_onValueChanged.Invoke("Toggle '" + GetSceneObject().Name() + "'", MethodArg(on));
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    m_isOn = on;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = m_graphic.Get()) g->SetEnabled(m_isOn);
    if (Graphic* g = m_offGraphic.Get()) g->SetEnabled(!m_isOn);
}

void Toggle::Awake() {
    Selectable::Awake();
    // Matches the graphics to the initial state without calling the handler.
    ShowGraphic();
    if (m_onValueChanged.IsSet() && !m_onValueChanged.FindTarget()) {
        Log::Write("Toggle '" + GetSceneObject().Name() + "': no " + m_onValueChanged.component + " for " +
                   m_onValueChanged.method);
    }
}

void Toggle::OnPointerClick() {
    if (!m_interactable || !IsActiveAndEnabled()) return;
    SetIsOn(!m_isOn);
}

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    t.Base<Selectable>()
        .Field("isOn", &Toggle::m_isOn)
        .Field("graphic", &Toggle::m_graphic)
        .Field("offGraphic", &Toggle::m_offGraphic)
        .Field("onValueChanged", &Toggle::m_onValueChanged);
}

REGISTER_TYPE(Toggle);
