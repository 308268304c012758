/*
 * Decides what coins, cars and videos are worth and writes the results to Stats, which holds all
 * lasting state. Ownership is a string of '1' and '0' by car index, read through OwnedCars and
 * rewritten by MarkOwned. After a level, PayoutOf works out the outcome without changing anything
 * and Pay applies it. Watched videos run through a separate counter that ends in GiveFreeCar.
 */
#include "game/Economy.h"

#include "engine/core/Random.h"
#include "persistence/RemoteValues.h"
#include "persistence/Stats.h"

#include <algorithm>
#include <string>

Economy::Economy(Stats& stats, int skinCount) : m_stats(stats), m_skinCount(std::max(0, skinCount)) {}

// The result has one flag per skin whatever the stored length: missing characters mean locked and
// extra ones are ignored. With five skins, "101" gives cars 0 and 2.
std::vector<bool> Economy::OwnedCars() const {
    const std::string stored = m_stats.ShopMask();
    std::vector<bool> owned(static_cast<size_t>(m_skinCount), false);
    for (size_t i = 0; i < owned.size(); ++i)
        owned[i] = i < stored.size() && stored[i] == '1';
    return owned;
}

bool Economy::IsOwned(int car) const {
    const std::vector<bool> owned = OwnedCars();
    return car >= 0 && car < static_cast<int>(owned.size()) && owned[static_cast<size_t>(car)];
}

bool Economy::AllOwned() const {
    const std::vector<bool> owned = OwnedCars();
    return std::all_of(owned.begin(), owned.end(), [](bool o) { return o; });
}

// Writes the mask back at full length, so marking car 3 in "101" with five skins stores "10110".
// An index out of range marks nothing.
void Economy::MarkOwned(int car) {
    std::vector<bool> owned = OwnedCars();
    if (car >= 0 && car < static_cast<int>(owned.size())) owned[static_cast<size_t>(car)] = true;
    std::string mask;
    for (bool o : owned)
        mask += o ? '1' : '0';
    m_stats.ShopMask(mask);
}

// Picks the first car from 1 on that is not owned. With four slots all owned it stores 4, which
// AllCarsPaidOff takes as finished. Returns whether the stored car changed.
bool Economy::SettleCarToPayOff(int slotCount) {
    int car = 1;
    while (car < slotCount && IsOwned(car))
        ++car;
    if (car == m_stats.SkinToOpen()) return false;
    m_stats.SkinToOpen(car);
    return true;
}

bool Economy::AllCarsPaidOff(int slotCount) const {
    return m_stats.SkinToOpen() >= slotCount;
}

int Economy::CoinsToCar(int carPrice) const {
    // Coins from the shop's videos can already pass the price.
    return std::max(0, carPrice - m_stats.coins());
}

// Tops the total up to exactly the price when the gap is within the remote limit. At price 500
// with 450 saved and 40 earned, the bonus is 10. With 480 saved it is -20, and it never takes back
// more than the level's own coins.
int Economy::FinishBonus(int carPrice, int levelCoins) const {
    const int need = carPrice - levelCoins - m_stats.coins();
    return need <= RemoteValues::CoinsFinishBonusAdd() ? std::max(need, -levelCoins) : 0;
}

float Economy::UnlockFactor(int carPrice, int addCoins) const {
    // Guards the division; a free car counts as fully paid.
    if (carPrice <= 0) return 1;
    return static_cast<float>(static_cast<long long>(addCoins) + m_stats.coins()) /
           static_cast<float>(carPrice);
}

// Stretches the last tenth of the progress: the first 0.9 fills 0.7 of the bar and the rest fills
// 0.3. So 0.45 shows as 0.35 and 0.95 as 0.85.
float Economy::VisibleFactor(float factor) {
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return clamp01(factor / 0.9f) * 0.7f + clamp01(factor - 0.9f) * 0.3f * 10;
}

bool Economy::IsMoneyEnough(int carPrice, int coins) const {
    // Added as long long so that a large sum cannot overflow int.
    return static_cast<long long>(coins) + m_stats.coins() >= carPrice;
}

Economy::Offer Economy::OfferAfterCollect(int carPrice, int slotCount, int levelCoins, int finishBonus,
                                          float unlockAbove) const {
    // The finish bonus counts towards paying off the car, but not in the factor compared below.
    if (IsMoneyEnough(carPrice, levelCoins + finishBonus) && !AllCarsPaidOff(slotCount)) return Offer::Next;
    return UnlockFactor(carPrice, levelCoins) > unlockAbove ? Offer::UnlockCar : Offer::DoubleCoins;
}

Economy::Payout Economy::PayoutOf(int carPrice, int slotCount, int profit, bool forceUnlock) const {
    // When a car is unlocked, the coins are just what the balance lacks: price 500 with 450 saved
    // gives 50. Otherwise the profit is paid and -1 stands for no car.
    if (forceUnlock || (IsMoneyEnough(carPrice, profit) && !AllCarsPaidOff(slotCount)))
        return {carPrice - m_stats.coins(), carPrice, m_stats.SkinToOpen()};
    return {profit, 0, -1};
}

Economy::Payout Economy::Pay(int carPrice, int slotCount, int profit, bool forceUnlock) {
    // Must be worked out before the writes below, which change the balance and the car it reads.
    const Payout payout = PayoutOf(carPrice, slotCount, profit, forceUnlock);
    if (!payout.UnlocksCar()) {
        m_stats.AddCoins(profit);
        return payout;
    }
    // Paying off a car: the coins must never go without the car.
    Stats::Batch payOff;
    m_stats.coins(0);
    m_stats.Skin(payout.car);
    MarkOwned(payout.car);
    m_stats.SkinToOpen(payout.car + 1);
    return payout;
}

int Economy::ShownPrice(int slot, int basePrice) {
    return RemoteValues::ItemPrice(slot, basePrice);
}

bool Economy::CanChoose(int price, bool owned) const {
    return m_stats.coins() >= price || owned;
}

void Economy::Choose(int car) {
    m_stats.Skin(car);
}

int Economy::CoinsShort(int price) const {
    return price - m_stats.coins();
}

bool Economy::IsAffordable(int basePrice, bool owned) const {
    return !owned && basePrice <= m_stats.coins();
}

int Economy::RewardedCoins() const {
    return RemoteValues::CoinsPerRewarded();
}

void Economy::PayRewardedCoins(int coins) {
    m_stats.AddCoins(coins);
}

int Economy::VideosToFreeCar(const FreeCars& rule) const {
    return rule.videosPerCar - m_stats.RewCarCounter();
}

bool Economy::AllFreeCarsGiven(const FreeCars& rule) const {
    return m_stats.CarsUnlocked() >= static_cast<int>(rule.cars.size());
}

bool Economy::FreeCarOffered(const FreeCars& rule) const {
    return !AllOwned() && !AllFreeCarsGiven(rule);
}

Economy::FreeCarVideo Economy::WatchFreeCarVideo(const FreeCars& rule) {
    // The watched videos are only given up together with the car they earn.
    Stats::Batch video;
    m_stats.RewCarCounter(m_stats.RewCarCounter() + 1);
    // Counted before the reset, so the third of three videos reports 0 left rather than 3.
    FreeCarVideo watched{VideosToFreeCar(rule), std::nullopt};
    if (m_stats.RewCarCounter() >= rule.videosPerCar) {
        m_stats.RewCarCounter(0);
        watched.car = GiveFreeCar(rule);
    }
    return watched;
}

std::optional<int> Economy::GiveFreeCar(const FreeCars& rule) {
    // Also ensures that the list index below is within range and that some car is still locked.
    if (!FreeCarOffered(rule)) return std::nullopt;
    // An edited save's negative count starts the list again rather than reading before it.
    int car = rule.cars[static_cast<size_t>(std::max(0, m_stats.CarsUnlocked()))];
    // A listed car already owned is swapped for a random locked one, yet the list still moves on
    // by one.
    if (IsOwned(car)) car = RandomLockedCar();
    Stats::Batch freeCar;
    MarkOwned(car);
    m_stats.CarsUnlocked(m_stats.CarsUnlocked() + 1);
    m_stats.Skin(car);
    return car;
}

// Draws until it hits a locked car, so at least one must exist; GiveFreeCar checks that first.
int Economy::RandomLockedCar() const {
    int car = Random::Range(0, m_skinCount);
    while (IsOwned(car))
        car = Random::Range(0, m_skinCount);
    return car;
}
