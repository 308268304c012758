/*
 * Works out which tint a pressable control shows. Awake registers the control with its graphic as
 * the tint source. CurrentTint then reads the flags and the event system's selection on each call,
 * so the setters and pointer events store no colour.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

Graphic* Selectable::TargetGraphic() const {
    return m_targetGraphic.Get();
}

bool Selectable::IsSelected() const {
    EventSystem* es = EventSystem::Current();
    return es && es->CurrentSelectedGameObject() == &GetSceneObject();
}

// The first match wins: a control both pressed and selected shows the pressed colour, and one that
// is not interactable shows the disabled colour even while held.
Color Selectable::CurrentTint() const {
    if (!m_interactable) return m_disabledColor;
    if (m_isPointerDown) return m_pressedColor;
    if (IsSelected()) return m_selectedColor;
    return m_normalColor;
}

void Selectable::Awake() {
    // A graphic set in content is kept; only an empty reference falls back to the object's own.
    if (!m_targetGraphic) m_targetGraphic = GetComponent<Graphic>();
    if (Graphic* g = m_targetGraphic.Get()) g->SetTintSource(this);
}

void Selectable::Reflect(TypeBuilder<Selectable>& t) {
    t.Base<PointerHandler>()
        .Field("interactable", &Selectable::m_interactable)
        .Field("targetGraphic", &Selectable::m_targetGraphic)
        .Field("normalColor", &Selectable::m_normalColor)
        .Field("pressedColor", &Selectable::m_pressedColor)
        .Field("selectedColor", &Selectable::m_selectedColor)
        .Field("disabledColor", &Selectable::m_disabledColor)
        .Field("shortcut", &Selectable::m_shortcut);
}

REGISTER_ENUM(KeyCode, {{"None", static_cast<int>(KeyCode::None)},
                        {"Return", static_cast<int>(KeyCode::Return)},
                        {"Escape", static_cast<int>(KeyCode::Escape)},
                        {"Space", static_cast<int>(KeyCode::Space)},
                        {"Backspace", static_cast<int>(KeyCode::Backspace)}});

REGISTER_TYPE(Selectable);
