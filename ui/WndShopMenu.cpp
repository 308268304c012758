#include "ui/WndShopMenu.h"

#include "car/CameraController.h"
#include "effects/EffectProc.h"
#include "effects/FxScale.h"
#include "effects/FxTurnActive.h"
#include "engine/core/Random.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/EventSystem.h"
#include "game/AssetCointainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "persistence/Stats.h"
#include "services/ADs.h"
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
    AssetCointainer* assets = AssetCointainer::Instance();
    return assets ? static_cast<int>(assets->m_skins.size()) : 0;
}

void WndShopMenu::GetShopMask() {
    const std::string stored = Stats::Instance().ShopMask();
    const size_t count = static_cast<size_t>(SkinCount());
    m_shopMask.assign(count, false);
    for (size_t i = 0; i < count; ++i)
        m_shopMask[i] = i < stored.size() && stored[i] == '1';
}

void WndShopMenu::SetShopMask(int skinToOpen) {
    GetShopMask();
    if (skinToOpen >= 0 && skinToOpen < static_cast<int>(m_shopMask.size()))
        m_shopMask[static_cast<size_t>(skinToOpen)] = true;
    std::string mask;
    for (bool owned : m_shopMask)
        mask += owned ? '1' : '0';
    Stats::Instance().ShopMask(mask);
}

bool WndShopMenu::IsCarUnlocked(int index) {
    GetShopMask();
    return index >= 0 && index < static_cast<int>(m_shopMask.size()) &&
           m_shopMask[static_cast<size_t>(index)];
}

bool WndShopMenu::IsAllCarUnlocked() {
    GetShopMask();
    for (bool owned : m_shopMask) {
        if (!owned) return false;
    }
    return true;
}

bool WndShopMenu::IsAllFakeRandomCarUnlocked() const {
    return Stats::Instance().CarsUnlocked() >= static_cast<int>(m_rewCarUnlockNum.size());
}

int WndShopMenu::GetRandomCarIndex() const {
    return Random::Range(0, SkinCount());
}

int WndShopMenu::GetRandomLockedCarIndex() {
    int index = GetRandomCarIndex();
    while (IsCarUnlocked(index))
        index = GetRandomCarIndex();
    return index;
}

int WndShopMenu::GetItemPrice() const {
    const int skin = Stats::Instance().SkinToOpen();
    if (skin < 0 || skin >= GetItemAmout()) return 0;
    return m_bntItems[static_cast<size_t>(skin)].price;
}

void WndShopMenu::onShowWnd() {
    if (m_txtLockedHint) m_txtLockedHint->GetSceneObject().SetActive(false);
    GetShopMask();
    UpdateData();
    Analytics::SendEvent("SHOP_OPEN");
    if (CameraController* cam = CameraController::Instance()) cam->SetCamOrtographic();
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

void WndShopMenu::ShowLockedHint(int coinsShort) {
    if (!m_txtLockedHint) return;
    std::string hint = std::to_string(std::max(coinsShort, 1)) + " MORE COINS";
    if (m_bthFree && m_bthFree->ActiveSelf()) hint += "\nOR WATCH VIDEOS FOR A FREE CAR";
    m_txtLockedHint->SetText(hint);
    SceneObject& o = m_txtLockedHint->GetSceneObject();
    o.SetActive(true);
    EffectProc* proc = EffectProc::GetProc(&o);
    proc->ClearEffects();
    proc->AddEffect(std::make_unique<FxTurnActive>(false, m_lockedHintTime, false));
}

void WndShopMenu::UpdateData() {
    Stats& stats = Stats::Instance();
    GetShopMask();
    if (m_txtAdsToWatch) m_txtAdsToWatch->SetText(std::to_string(m_rewToCarUnlock - stats.RewCarCounter()));
    AssetCointainer* assets = AssetCointainer::Instance();
    const int skin = stats.Skin();
    for (size_t i = 0; i < m_bntItems.size(); ++i) {
        BuyItemButton* button = m_bntItems[i].itemButton.Get();
        if (!button) continue;
        const int slot = static_cast<int>(i);
        const int price = Stats::GetRemoteInt("item_price_" + std::to_string(slot + 1), m_bntItems[i].price);
        std::shared_ptr<const Prefab> model;
        if (assets && i < assets->m_skins.size()) model = assets->m_skins[i].skinForStore;
        button->SetData(slot, price, model, i < m_shopMask.size() && m_shopMask[i], slot == skin);
        button->UpdateButton();
    }
    if (m_txtDiamonds) m_txtDiamonds->SetText("X " + std::to_string(stats.coins()));
    UpdateMainMenu();

    float delay = 0;
    for (size_t i = 0; i < m_bntItems.size(); ++i) {
        BuyItemButton* button = m_bntItems[i].itemButton.Get();
        const bool owned = i < m_shopMask.size() && m_shopMask[i];
        if (!button || owned || m_bntItems[i].price > stats.coins()) continue;
        EffectProc* proc = EffectProc::GetProc(&button->GetSceneObject());
        proc->ClearEffects();
        proc->AddEffect(std::make_unique<Effect>(delay));
        proc->AddEffect(std::make_unique<FxScale>(1.0f, 1.2f, 0.1f, false));
        proc->AddEffect(std::make_unique<FxScale>(1.2f, 1.0f, 0.1f, false));
        delay += 0.1f;
    }
    if (m_bthFree && (IsAllCarUnlocked() || IsAllFakeRandomCarUnlocked())) m_bthFree->SetActive(false);
}

void WndShopMenu::FakeRandomCarUnlock() {
    if (IsAllCarUnlocked() || IsAllFakeRandomCarUnlocked()) return;
    Stats& stats = Stats::Instance();
    int a = m_rewCarUnlockNum[static_cast<size_t>(stats.CarsUnlocked())];
    if (IsCarUnlocked(a)) a = GetRandomLockedCarIndex();
    {
        Stats::Batch freeCar;
        SetShopMask(a);
        stats.CarsUnlocked(stats.CarsUnlocked() + 1);
        stats.Skin(a);
    }
    UpdateData();
    if (Game* game = Game::Instance()) game->UpdateScene();
}

void WndShopMenu::OnClickRandomCarUnlock() {
    Ref<WndShopMenu> self = this;
    const bool started = ADs::ShowRewardedVideo([self](int) {
        if (!self) return;
        Stats& stats = Stats::Instance();
        Analytics::SendEvent("REWARDED_OK_RANDOM_CAR", "level", stats.level());
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "rand_car");
        // The watched videos are only given up together with the car they earn.
        Stats::Batch video;
        stats.RewCarCounter(stats.RewCarCounter() + 1);
        if (self->m_txtAdsToWatch)
            self->m_txtAdsToWatch->SetText(std::to_string(self->m_rewToCarUnlock - stats.RewCarCounter()));
        if (stats.RewCarCounter() >= self->m_rewToCarUnlock) {
            stats.RewCarCounter(0);
            self->FakeRandomCarUnlock();
        }
    });
    if (!started) Analytics::SendEvent("NO_REWARDED", "level", Stats::Instance().level());
    ClearSelection();
}

void WndShopMenu::OnClickCoinsRewarded() {
    Ref<WndShopMenu> self = this;
    const bool started = ADs::ShowRewardedVideo([self](int) {
        if (!self) return;
        Stats& stats = Stats::Instance();
        const int coins = Stats::GetRemoteInt("coins_per_rewarded", 30);
        Analytics::SendEvent("REWARDED_OK_GET_COINS", "level", stats.level(), "coins", coins);
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "coins");
        stats.AddCoins(coins);
        self->UpdateData();
        UpdateMainMenu();
    });
    if (!started) Analytics::SendEvent("NO_REWARDED", "level", Stats::Instance().level());
    ClearSelection();
}
