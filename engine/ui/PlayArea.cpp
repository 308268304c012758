/*
 * Forwards press and release to one bound method as true and false, resolving the target on each
 * call.
 */
#include "engine/ui/PlayArea.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void PlayArea::Awake() {
    // Reports a bad binding at start rather than at the first press; an unset one stays silent.
    if (m_onPress.IsSet() && !m_onPress.FindTarget()) {
        Log::Write("PlayArea '" + GetSceneObject().Name() + "': no " + m_onPress.component + " for " +
                   m_onPress.method);
    }
}

void PlayArea::OnPointerDown() {
    m_onPress.Invoke("PlayArea '" + GetSceneObject().Name() + "'", MethodArg(true));
}

void PlayArea::OnPointerUp() {
    m_onPress.Invoke("PlayArea '" + GetSceneObject().Name() + "'", MethodArg(false));
}

void PlayArea::Reflect(TypeBuilder<PlayArea>& t) {
    t.Base<PointerHandler>().Field("onPress", &PlayArea::m_onPress);
}

REGISTER_TYPE(PlayArea);
