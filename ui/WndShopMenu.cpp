/*
 * Presents the cars for sale and hands out rewards for watched videos. Ownership, prices and
 * payments are decided by Economy over the shared Stats, while this window keeps m_shopMask as a
 * copy for drawing. UpdateData redraws everything from that state and is called after changes such
 * as a free car or rewarded coins. Item buttons, mask entries and skins share one index. Opening
 * switches the camera and lighting to the shop's, and OnClickCloseMenu hands camera and lights
 * back to the level.
 */
#include "ui/WndShopMenu.h"

#include "car/CameraController.h"
#include "effects/EffectProc.h"
#include "effects/FxScale.h"
#include "effects/FxTurnActive.h"
#include "engine/core/Random.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/EventSystem.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "persistence/Stats.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/EventReporter.h"
#include "ui/BuyItemButton.h"
#include "ui/UIProc.h"
#include "ui/WndMainMenu.h"

#include <algorithm>
#include <memory>
#include <string>

REGISTER_TYPE(WndShopMenu);

void WndShopMenu::Reflect(TypeBuilder<WndShopMenu>& t) {
    t.Base<Window>()
        .Field("m_shopLight", &WndShopMenu::m_shopLight)
        .Field("m_shopAmbientColor", &WndShopMenu::m_shopAmbientColor)
        .Field("m_shopFogColor", &WndShopMenu::m_shopFogColor)
        .Field("m_bntItems", &WndShopMenu::m_bntItems)
        .Field("m_bthFree", &WndShopMenu::m_bthFree)
        .Field("m_txtDiamonds", &WndShopMenu::m_txtDiamonds)
        .Field("m_txtAdsToWatch", &WndShopMenu::m_txtAdsToWatch)
        .Field("m_rewToCarUnlock", &WndShopMenu::m_rewToCarUnlock)
        .Field("m_rewCarUnlockNum", &WndShopMenu::m_rewCarUnlockNum)
        .Field("m_txtLockedHint", &WndShopMenu::m_txtLockedHint)
        .Field("m_lockedHintTime", &WndShopMenu::m_lockedHintTime)
        .Method("OnClickCloseMenu", &WndShopMenu::OnClickCloseMenu)
        .Method("OnClickRandomCarUnlock", &WndShopMenu::OnClickRandomCarUnlock)
        .Method("OnClickCoinsRewarded", &WndShopMenu::OnClickCoinsRewarded);
}

namespace {
LevelController* Level() {
    Game* game = Game::Instance();
    return game ? game->m_levelController.Get() : nullptr;
}
/// The main menu shows the coins too.
void UpdateMainMenu() {
    UIProc* ui = UIProc::Instance();
    if (ui && ui->m_mainMenu) ui->m_mainMenu->UpdateData();
}
void ClearSelection() {
    if (EventSystem* events = EventSystem::Current()) events->SetSelectedGameObject(nullptr);
}
} // namespace

int WndShopMenu::SkinCount() {
    AssetContainer* assets = AssetContainer::Instance();
    return assets ? static_cast<int>(assets->m_skins.size()) : 0;
}

Economy WndShopMenu::TheEconomy() {
    return Economy(Stats::Instance(), SkinCount());
}

Economy::FreeCars WndShopMenu::FreeCarRule() const {
    return {m_rewToCarUnlock, m_rewCarUnlockNum};
}

void WndShopMenu::GetShopMask() {
    m_shopMask = TheEconomy().OwnedCars();
}

// Marks the car in the saved progress first and then reloads the mask, so the copy cannot miss the
// new car.
void WndShopMenu::SetShopMask(int skinToOpen) {
    TheEconomy().MarkOwned(skinToOpen);
    GetShopMask();
}

bool WndShopMenu::IsCarUnlocked(int index) {
    GetShopMask();
    return TheEconomy().IsOwned(index);
}

bool WndShopMenu::IsAllCarUnlocked() {
    GetShopMask();
    return TheEconomy().AllOwned();
}

bool WndShopMenu::IsAllFakeRandomCarUnlocked() const {
    return TheEconomy().AllFreeCarsGiven(FreeCarRule());
}

// Picks among all skins, owned or not; GetRandomLockedCarIndex is the one limited to locked cars.
int WndShopMenu::GetRandomCarIndex() const {
    return Random::Range(0, SkinCount());
}

int WndShopMenu::GetRandomLockedCarIndex() {
    return TheEconomy().RandomLockedCar();
}

// Base price of the car being paid off, as the win window needs it. An index outside the item list
// gives 0.
int WndShopMenu::GetItemPrice() const {
    const int skin = Stats::Instance().SkinToOpen();
    if (skin < 0 || skin >= GetItemAmount()) return 0;
    return m_bntItems[static_cast<size_t>(skin)].price;
}

// The hint is hidden first because one from the last visit may still be active. The level's own
// light is switched off so that it does not add to the shop light.
void WndShopMenu::onShowWnd() {
    if (m_txtLockedHint) m_txtLockedHint->GetSceneObject().SetActive(false);
    GetShopMask();
    UpdateData();
    Analytics::SendEvent("SHOP_OPEN");
    if (CameraController* cam = CameraController::Instance()) cam->SetCamOrthographic();
    if (m_shopLight) m_shopLight->SetActive(true);
    RenderSettings::SetAmbientLight(m_shopAmbientColor);
    RenderSettings::SetFogColor(m_shopFogColor);
    if (LevelController* level = Level()) level->EnableLight(false);
}

void WndShopMenu::OnClickCloseMenu() {
    Show(false);
    if (CameraController* cam = CameraController::Instance()) cam->SetCamPerspective();
    if (m_shopLight) m_shopLight->SetActive(false);
    if (LevelController* level = Level()) level->EnableLight(true);
}

// Tells the player how many coins are missing, with at least 1 shown. The line about videos is
// added only while the free-car button is visible.
void WndShopMenu::ShowLockedHint(int coinsShort) {
    if (!m_txtLockedHint) return;
    std::string hint = std::to_string(std::max(coinsShort, 1)) + " MORE COINS";
    if (m_bthFree && m_bthFree->ActiveSelf()) hint += "\nOR WATCH VIDEOS FOR A FREE CAR";
    m_txtLockedHint->SetText(hint);
    SceneObject& o = m_txtLockedHint->GetSceneObject();
    o.SetActive(true);
    EffectProc* proc = EffectProc::GetProc(&o);
    // Without this, the timer of an earlier hint would hide the new one too soon.
    proc->ClearEffects();
    proc->AddEffect(std::make_unique<FxTurnActive>(false, m_lockedHintTime, false));
}

// Redraws in two passes: the first gives each button its data, the second animates the cars the
// player can afford. The mask is reloaded at the start, so callers need not do it.
void WndShopMenu::UpdateData() {
    Stats& stats = Stats::Instance();
    const Economy economy = TheEconomy();
    GetShopMask();
    if (m_txtAdsToWatch) m_txtAdsToWatch->SetText(std::to_string(economy.VideosToFreeCar(FreeCarRule())));
    AssetContainer* assets = AssetContainer::Instance();
    const int skin = stats.Skin();
    for (size_t i = 0; i < m_bntItems.size(); ++i) {
        BuyItemButton* button = m_bntItems[i].itemButton.Get();
        if (!button) continue;
        const int slot = static_cast<int>(i);
        const int price = Economy::ShownPrice(slot, m_bntItems[i].price);
        std::shared_ptr<const Prefab> model;
        if (assets && i < assets->m_skins.size()) model = assets->m_skins[i].skinForStore;
        // A mask shorter than the item list leaves the extra cars locked, and an item without a
        // matching skin gets a null model.
        button->SetData(slot, price, model, i < m_shopMask.size() && m_shopMask[i], slot == skin);
        button->UpdateButton();
    }
    if (m_txtDiamonds) m_txtDiamonds->SetText("X " + std::to_string(stats.coins()));
    UpdateMainMenu();

    // Affordable buttons pulse one after another, at 0, 0.1, 0.2 s and so on. Skipped buttons add
    // no delay, so the wave has no gaps.
    float delay = 0;
    for (size_t i = 0; i < m_bntItems.size(); ++i) {
        BuyItemButton* button = m_bntItems[i].itemButton.Get();
        const bool owned = i < m_shopMask.size() && m_shopMask[i];
        if (!button || !economy.IsAffordable(m_bntItems[i].price, owned)) continue;
        EffectProc* proc = EffectProc::GetProc(&button->GetSceneObject());
        proc->ClearEffects();
        proc->AddEffect(std::make_unique<Effect>(delay));
        proc->AddEffect(std::make_unique<FxScale>(1.0f, 1.2f, 0.1f, false));
        proc->AddEffect(std::make_unique<FxScale>(1.2f, 1.0f, 0.1f, false));
        delay += 0.1f;
    }
    // Hiding the button also removes the video line from ShowLockedHint, which reads its active
    // state.
    if (m_bthFree && !economy.FreeCarOffered(FreeCarRule())) m_bthFree->SetActive(false);
}

void WndShopMenu::FakeRandomCarUnlock() {
    if (TheEconomy().GiveFreeCar(FreeCarRule())) ShowFreeCar();
}

void WndShopMenu::ShowFreeCar() {
    UpdateData();
    // The level reloads with the new car.
    if (Game* game = Game::Instance()) game->UpdateScene();
}

// Counts one video towards the free car and shows the car if this was the last one needed. The
// work happens in the callback, which tests its Ref first because the window may be gone by then.
void WndShopMenu::OnClickRandomCarUnlock() {
    Ref<WndShopMenu> self = this;
    const bool started = Ads::ShowRewardedVideo([self](int) {
        if (!self) return;
        Analytics::SendEvent("REWARDED_OK_RANDOM_CAR", "level", Stats::Instance().level());
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "rand_car");
        // The scene shows the car in the same change of progress that gives it.
        Stats::Batch video;
        // The batch declared above lives until the callback returns, so it spans both this change
        // and the scene update in ShowFreeCar.
        const Economy::FreeCarVideo watched = TheEconomy().WatchFreeCarVideo(self->FreeCarRule());
        if (self->m_txtAdsToWatch) self->m_txtAdsToWatch->SetText(std::to_string(watched.videosLeft));
        if (watched.car) self->ShowFreeCar();
    });
    if (!started) Analytics::SendEvent("NO_REWARDED", "level", Stats::Instance().level());
    // Runs right after the request, whether or not a video started, so the tapped button does not
    // stay selected.
    ClearSelection();
}

void WndShopMenu::OnClickCoinsRewarded() {
    Ref<WndShopMenu> self = this;
    const bool started = Ads::ShowRewardedVideo([self](int) {
        if (!self) return;
        Economy economy = TheEconomy();
        // The amount is read once, so the event reports exactly what is paid even though the
        // payment changes the progress.
        const int coins = economy.RewardedCoins();
        Analytics::SendEvent("REWARDED_OK_GET_COINS", "level", Stats::Instance().level(), "coins", coins);
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "coins");
        economy.PayRewardedCoins(coins);
        self->UpdateData();
        UpdateMainMenu();
    });
    if (!started) Analytics::SendEvent("NO_REWARDED", "level", Stats::Instance().level());
    ClearSelection();
}
