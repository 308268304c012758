#pragma once

#include <optional>
#include <vector>

class Stats;

/// The money rules: a win's coins paid towards the next car of the shop, doubled or turned into the
/// car for a rewarded video, coins for a video, choosing a car in the shop and the free car every
/// few videos. Coins are a progress bar, not a wallet: once they reach the next car's price the car
/// is the player's and they drop to zero. Reads and writes the player's progress; knows nothing of
/// windows. Cars are skin indices; car 0 is owned from the start.
class Economy {
public:
    /// `skinCount` is the number of car skins; the stored shop mask has one character per skin.
    Economy(Stats& stats, int skinCount);

    // Ownership: the stored shop mask, "1" for an owned car.
    std::vector<bool> OwnedCars() const;
    /// False for an index outside the mask.
    bool IsOwned(int car) const;
    bool AllOwned() const;
    /// Marks `car` owned and stores the mask, one character per skin.
    void MarkOwned(int car);

    // The win window: the level's coins pay off car `SkinToOpen`, whose base price is `carPrice`;
    // `slotCount` is the number of shop slots.
    /// Finds the lowest car from 1 up that is not owned and stores it as the car to pay off;
    /// true when that changed it (the price asked for must then be read again).
    bool SettleCarToPayOff(int slotCount);
    /// Every slot's car has been paid off: nothing is left to pay towards.
    bool AllCarsPaidOff(int slotCount) const;
    /// Coins still needed for the car; never below 0.
    int CoinsToCar(int carPrice) const;
    /// Tops a payout that falls short of the price by at most the remote bonus up to it, and cuts
    /// one that would pass it down to it; never takes more than the level paid.
    int FinishBonus(int carPrice, int levelCoins) const;
    /// The paid fraction of the car after `addCoins` more coins.
    float UnlockFactor(int carPrice, int addCoins) const;
    /// The first 90 % of the price fill 70 % of the car, the last 10 % the rest; not capped.
    static float VisibleFactor(float factor);
    bool IsMoneyEnough(int carPrice, int coins) const;
    /// The ×2 video pays the level's coins again, twice over.
    static int DoubledCoins(int levelCoins) { return 2 * levelCoins; }

    enum class Offer { Next, DoubleCoins, UnlockCar };
    /// What the window offers once the level's coins are collected (asked before they are paid):
    /// nothing when they pay off the car, the unlock video when more than `unlockAbove` of the car
    /// is paid with the level's coins, else the ×2 video.
    Offer OfferAfterCollect(int carPrice, int slotCount, int levelCoins, int finishBonus,
                            float unlockAbove) const;

    struct Payout {
        int coins = 0; ///< coins that go in: those missing for the car when it unlocks it
        int spent = 0; ///< the price the payout turns into a car; 0 when it unlocks none
        int car = -1;  ///< the car it unlocks; -1 for none
        bool UnlocksCar() const { return car >= 0; }
    };
    /// What paying `profit` coins does, without doing it. `forceUnlock`: the unlock video's
    /// reward, which gives the car whatever the coins.
    Payout PayoutOf(int carPrice, int slotCount, int profit, bool forceUnlock) const;
    /// Pays `profit` coins: adds them, or, when they pay off the car (or `forceUnlock`), gives the
    /// car, equips it and drops the coins to zero, in one change of progress.
    Payout Pay(int carPrice, int slotCount, int profit, bool forceUnlock);

    // The shop.
    /// The price a slot shows and asks (from 0); `basePrice` is its price in the scene, which the
    /// win window and the affordable pulse use.
    static int ShownPrice(int slot, int basePrice);
    /// A car can be chosen when it is owned or the coins reach its shown price. Choosing a car
    /// the player does not own neither spends coins nor owns it.
    bool CanChoose(int price, bool owned) const;
    /// Equips `car`.
    void Choose(int car);
    /// Coins the player lacks for `price`.
    int CoinsShort(int price) const;
    /// A locked car whose base price the coins reach (the shop makes it pulse).
    bool IsAffordable(int basePrice, bool owned) const;
    /// The coins the shop's coins video pays.
    int RewardedCoins() const;
    /// Adds the coins video's pay.
    void PayRewardedCoins(int coins);

    /// The free car: every `videosPerCar` rewarded videos give the next car of `cars` (a random
    /// locked one when that is owned already), as long as any of `cars` is left to give.
    struct FreeCars {
        int videosPerCar = 2;
        std::vector<int> cars;
    };
    int VideosToFreeCar(const FreeCars& rule) const;
    bool AllFreeCarsGiven(const FreeCars& rule) const;
    /// The free-car button is offered.
    bool FreeCarOffered(const FreeCars& rule) const;
    struct FreeCarVideo {
        int videosLeft = 0;     ///< videos still to watch, counting this one, before a car resets it
        std::optional<int> car; ///< the car given and equipped by this video
    };
    /// One rewarded video watched towards the free car.
    FreeCarVideo WatchFreeCarVideo(const FreeCars& rule);
    /// Gives the next free car at once and equips it; none when every car is owned or every free
    /// car was given.
    std::optional<int> GiveFreeCar(const FreeCars& rule);

    /// A random car that is not owned; at least one must be locked.
    int RandomLockedCar() const;

private:
    Stats& m_stats;
    int m_skinCount;
};
