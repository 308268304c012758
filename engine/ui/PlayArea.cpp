/*
 * Forwards a press and its release to one bound method as true and false, and a cancelled press to
 * a second, optional binding.
 */
#include "engine/ui/PlayArea.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void PlayArea::Awake() {
    // Logs a set binding whose component cannot be found on waking, before any press needs it;
    // whether the method exists is not checked here.
    for (const MethodBinding* b : {&m_onPress, &m_onCancel}) {
        if (b->IsSet() && !b->FindTarget())
            Log::Write("PlayArea '" + GetSceneObject().Name() + "': no " + b->component + " for " +
                       b->method);
    }
}

void PlayArea::OnPointerDown() {
    m_onPress.Invoke("PlayArea '" + GetSceneObject().Name() + "'", MethodArg(true));
}

void PlayArea::OnPointerUp() {
    m_onPress.Invoke("PlayArea '" + GetSceneObject().Name() + "'", MethodArg(false));
}

void PlayArea::OnPointerCancel() {
    if (m_onCancel.IsSet()) m_onCancel.Invoke("PlayArea '" + GetSceneObject().Name() + "'");
}

void PlayArea::Reflect(TypeBuilder<PlayArea>& t) {
    t.Base<PointerHandler>().Field("onPress", &PlayArea::m_onPress).Field("onCancel", &PlayArea::m_onCancel);
}

REGISTER_TYPE(PlayArea);
