#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Prefab.h"
#include "engine/ui/Text.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BannerCover;
class Game;
class GameUI;
class Window;
class WndGameOver;
class WndMainMenu;
class WndRateUS;
class WndGameWin;
class WndMessage;
class WndShopMenu;

/// The one user-interface controller: starts the services, opens the windows for the game flow,
/// owns the buttons that lead back into it, and shows the developer lines of `Log` as the
/// on-screen debug text.
class UIProc : public Component {
public:
    static UIProc* Instance() { return s_instance.Get(); }

    std::shared_ptr<const Prefab> m_OutTo;
    Ref<Text> m_txtDebug;
    Ref<GameUI> m_gameUI;
    Ref<Game> m_game;
    Ref<WndMainMenu> m_mainMenu;
    Ref<WndGameOver> m_wndGameOver;
    Ref<WndGameWin> m_wndGameWin;
    Ref<WndShopMenu> m_wndShop;
    Ref<WndRateUS> m_wndRateUS;
    Ref<WndMessage> m_msg;
    Ref<SceneObject> m_devMenu;
    Ref<BannerCover> m_bannerCover;
    int m_txtDebugLines = 0;

    void ShowMainMenu(bool show);
    void ShowGameOver(bool canContinue, int scores);
    void ShowWin(int level, int totalCoins);
    /// Shows the rating window when its schedule allows; true when it did.
    bool ShowRateUS(bool force);
    void ShowMessage(const std::string& text);
    void NextPart(int level);
    /// One line of the debug text, which holds at most 35. Every developer line of `Log` comes
    /// here; write through `Log::WriteDeveloper`, not to this.
    void DebugOut(const std::string& str);
    void InitADS();

    void onClickContinue();
    void onClickSkipLevel();
    void onClickPlayMain();
    void onClickNext();
    void onClickRestart();

    /// Reloads the running scene from its file.
    void RestartLevel();
    /// Camera mode (true) or overlay (false); either way the interface stays in front of the world.
    void SetCanvasForStore(bool isEnable);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<UIProc>& t);

    static constexpr int kMaxDebugLines = 35;
    /// World units in front of the camera for camera mode: nearer than any of the stage.
    static constexpr float kCanvasPlaneDistance = 3.0f;

private:
    void SubscribeToTheGame();
    int m_logListener = 0;
    int m_windowListener = 0;
    std::vector<std::function<void()>> m_unsubscribe; ///< from the game's signals
    static inline Ref<UIProc> s_instance;
};
