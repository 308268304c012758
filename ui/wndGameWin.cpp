/*
 * Pays the coins of a finished level towards the next car and animates the result. Show settles
 * which car is being paid off, its price and a small finishing bonus, then builds the car model.
 * The click handlers report the payout and start SetUnlockedCar, which changes the stored balance
 * at once and then fills the car over several frames. Landing coins come back through FlyComplete,
 * which counts the price down and bounces or spins the model. The balance and the index of the
 * next car live in Stats, so anything derived from them has to be read before SetUnlockedCar
 * changes them.
 */
#include "ui/wndGameWin.h"

#include "actors/CoinsUI.h"
#include "effects/EffectProc.h"
#include "effects/FxRotateY.h"
#include "effects/FxScale.h"
#include "effects/FxScaleTo.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Links.h"
#include "engine/platform/Preferences.h"
#include "game/AssetCointainer.h"
#include "persistence/CoreConfig.h"
#include "persistence/Stats.h"
#include "services/ADs.h"
#include "services/Analytics.h"
#include "services/EventReporter.h"
#include "services/SoundsMan.h"
#include "services/Vibro.h"
#include "ui/CarUIFill.h"
#include "ui/UIProc.h"
#include "ui/WndShopMenu.h"

#include <algorithm>
#include <memory>

REGISTER_TYPE(wndGameWin);

namespace {

/// What a payout of `profit` coins does, for its analytics event: the coins it adds, and the price
/// it turns into a car when it pays one off (0 when it does not). As SetUnlockedCar pays it.
struct Payout {
    int coins, spent;
};
// The condition must stay the same as the one in SetUnlockedCar, or analytics would report a
// different payout from the one made. Call it before the payout, while the old balance is still
// stored. With price 500, balance 445 and profit 100 it gives 55 coins and 500 spent; with balance
// 200 it gives 100 and 0.
Payout PayoutOf(const wndGameWin& win, int profit, bool forceUnlock) {
    if (forceUnlock || (win.IsMoneyEnough(profit) && win.IsAllCarsNotUnlocked()))
        return {win.m_carPrice - Stats::Instance().coins(), win.m_carPrice};
    return {profit, 0};
}

} // namespace

// The click handlers have no direct caller in this code: they are reached through the names
// registered here.
void wndGameWin::Reflect(TypeBuilder<wndGameWin>& t) {
    t.Base<Window>()
        .Field("m_txtComplete", &wndGameWin::m_txtComplete)
        .Field("m_txtCarUnlocked", &wndGameWin::m_txtCarUnlocked)
        .Field("m_carCoins", &wndGameWin::m_carCoins)
        .Field("m_txtCarCoins", &wndGameWin::m_txtCarCoins)
        .Field("m_txtCoins", &wndGameWin::m_txtCoins)
        .Field("m_txtCoinsX2", &wndGameWin::m_txtCoinsX2)
        .Field("m_txtCoinsMoreReward", &wndGameWin::m_txtCoinsMoreReward)
        .Field("m_btnCoins", &wndGameWin::m_btnCoins)
        .Field("m_btnCoinsX2", &wndGameWin::m_btnCoinsX2)
        .Field("m_btnCarUnlock", &wndGameWin::m_btnCarUnlock)
        .Field("m_btnNext", &wndGameWin::m_btnNext)
        .Field("m_btnNoThanks", &wndGameWin::m_btnNoThanks)
        .Field("coinsUI", &wndGameWin::coinsUI)
        .Field("m_instagram", &wndGameWin::m_instagram)
        .Field("m_carAngle", &wndGameWin::m_carAngle)
        .Field("m_carRoot", &wndGameWin::m_carRoot)
        .Field("m_confetti", &wndGameWin::m_confetti)
        .Field("m_unlockCarButtonFactor", &wndGameWin::m_unlockCarButtonFactor)
        .Method("OnClickGetCoins", &wndGameWin::OnClickGetCoins)
        .Method("OnClickGetCoinsX2", &wndGameWin::OnClickGetCoinsX2)
        .Method("OnClickUnlockCar", &wndGameWin::OnClickUnlockCar)
        .Method("onClickInstagram", &wndGameWin::onClickInstagram);
}

namespace {
// An unset reference is skipped, so a scene may leave out any of the optional objects.
void SetActive(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
void SetText(const Ref<Text>& t, int value) {
    if (t) t->SetText(std::to_string(value));
}
// Null when there is no UIProc or it has no shop window; callers test for it.
WndShopMenu* Shop() {
    UIProc* ui = UIProc::Instance();
    return ui ? ui->m_wndShop.Get() : nullptr;
}
} // namespace

// Reaching level 5 means level 4 was completed; 1 or less still gives 1, so the title never shows
// level 0.
int wndGameWin::CompletedLevel(int reached) {
    return reached > 1 ? reached - 1 : 1;
}

float wndGameWin::GetUnlockFactor(int addcoins) const {
    // Avoids a division by zero: a car with no price counts as fully paid.
    if (m_carPrice <= 0) return 1;
    return static_cast<float>(static_cast<long long>(addcoins) + Stats::Instance().coins()) /
           static_cast<float>(m_carPrice);
}

float wndGameWin::GetVisibleFactor(float factor) {
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return clamp01(factor / 0.9f) * 0.7f + clamp01(factor - 0.9f) * 0.3f * 10;
}

bool wndGameWin::IsMoneyEnough(int coins) const {
    // The sum is widened so that a large balance plus the payout can't overflow int. Reaching the
    // price exactly is enough.
    return static_cast<long long>(coins) + Stats::Instance().coins() >= m_carPrice;
}

// Compares the stored index of the next car with the slot count given to Show; the shop mask is
// not consulted. With 12 slots, index 11 is the last that passes.
bool wndGameWin::IsAllCarsNotUnlocked() const {
    return Stats::Instance().SkinToOpen() < m_itemsAmount;
}

bool wndGameWin::IsCarUnlocked(int coins) const {
    return IsMoneyEnough(coins) && IsAllCarsNotUnlocked();
}

void wndGameWin::AddScaleEffect(SceneObject* go, float delay) {
    if (!go) return;
    go->SetActive(true);
    // Zero scale keeps the object out of sight during the delay, although it is already active.
    go->GetTransform().SetLocalScale(Vec3(0));
    EffectProc* proc = EffectProc::GetProc(go);
    // Effects left from an earlier showing would otherwise mix with this pop to 1.2 and back to 1.
    proc->ClearEffects();
    proc->AddEffect(std::make_unique<Effect>(delay));
    proc->AddEffect(std::make_unique<FxScale>(0.0f, 1.2f, 0.2f, false));
    proc->AddEffect(std::make_unique<FxScale>(1.2f, 1.0f, 0.1f, false));
}

void wndGameWin::Show(int level, int totalCoins, int itemsAmount, int carPrice) {
    Window::Show(true);
    m_totalCoins = totalCoins;
    m_carPrice = carPrice;
    m_itemsAmount = itemsAmount;
    m_carRotated = false;
    m_coinsPaid = 0;
    // Everything is hidden first, since the last showing may have left any of these on; the
    // branches below bring back what fits.
    for (auto* o : {&m_btnCoins, &m_btnCarUnlock, &m_btnCoinsX2, &m_btnNoThanks, &m_btnNext, &m_confetti})
        SetActive(*o, false);

    Stats& stats = Stats::Instance();
    WndShopMenu* shop = Shop();
    if (!shop || shop->IsAllCarUnlocked()) {
        AddScaleEffect(m_btnNext.Get(), 0.3f);
        SetActive(m_carCoins, false);
    } else {
        AddScaleEffect(m_btnCoins.Get(), 0.3f);
        SetActive(m_carCoins, true);
        // The stored index may point at a car since unlocked in the shop, so the first locked one
        // is searched for, starting at car 1. If 3 is stored and cars 1 to 4 are owned, the result
        // is 5.
        int skin = 1;
        while (skin < shop->GetItemAmout() && shop->IsCarUnlocked(skin))
            ++skin;
        if (skin != stats.SkinToOpen()) {
            // Stored before the price is read, because GetItemPrice answers for the car to be paid
            // off next.
            stats.SkinToOpen(skin);
            // The price was read for the car stored before; pay off the one shown.
            m_carPrice = shop->GetItemPrice();
        }
    }
    // Coins from the shop's videos can already pass the price: the text never goes below 0.
    SetText(m_txtCarCoins, std::max(0, m_carPrice - stats.coins()));

    // What is still missing after this level's coins. With price 500, 50 coins earned and a limit
    // of 10: balance 445 leaves 5, so the bonus is 5 and the payout 55; balance 470 leaves -20, so
    // the payout is cut to 30. Both land exactly on 500. A gap of 11 gets no bonus.
    const int need = m_carPrice - totalCoins - stats.coins();
    const int bonusAdd = Stats::GetRemoteInt("coins_finish_bonus_add", 10);
    // A cut never takes more than the level paid.
    m_finishBonus = need <= bonusAdd ? std::max(need, -totalCoins) : 0;

    // `level` is the one just reached; the player has completed the one before it.
    if (m_txtComplete)
        m_txtComplete->SetText("LEVEL " + std::to_string(CompletedLevel(level)) + "\nCOMPLETED!");
    SetText(m_txtCoins, m_totalCoins + m_finishBonus);
    SetText(m_txtCoinsX2, 2 * m_totalCoins);
    SetText(m_txtCoinsMoreReward, m_totalCoins);

    SetActive(m_instagram, stats.level() > 4 && !Preferences::HasKey("instagram_pressed"));
    // Comes last because the model and its fill depend on the car index and price settled above.
    ShowUnlockedCar();
}

// Replaces the previous showing's model with the next car and resets the payout state. If a check
// below returns early, m_unlockedCar stays null, and SetFill and the car animation in FlyComplete
// do nothing.
void wndGameWin::ShowUnlockedCar() {
    if (m_unlockedCar) GetScene().Destroy(m_unlockedCar.Get());
    m_unlockedCar = nullptr;
    m_coinsAdded = 0;
    SetActive(m_txtCarUnlocked, false);
    m_isCarUnlocked = false;

    WndShopMenu* shop = Shop();
    if (!shop || shop->IsAllCarUnlocked()) return;
    AssetCointainer* assets = AssetCointainer::Instance();
    const int skin = Stats::Instance().SkinToOpen();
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
    // Needs m_unlockedCar to be set already; the fill starts at the share the stored balance
    // covers.
    SetFill(GetVisibleFactor(GetUnlockFactor(0)));
}

void wndGameWin::SetFill(float fill) {
    if (!m_unlockedCar) return;
    if (auto* f = m_unlockedCar->GetComponent<CarUIFill>()) f->SetCarFill(fill, false, false);
}

void wndGameWin::OnClickGetCoins() {
    // Measured before SetUnlockedCar empties or raises the balance.
    const Payout payout = PayoutOf(*this, m_totalCoins + m_finishBonus, false);
    Analytics::SendEvent("GET_COINS", "level", Stats::Instance().level(), "coins", payout.coins, "spent",
                         payout.spent);
    SetActive(m_btnCoins, false);
    SetActive(m_btnCarUnlock, false);
    if (IsMoneyEnough(m_totalCoins + m_finishBonus) && IsAllCarsNotUnlocked()) {
        AddScaleEffect(m_btnNext.Get(), 1.5f);
    } else {
        // When the money falls short the finishing bonus was 0, so m_totalCoins is the whole
        // payout here. A car close enough to being paid off is offered for a video; otherwise the
        // video offers more coins.
        const float f = GetUnlockFactor(m_totalCoins);
        AddScaleEffect(f > m_unlockCarButtonFactor ? m_btnCarUnlock.Get() : m_btnCoinsX2.Get(), 1.5f);
        AddScaleEffect(m_btnNoThanks.Get(), 2.2f);
    }
    StartCoroutine(SetUnlockedCar(0, m_totalCoins + m_finishBonus, false));
}

// Pays twice the level's coins on top of what OnClickGetCoins paid: 50 earned gives 50 first and
// 100 more here.
void wndGameWin::OnClickGetCoinsX2() {
    Ref<wndGameWin> self = this;
    const bool started = ADs::ShowRewardedVideo([self](int) {
        // The video ends some time after the click, when the window may be gone.
        if (!self) return;
        const Payout payout = PayoutOf(*self, 2 * self->m_totalCoins, false);
        Analytics::SendEvent("REWARDED_OK_GET_COINS_X2", "level", Stats::Instance().level(), "coins",
                             payout.coins, "spent", payout.spent);
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "x2_win");
        SetActive(self->m_btnCoinsX2, false);
        SetActive(self->m_btnNoThanks, false);
        self->AddScaleEffect(self->m_btnNext.Get(), 2.0f);
        self->StartCoroutine(self->SetUnlockedCar(0, 2 * self->m_totalCoins, false));
    });
    Analytics::SendEvent("GET_COINS_X2", "level", Stats::Instance().level());
    // The click is counted either way; this second event marks that no video could be started.
    if (!started) Analytics::SendEvent("NO_REWARDED");
}

// The car is given whatever the balance. Since the unlock is forced, the payout is the price minus
// the balance, and the doubled coins passed along don't affect it.
void wndGameWin::OnClickUnlockCar() {
    Ref<wndGameWin> self = this;
    const bool started = ADs::ShowRewardedVideo([self](int) {
        if (!self) return;
        const Payout payout = PayoutOf(*self, 2 * self->m_totalCoins, true);
        Analytics::SendEvent("REWARDED_OK_GET_CAR", "level", Stats::Instance().level(), "coins", payout.coins,
                             "spent", payout.spent);
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "car");
        SetActive(self->m_btnCoins, false);
        SetActive(self->m_btnCarUnlock, false);
        SetActive(self->m_btnNoThanks, false);
        self->AddScaleEffect(self->m_btnNext.Get(), 1.0f);
        self->StartCoroutine(self->SetUnlockedCar(0, 2 * self->m_totalCoins, true));
    });
    Analytics::SendEvent("GET_CAR", "level", Stats::Instance().level());
    if (!started) Analytics::SendEvent("NO_REWARDED");
}

// Coroutine that makes one payout. The stored progress changes before the first wait, so closing
// the window during the animation doesn't lose it; the rest is only display.
Routine wndGameWin::SetUnlockedCar(int, int profit, bool forceUnlock) {
    Stats& stats = Stats::Instance();
    m_coinsAdded = 0;
    // Balance before the payout, kept for FlyComplete, which runs when the stored one has already
    // changed.
    m_coinsAmount = stats.coins();
    // Both ends of the fill are taken from the old balance. With price 500, balance 200 and profit
    // 100 the fill goes from about 0.31 to 0.47.
    const float fillStart = GetVisibleFactor(GetUnlockFactor(0));
    float fillFinish = GetVisibleFactor(GetUnlockFactor(profit));
    const Vec3 carPos = m_carRoot ? m_carRoot->GetTransform().Position() : Vec3(0);
    Ref<wndGameWin> self = this;
    auto landed = [self](int c) {
        if (self) self->FlyComplete(c);
    };

    int paid = profit;
    if (forceUnlock || (IsMoneyEnough(profit) && IsAllCarsNotUnlocked())) {
        // Read before the balance is zeroed below. Only the missing part is paid: price 500 and
        // balance 445 give 55 even for a profit of 100, and the surplus isn't kept.
        paid = m_carPrice - stats.coins();
        if (coinsUI) coinsUI->Spawn(paid, carPos, landed);
        {
            // Paying off a car: the coins must never go without the car.
            Stats::Batch payOff;
            stats.coins(0);
            const int skin = stats.SkinToOpen();
            stats.Skin(skin);
            if (WndShopMenu* shop = Shop()) shop->SetShopMask(skin);
            // Moves on to the following car; m_carPrice keeps the price of the one just paid off,
            // which FlyComplete still counts down.
            stats.SkinToOpen(skin + 1);
        }
        m_isCarUnlocked = true;
        // A profit beyond the price would give a fill above 1, so a paid-off car ends at exactly
        // full.
        fillFinish = 1;
    } else {
        if (coinsUI) coinsUI->Spawn(profit, carPos, landed);
        stats.AddCoins(profit);
    }
    // A balance already above the price makes paid negative, which must not lower the total shown.
    // A first payout of 50 and a second of 100 show 150.
    m_coinsPaid += std::max(0, paid);
    SetText(m_txtCoinsMoreReward, m_coinsPaid);
    Vibro::Light();
    SoundsMan::Play("money");

    const float time = 0.5f;
    float timer = 0;
    co_await WaitForSeconds(0.7f);
    while (timer < time) {
        timer += Time::DeltaTime();
        // The clamp makes the last step end on fillFinish even when a long frame carries the timer
        // past 0.5 seconds.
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

// Called as coins land, with the amount that arrived. With price 500 and an old balance of 200, 30
// landed coins leave 270 on the text, which stops at 0.
void wndGameWin::FlyComplete(int addcoins) {
    m_coinsAdded += addcoins;
    const long long left = static_cast<long long>(m_carPrice) - m_coinsAdded - m_coinsAmount;
    if (m_txtCarCoins) m_txtCarCoins->SetText(std::to_string(std::clamp(left, 0LL, 100000000000LL)));
    // The unlock animation is queued once per showing; later coins only update the text, so they
    // neither queue the spin again nor clear it.
    if (m_carRotated) return;
    if (!m_unlockedCar) return;
    EffectProc* proc = EffectProc::GetProc(m_unlockedCar.Get());
    if (m_isCarUnlocked) {
        m_carRotated = true;
        proc->AddEffect(std::make_unique<FxRotateY>(0.0f, 360.0f, true, 0.4f, false));
        proc->AddEffect(std::make_unique<FxScale>(Vec3(1), Vec3(1.1f, 1.0f, 1.1f), 0.1f, false));
        proc->AddEffect(std::make_unique<FxScaleTo>(Vec3(1), 0.1f, false));
        proc->AddEffect(std::make_unique<FxRotateY>(0.0f, 7200.0f, true, 99.0f, false));
        Vibro::Medium();
        SoundsMan::Play("car_unlock", 0.5f);
    } else {
        // Coins can land faster than a bounce ends, so the running one is dropped instead of
        // letting bounces pile up.
        proc->ClearEffects();
        proc->AddEffect(std::make_unique<FxScale>(Vec3(1), Vec3(1.1f, 1.0f, 1.1f), 0.06f, false));
        proc->AddEffect(std::make_unique<FxScaleTo>(Vec3(1), 0.06f, false));
        Vibro::Light();
        SoundsMan::Play("car_coin");
    }
}

void wndGameWin::onClickInstagram() {
    const std::string url = Stats::GetRemoteStr("url_instargam", CoreConfig::SocialPage());
    // Remote settings are outside input: only a web address is handed to the system.
    if (!Links::Open(url)) Links::Open(CoreConfig::SocialPage());
    // Show checks this key, so the button doesn't come back after a click, whether or not a page
    // opened.
    Preferences::SetInt("instagram_pressed", 1);
    Preferences::Save();
    SetActive(m_instagram, false);
    Analytics::SendEvent("click_instargam");
    EventReporter::SendEvent("click_instargam");
}
