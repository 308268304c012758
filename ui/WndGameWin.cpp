/*
 * Turns a finished level into coins and progress on the next car. Show stores the amounts, picks
 * the first button and builds the preview through ShowUnlockedCar. The three payout handlers each
 * work out a profit, switch the buttons and start SetUnlockedCar, which pays through Economy,
 * sends the coins flying and animates the fill. Landing coins call back FlyComplete, which lowers
 * the price label and bounces or spins the car. Show has to run first, because the handlers read
 * the amounts it stores.
 */
#include "ui/WndGameWin.h"

#include "actors/CoinsUI.h"
#include "effects/EffectProc.h"
#include "effects/FxRotate.h"
#include "effects/FxScale.h"
#include "effects/FxScaleTo.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Links.h"
#include "engine/services/Preferences.h"
#include "game/AssetContainer.h"
#include "game/Economy.h"
#include "persistence/CoreConfig.h"
#include "persistence/RemoteValues.h"
#include "persistence/Stats.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/EventReporter.h"
#include "services/SoundsMan.h"
#include "services/Vibro.h"
#include "ui/CarUIFill.h"
#include "ui/UIProc.h"
#include "ui/WndShopMenu.h"

#include <algorithm>
#include <memory>

REGISTER_TYPE(WndGameWin);

void WndGameWin::Reflect(TypeBuilder<WndGameWin>& t) {
    t.OldName("wndGameWin");
    t.Base<Window>()
        .Field("m_txtComplete", &WndGameWin::m_txtComplete)
        .Field("m_txtCarUnlocked", &WndGameWin::m_txtCarUnlocked)
        .Field("m_carCoins", &WndGameWin::m_carCoins)
        .Field("m_txtCarCoins", &WndGameWin::m_txtCarCoins)
        .Field("m_txtCoins", &WndGameWin::m_txtCoins)
        .Field("m_txtCoinsX2", &WndGameWin::m_txtCoinsX2)
        .Field("m_txtCoinsMoreReward", &WndGameWin::m_txtCoinsMoreReward)
        .Field("m_btnCoins", &WndGameWin::m_btnCoins)
        .Field("m_btnCoinsX2", &WndGameWin::m_btnCoinsX2)
        .Field("m_btnCarUnlock", &WndGameWin::m_btnCarUnlock)
        .Field("m_btnNext", &WndGameWin::m_btnNext)
        .Field("m_btnNoThanks", &WndGameWin::m_btnNoThanks)
        .Field("coinsUI", &WndGameWin::coinsUI)
        .Field("m_instagram", &WndGameWin::m_instagram)
        .Field("m_carAngle", &WndGameWin::m_carAngle)
        .Field("m_carRoot", &WndGameWin::m_carRoot)
        .Field("m_confetti", &WndGameWin::m_confetti)
        .Field("m_unlockCarButtonFactor", &WndGameWin::m_unlockCarButtonFactor)
        .Method("OnClickGetCoins", &WndGameWin::OnClickGetCoins)
        .Method("OnClickGetCoinsX2", &WndGameWin::OnClickGetCoinsX2)
        .Method("OnClickUnlockCar", &WndGameWin::OnClickUnlockCar)
        .Method("onClickInstagram", &WndGameWin::onClickInstagram);
}

namespace {
void SetActive(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
void SetText(const Ref<Text>& t, int value) {
    if (t) t->SetText(std::to_string(value));
}
WndShopMenu* Shop() {
    UIProc* ui = UIProc::Instance();
    return ui ? ui->m_wndShop.Get() : nullptr;
}
int SkinCount() {
    AssetContainer* assets = AssetContainer::Instance();
    return assets ? static_cast<int>(assets->m_skins.size()) : 0;
}
// Builds a new Economy on each call, from the shared Stats and the current number of skins, which
// counts as 0 while there is no AssetContainer.
Economy TheEconomy() {
    return Economy(Stats::Instance(), SkinCount());
}
} // namespace

// Reaching level 5 means level 4 was completed. The result never drops below 1, so 1, 0 or a
// negative number all give 1.
int WndGameWin::CompletedLevel(int reached) {
    return reached > 1 ? reached - 1 : 1;
}

float WndGameWin::GetUnlockFactor(int addcoins) const {
    return TheEconomy().UnlockFactor(m_carPrice, addcoins);
}

float WndGameWin::GetVisibleFactor(float factor) {
    return Economy::VisibleFactor(factor);
}

bool WndGameWin::IsMoneyEnough(int coins) const {
    return TheEconomy().IsMoneyEnough(m_carPrice, coins);
}

bool WndGameWin::IsAllCarsNotUnlocked() const {
    return !TheEconomy().AllCarsPaidOff(m_itemsAmount);
}

// Enough coins alone do not unlock a car; there must also be a car left that is not paid off.
bool WndGameWin::IsCarUnlocked(int coins) const {
    return IsMoneyEnough(coins) && IsAllCarsNotUnlocked();
}

// Makes an object pop in: it is activated at scale 0, so it stays invisible during the delay, then
// grows to 1.2 in 0.2 s and settles at 1 in 0.1 s. With a delay of 1.5 it is at rest after about
// 1.8 s. Clearing the old effects first keeps an earlier pop from competing for the scale. A null
// object is ignored.
void WndGameWin::AddScaleEffect(SceneObject* go, float delay) {
    if (!go) return;
    go->SetActive(true);
    go->GetTransform().SetLocalScale(Vec3(0));
    EffectProc* proc = EffectProc::GetProc(go);
    proc->ClearEffects();
    proc->AddEffect(std::make_unique<Effect>(delay));
    proc->AddEffect(std::make_unique<FxScale>(0.0f, 1.2f, 0.2f, false));
    proc->AddEffect(std::make_unique<FxScale>(1.2f, 1.0f, 0.1f, false));
}

void WndGameWin::Show(int level, int totalCoins, int itemsAmount, int carPrice) {
    Window::Show(true);
    m_totalCoins = totalCoins;
    m_carPrice = carPrice;
    m_itemsAmount = itemsAmount;
    m_carRotated = false;
    m_coinsPaid = 0;
    // Everything is hidden first, since the window is reused and may still show the buttons and
    // confetti of the previous win.
    for (auto* o : {&m_btnCoins, &m_btnCarUnlock, &m_btnCoinsX2, &m_btnNoThanks, &m_btnNext, &m_confetti})
        SetActive(*o, false);

    Stats& stats = Stats::Instance();
    Economy economy = TheEconomy();
    WndShopMenu* shop = Shop();
    // With no shop or no car left to buy there is nothing to pay towards, so the window goes
    // straight to the next button and hides the car's price.
    if (!shop || economy.AllOwned()) {
        AddScaleEffect(m_btnNext.Get(), 0.3f);
        SetActive(m_carCoins, false);
    } else {
        AddScaleEffect(m_btnCoins.Get(), 0.3f);
        SetActive(m_carCoins, true);
        // The price was read for the car stored before; pay off the one shown.
        if (economy.SettleCarToPayOff(shop->GetItemAmount())) m_carPrice = shop->GetItemPrice();
    }
    SetText(m_txtCarCoins, economy.CoinsToCar(m_carPrice));
    // Must come after the car has been settled above, because the bonus depends on the final
    // m_carPrice.
    m_finishBonus = economy.FinishBonus(m_carPrice, totalCoins);

    // `level` is the one just reached; the player has completed the one before it.
    if (m_txtComplete)
        m_txtComplete->SetText("LEVEL " + std::to_string(CompletedLevel(level)) + "\nCOMPLETED!");
    // The finish bonus is part of the plain reward but not of the doubled one: with 100 coins and
    // a bonus of 20 the labels read 120 and 200.
    SetText(m_txtCoins, m_totalCoins + m_finishBonus);
    SetText(m_txtCoinsX2, 2 * m_totalCoins);
    SetText(m_txtCoinsMoreReward, m_totalCoins);

    // Offered from level 5 on, until the key is stored by onClickInstagram.
    SetActive(m_instagram, stats.level() > 4 && !Preferences::HasKey("instagram_pressed"));
    ShowUnlockedCar();
}

// Replaces the preview car and resets the state that belongs to it. Each early return leaves
// m_unlockedCar null, which SetFill and FlyComplete accept, so the window also works without a
// preview.
void WndGameWin::ShowUnlockedCar() {
    if (m_unlockedCar) GetScene().Destroy(m_unlockedCar.Get());
    m_unlockedCar = nullptr;
    m_coinsAdded = 0;
    SetActive(m_txtCarUnlocked, false);
    m_isCarUnlocked = false;

    if (!Shop() || TheEconomy().AllOwned()) return;
    AssetContainer* assets = AssetContainer::Instance();
    const int skin = Stats::Instance().SkinToOpen();
    // The skin index comes from saved progress, so it is checked against the loaded skins before
    // it is used.
    if (!assets || !m_carRoot || skin < 0 || skin >= static_cast<int>(assets->m_skins.size())) return;
    const auto& model = assets->m_skins[static_cast<size_t>(skin)].skinForStore;
    if (!model) return;
    SceneObject* car = model->Instantiate(&m_carRoot->GetTransform());
    Transform& t = car->GetTransform();
    t.SetLocalPosition(Vec3(0));
    t.SetLocalRotation(Math::Identity());
    t.SetLocalScale(Vec3(1));
    m_unlockedCar = car;
    m_carRoot->GetTransform().SetLocalEulerAngles(m_carAngle);
    // Starts from what is already paid, before any coins of this level are added.
    SetFill(GetVisibleFactor(GetUnlockFactor(0)));
}

void WndGameWin::SetFill(float fill) {
    if (!m_unlockedCar) return;
    if (auto* f = m_unlockedCar->GetComponent<CarUIFill>()) f->SetCarFill(fill, false, false);
}

// Collects the plain reward, bonus included. The payout for the analytics event and the following
// offer are both worked out before the coroutine starts, because its Pay call changes the progress
// they are based on.
void WndGameWin::OnClickGetCoins() {
    const Economy economy = TheEconomy();
    const int profit = m_totalCoins + m_finishBonus;
    const Economy::Payout payout = economy.PayoutOf(m_carPrice, m_itemsAmount, profit, false);
    Analytics::SendEvent("GET_COINS", "level", Stats::Instance().level(), "coins", payout.coins, "spent",
                         payout.spent);
    // Hidden at once so that the same reward cannot be collected by a second tap.
    SetActive(m_btnCoins, false);
    SetActive(m_btnCarUnlock, false);
    switch (economy.OfferAfterCollect(m_carPrice, m_itemsAmount, m_totalCoins, m_finishBonus,
                                      m_unlockCarButtonFactor)) {
    case Economy::Offer::Next:
        AddScaleEffect(m_btnNext.Get(), 1.5f);
        break;
    case Economy::Offer::UnlockCar:
        AddScaleEffect(m_btnCarUnlock.Get(), 1.5f);
        // The way to decline appears 0.7 s after the video offer itself.
        AddScaleEffect(m_btnNoThanks.Get(), 2.2f);
        break;
    case Economy::Offer::DoubleCoins:
        AddScaleEffect(m_btnCoinsX2.Get(), 1.5f);
        AddScaleEffect(m_btnNoThanks.Get(), 2.2f);
        break;
    }
    StartCoroutine(SetUnlockedCar(0, profit, false));
}

// Pays the doubled coins once the video reports back. Until then no button changes, so if no video
// starts the player can still try again or decline. GET_COINS_X2 is sent for every tap,
// NO_REWARDED in addition when nothing started.
void WndGameWin::OnClickGetCoinsX2() {
    Ref<WndGameWin> self = this;
    // The callback may come after the window is gone, so it captures a Ref and tests it before
    // touching any member.
    const bool started = Ads::ShowRewardedVideo([self](int) {
        if (!self) return;
        const int profit = Economy::DoubledCoins(self->m_totalCoins);
        const Economy::Payout payout =
            TheEconomy().PayoutOf(self->m_carPrice, self->m_itemsAmount, profit, false);
        Analytics::SendEvent("REWARDED_OK_GET_COINS_X2", "level", Stats::Instance().level(), "coins",
                             payout.coins, "spent", payout.spent);
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "x2_win");
        SetActive(self->m_btnCoinsX2, false);
        SetActive(self->m_btnNoThanks, false);
        self->AddScaleEffect(self->m_btnNext.Get(), 2.0f);
        self->StartCoroutine(self->SetUnlockedCar(0, profit, false));
    });
    Analytics::SendEvent("GET_COINS_X2", "level", Stats::Instance().level());
    if (!started) Analytics::SendEvent("NO_REWARDED");
}

// Works like OnClickGetCoinsX2, but passes true for forceUnlock to both PayoutOf and
// SetUnlockedCar, so that the reported payout matches the one made.
void WndGameWin::OnClickUnlockCar() {
    Ref<WndGameWin> self = this;
    const bool started = Ads::ShowRewardedVideo([self](int) {
        if (!self) return;
        const int profit = Economy::DoubledCoins(self->m_totalCoins);
        const Economy::Payout payout =
            TheEconomy().PayoutOf(self->m_carPrice, self->m_itemsAmount, profit, true);
        Analytics::SendEvent("REWARDED_OK_GET_CAR", "level", Stats::Instance().level(), "coins", payout.coins,
                             "spent", payout.spent);
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "car");
        SetActive(self->m_btnCoins, false);
        SetActive(self->m_btnCarUnlock, false);
        SetActive(self->m_btnNoThanks, false);
        self->AddScaleEffect(self->m_btnNext.Get(), 1.0f);
        self->StartCoroutine(self->SetUnlockedCar(0, profit, true));
    });
    Analytics::SendEvent("GET_CAR", "level", Stats::Instance().level());
    if (!started) Analytics::SendEvent("NO_REWARDED");
}

// Makes the payment and plays its animation over several frames. The progress is changed before
// the first wait, so the coins are already credited while the car is still filling.
Routine WndGameWin::SetUnlockedCar(int, int profit, bool forceUnlock) {
    m_coinsAdded = 0;
    // The balance is remembered from before the payment. FlyComplete subtracts it together with
    // the landed coins, and reading the balance after Pay would count the new coins twice.
    m_coinsAmount = Stats::Instance().coins();
    // Both ends of the fill are also taken before Pay, while the stored progress still excludes
    // this profit.
    const float fillStart = GetVisibleFactor(GetUnlockFactor(0));
    float fillFinish = GetVisibleFactor(GetUnlockFactor(profit));
    const Vec3 carPos = m_carRoot ? m_carRoot->GetTransform().Position() : Vec3(0);
    Ref<WndGameWin> self = this;
    auto landed = [self](int c) {
        if (self) self->FlyComplete(c);
    };

    // As many coins fly as go in: those missing for the car when the payout unlocks it.
    Economy::Payout payout;
    {
        Economy economy = TheEconomy();
        // PayoutOf has to be asked before Pay, with the same arguments, so that the flying coins
        // match what is then paid.
        payout = economy.PayoutOf(m_carPrice, m_itemsAmount, profit, forceUnlock);
        if (coinsUI) coinsUI->Spawn(payout.coins, carPos, landed);
        economy.Pay(m_carPrice, m_itemsAmount, profit, forceUnlock);
    }
    if (payout.UnlocksCar()) {
        m_isCarUnlocked = true;
        // An unlocked car is always shown full, even if the profit alone would not fill it, as
        // with a forced unlock.
        fillFinish = 1;
    }
    // Adds up over the window's life: a payout of 120 followed by one of 200 makes the label read
    // 320. A negative payout counts as 0.
    m_coinsPaid += std::max(0, payout.coins);
    SetText(m_txtCoinsMoreReward, m_coinsPaid);
    Vibro::Light();
    SoundsMan::Play("money");

    const float time = 0.5f;
    float timer = 0;
    co_await WaitForSeconds(0.7f);
    while (timer < time) {
        timer += Time::DeltaTime();
        // The clamp makes the last step land exactly on fillFinish: if a long frame takes the
        // timer to 0.53 of 0.5 s, the ratio is 1, not 1.06.
        SetFill(fillStart + (fillFinish - fillStart) * std::clamp(timer / time, 0.0f, 1.0f));
        co_await NextFrame();
    }
    SetActive(m_txtCarUnlocked, m_isCarUnlocked);
    SetActive(m_carCoins, !m_isCarUnlocked);
    if (m_isCarUnlocked) {
        AddScaleEffect(m_txtCarUnlocked.Get(), 0);
        SetActive(m_confetti, true);
    }
    co_await WaitForSeconds(0.5f);
}

// Runs for each arrival of flying coins and shows what is still missing: with a price of 500, 200
// coins owned before and 10 landed, the label reads 290. The subtraction is done in 64 bits, and
// the clamp keeps an overpaid car at 0.
void WndGameWin::FlyComplete(int addcoins) {
    m_coinsAdded += addcoins;
    const long long left = static_cast<long long>(m_carPrice) - m_coinsAdded - m_coinsAmount;
    if (m_txtCarCoins) m_txtCarCoins->SetText(std::to_string(std::clamp(left, 0LL, 100000000000LL)));
    // After the unlock spin has begun, later coins only update the label and do not restart the
    // spin.
    if (m_carRotated) return;
    if (!m_unlockedCar) return;
    EffectProc* proc = EffectProc::GetProc(m_unlockedCar.Get());
    if (m_isCarUnlocked) {
        m_carRotated = true;
        proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Y, 0.0f, 360.0f, true, 0.4f, false));
        proc->AddEffect(std::make_unique<FxScale>(Vec3(1), Vec3(1.1f, 1.0f, 1.1f), 0.1f, false));
        proc->AddEffect(std::make_unique<FxScaleTo>(Vec3(1), 0.1f, false));
        // A slow showcase turn after the quick one: 7200 degrees in 99 s is 20 turns, about 73
        // degrees a second.
        proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Y, 0.0f, 7200.0f, true, 99.0f, false));
        Vibro::Medium();
        SoundsMan::Play("car_unlock", 0.5f);
    } else {
        // Coins can land faster than the 0.12 s bounce lasts; clearing restarts it instead of
        // queuing one bounce per coin.
        proc->ClearEffects();
        proc->AddEffect(std::make_unique<FxScale>(Vec3(1), Vec3(1.1f, 1.0f, 1.1f), 0.06f, false));
        proc->AddEffect(std::make_unique<FxScaleTo>(Vec3(1), 0.06f, false));
        Vibro::Light();
        SoundsMan::Play("car_coin");
    }
}

void WndGameWin::onClickInstagram() {
    const std::string url = RemoteValues::SocialPageUrl();
    // Remote settings are outside input: only a web address is handed to the system.
    if (!Links::Open(url)) Links::Open(CoreConfig::SocialPage());
    // Show tests only whether this key exists, so storing it keeps the button hidden in later
    // wins.
    Preferences::SetInt("instagram_pressed", 1);
    Preferences::Save();
    SetActive(m_instagram, false);
    Analytics::SendEvent("click_instargam");
    EventReporter::SendEvent("click_instargam");
}
