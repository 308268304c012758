/*
 * Handlers for the panel's buttons, registered by name in Reflect. Stepping a level writes the new
 * number to Stats first and only then restarts the game, refreshes the score and shows the main
 * menu, while wiping the save has the whole scene rebuilt.
 */
#include "debug/DevMenu.h"

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/services/Preferences.h"
#include "game/Game.h"
#include "persistence/Stats.h"
#include "ui/GameUI.h"
#include "ui/UIProc.h"
#include "ui/WndGameWin.h"

#include <cstdint>

REGISTER_TYPE(DevMenu);

void DevMenu::Reflect(TypeBuilder<DevMenu>& t) {
    t.Method("OnClickDevMenu", &DevMenu::OnClickDevMenu)
        .Method("OnClickNextLevel", &DevMenu::OnClickNextLevel)
        .Method("OnClickPrevLevel", &DevMenu::OnClickPrevLevel)
        .Method("OnClickClearSave", &DevMenu::OnClickClearSave);
}

void DevMenu::OnClickDevMenu() {
    m_isOpened = !m_isOpened;
    GetSceneObject().SetActive(m_isOpened);
}

namespace {
void ReloadStoredLevel(UIProc& ui) {
    if (ui.m_game) ui.m_game->Restart(false);
    if (ui.m_gameUI) ui.m_gameUI->UpdateUI(Stats::Instance().scores());
    ui.ShowMainMenu(true);
}
} // namespace

void DevMenu::OnClickNextLevel() {
    Stats& stats = Stats::Instance();
    if (stats.level() < INT32_MAX) stats.level(stats.level() + 1); // an edited save may sit at the top
    UIProc* ui = UIProc::Instance();
    if (!ui) return;
    if (ui->m_wndGameWin) ui->m_wndGameWin->Show(false);
    ReloadStoredLevel(*ui);
}

void DevMenu::OnClickPrevLevel() {
    Stats& stats = Stats::Instance();
    // Level 1 is the floor: from there the number stays as it is and the game is only restarted.
    if (stats.level() > 1) stats.level(stats.level() - 1);
    if (UIProc* ui = UIProc::Instance()) ReloadStoredLevel(*ui);
}

void DevMenu::OnClickClearSave() {
    Preferences::DeleteAll();
    Stats::Reset(); // the first-start day goes too: the reloaded scene starts as a first launch
    // App::StepFrame takes a reload request at the end of the frame, so this handler returns
    // before the scene holding the panel is destroyed.
    Application::ReloadScene();
}
