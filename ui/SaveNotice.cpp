/*
 * Polls the preference store every frame, saves again at intervals while changes stay unwritten,
 * and matches the panel to the outcome. m_lastTry carries the state between frames: -1 while
 * nothing is pending, otherwise the time of the last try.
 */
#include "ui/SaveNotice.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/services/Preferences.h"
#include "engine/ui/CanvasGroup.h"

REGISTER_TYPE(SaveNotice);

void SaveNotice::Reflect(TypeBuilder<SaveNotice>& t) {
    t.Field("m_panel", &SaveNotice::m_panel)
        .Field("m_hud", &SaveNotice::m_hud)
        .Field("m_retrySeconds", &SaveNotice::m_retrySeconds);
}

void SaveNotice::Update() {
    bool unsaved = Preferences::HasUnsavedChanges();
    const double now = Time::RealtimeSinceStartup();
    if (unsaved && (m_lastTry < 0 || now - m_lastTry >= m_retrySeconds)) {
        // The first sight of a failed write only starts the clock: it has just been tried.
        if (m_lastTry >= 0) {
            Preferences::Save();
            // Asked again so that a save that works hides the panel in this same frame.
            unsaved = Preferences::HasUnsavedChanges();
        }
        m_lastTry = now;
    }
    if (!unsaved) m_lastTry = -1;
    const CanvasGroup* hud = m_hud.Get();
    // Without a display group the notice depends on the store alone.
    const bool show = unsaved && (!hud || hud->Alpha() > 0);
    SceneObject* panel = m_panel.Get();
    if (panel && panel->ActiveSelf() != show) panel->SetActive(show);
}
