#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class CanvasGroup;
class SceneObject;

/// A short notice at the top of the screen while the player's progress cannot be saved (a full
/// disk, a store that cannot be written): shown while the progress store holds changes it could
/// not write, gone once they are saved. It shows with the in-level display, so a full-screen
/// window over both does not have it across its title. Meanwhile the store tries again every few
/// seconds of real time, so the progress held lands soon after room comes back, without waiting
/// for the next change.
class SaveNotice : public Component {
public:
    /// The panel shown and hidden; the object itself stays active to watch the store.
    Ref<SceneObject> m_panel;
    /// The in-level display's group: while a window has faded it out, the notice waits too.
    Ref<CanvasGroup> m_hud;
    float m_retrySeconds = 3.0f;

    void Update() override;
    static void Reflect(TypeBuilder<SaveNotice>& t);

private:
    double m_lastTry = -1;
};
