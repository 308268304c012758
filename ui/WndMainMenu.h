#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "ui/Window.h"

/// The menu over the playfield between attempts: coins, the shop button and the settings panel
/// with the sound and vibration switches and the rate-us entry.
class WndMainMenu : public Window {
public:
    Ref<SceneObject> m_settings;
    Ref<SceneObject> m_btnShop;
    Ref<Toggle> m_sfxMute;   ///< on: muted
    Ref<Toggle> m_vibroMute; ///< on: muted
    Ref<Text> m_txtCoins;

    void onShowWnd() override;
    void UpdateData();
    void onClickMute();
    void onClickVibro();
    void onClickSettings();
    /// Hides the settings panel; every other window that opens does this.
    void CloseSettings();
    void onClickRateUS();

    void Start() override;
    static void Reflect(TypeBuilder<WndMainMenu>& t);
};
