/*
 * Checks the coin rules in Economy: what a finished level pays, when a price becomes a car, which
 * offer follows a collect, and how free cars and shop choices behave. An Economy works on the
 * Stats singleton, so a test stores a starting state there, calls the rules and reads the result
 * back from the same place. A collect has a fixed order: FinishBonus and OfferAfterCollect look at
 * the coins stored before the level, then Pay adds the level and its bonus. The payout tables
 * rewrite the stats for each row, because an earlier row may have unlocked and equipped a car.
 */
#include "game/GameSceneFixture.h"

#include "game/Economy.h"
#include "persistence/Stats.h"

#include <string>

namespace {

// Cars are numbered 0 to 14, so kSkins itself is the first number that is not a car; the mask test
// uses it as the upper edge.
constexpr int kSkins = 15;
// The car to pay off runs from 1 to 14, and a stored value equal to kSlots means no car is left to
// pay off.
constexpr int kSlots = 15;
constexpr int kPrice = 500;

/// A player who owns cars 0 to 5 and pays off car 6.
class Money : public FreshPlayer {
protected:
    void SetUp() override {
        // The base resets Stats, so it has to run before the mask and the car are stored or they
        // would be lost.
        FreshPlayer::SetUp();
        Stats& stats = Stats::Instance();
        stats.ShopMask("111111");
        // Must agree with the mask: six ones own cars 0 to 5, which makes 6 the lowest locked car.
        stats.SkinToOpen(6);
    }
    // Builds the rules afresh; no state is lost, since coins, mask and equipped car live in Stats.
    // An Economy made earlier also sees values stored later, which several tests depend on.
    Economy Rules() { return Economy(Stats::Instance(), kSkins); }
};

TEST_F(Money, CollectPaysTheLevelTowardsTheNextCar) {
    using Offer = Economy::Offer;
    struct Case {
        const char* name;
        int stored, levelCoins;
        // Added to the level's coins to land exactly on the price; negative when stored and level
        // coins together pass it.
        int bonus;
        Offer offer;
        int coinsIn, spent; ///< the payout's amounts: coins that go in, a price turned into a car
        int storedAfter;
        bool unlocks;
    };
    // The sum that matters is stored plus level coins against 500. 465 + 30 = 495 is near enough
    // for a bonus of 5, while 459 + 30 = 489 is 11 short and gets none. Below the price the paid
    // share picks the offer: 350 / 500 is exactly 0.7 and still offers the double, 360 / 500 =
    // 0.72 offers the unlock.
    const Case cases[] = {
        {"5 short: topped up to the price", 465, 30, 5, Offer::Next, 35, kPrice, 0, true},
        {"10 past: cut down to the price", 480, 30, -10, Offer::Next, 20, kPrice, 0, true},
        {"exactly the price", 470, 30, 0, Offer::Next, 30, kPrice, 0, true},
        {"11 short: no bonus, unlock offered", 459, 30, 0, Offer::UnlockCar, 30, 0, 489, false},
        {"a quarter paid: double offered", 100, 30, 0, Offer::DoubleCoins, 30, 0, 130, false},
        {"70 % is not above 70 %", 320, 30, 0, Offer::DoubleCoins, 30, 0, 350, false},
        {"72 % paid: unlock offered", 330, 30, 0, Offer::UnlockCar, 30, 0, 360, false},
        {"nothing won, nothing stored", 0, 0, 0, Offer::DoubleCoins, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stats& stats = Stats::Instance();
        stats.ShopMask("111111");
        stats.SkinToOpen(6);
        // Equips car 0 again, since a row that unlocked car 6 left it equipped and the check on
        // the equipped car would pass by accident.
        stats.Skin(0);
        stats.coins(c.stored);
        Economy economy = Rules();
        // Asked before Pay, because the bonus is worked out from the stored coins without this
        // level's.
        const int bonus = economy.FinishBonus(kPrice, c.levelCoins);
        EXPECT_EQ(bonus, c.bonus);
        EXPECT_EQ(economy.OfferAfterCollect(kPrice, kSlots, c.levelCoins, bonus, 0.7f), c.offer);
        // The bonus travels inside the profit: 480 stored with 30 - 10 = 20 paid in makes 500,
        // which is spent at once and leaves 0.
        const Economy::Payout paid = economy.Pay(kPrice, kSlots, c.levelCoins + bonus, false);
        EXPECT_EQ(paid.coins, c.coinsIn);
        EXPECT_EQ(paid.spent, c.spent);
        EXPECT_EQ(paid.UnlocksCar(), c.unlocks);
        EXPECT_EQ(stats.coins(), c.storedAfter);
        EXPECT_EQ(economy.IsOwned(6), c.unlocks);
        EXPECT_EQ(stats.Skin(), c.unlocks ? 6 : 0) << "an unlocked car is equipped";
        EXPECT_EQ(stats.SkinToOpen(), c.unlocks ? 7 : 6);
    }
}

TEST_F(Money, BonusNeverTakesMoreThanTheLevelPaid) {
    Stats::Instance().coins(600); // coins videos can pass the price
    Economy economy = Rules();
    // 600 + 30 is 130 past the price, but the cut stops at the 30 the level paid, so the profit
    // falls to 0 and not below.
    EXPECT_EQ(economy.FinishBonus(kPrice, 30), -30);
    EXPECT_EQ(economy.CoinsToCar(kPrice), 0) << "never a negative number of coins to go";
    // Nothing is paid in, yet the stored 600 already cover the price. The car is unlocked and the
    // 100 left over are not kept.
    const Economy::Payout paid = economy.Pay(kPrice, kSlots, 0, false);
    EXPECT_TRUE(paid.UnlocksCar());
    EXPECT_EQ(Stats::Instance().coins(), 0);
}

// The videos after a collect: ×2 pays the level twice more, the unlock video gives the car.
TEST_F(Money, VideoAfterCollectDoublesOrUnlocks) {
    struct Case {
        const char* name;
        int stored, levelCoins;
        bool unlockVideo;
        int coinsIn, spent, storedAfter;
        bool unlocks;
    };
    // The first collect has already paid the level once. Doubling adds twice the level: 200 + 100
    // + 200 = 500 unlocks. The unlock video ignores that profit and pays in just what is missing:
    // 500 - 360 = 140, or 500 - 10 = 490.
    const Case cases[] = {
        {"double a quarter", 100, 30, false, 60, 0, 190, false},
        {"double that reaches the price", 200, 100, false, 200, kPrice, 0, true},
        {"unlock at 72 %", 330, 30, true, 140, kPrice, 0, true},
        {"unlock whatever the coins", 0, 10, true, 490, kPrice, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stats& stats = Stats::Instance();
        stats.ShopMask("111111");
        stats.SkinToOpen(6);
        stats.coins(c.stored);
        Economy economy = Rules();
        economy.Pay(kPrice, kSlots, c.levelCoins, false);
        const int profit = Economy::DoubledCoins(c.levelCoins);
        // Has to come before Pay: it works out the same payout from the current coins without
        // storing anything, and Pay changes those coins.
        const Economy::Payout before = economy.PayoutOf(kPrice, kSlots, profit, c.unlockVideo);
        const Economy::Payout paid = economy.Pay(kPrice, kSlots, profit, c.unlockVideo);
        EXPECT_EQ(before.coins, paid.coins) << "told before it is paid, as paid";
        EXPECT_EQ(paid.coins, c.coinsIn);
        EXPECT_EQ(paid.spent, c.spent);
        EXPECT_EQ(stats.coins(), c.storedAfter);
        EXPECT_EQ(paid.UnlocksCar(), c.unlocks);
        EXPECT_EQ(economy.IsOwned(6), c.unlocks);
    }
}

TEST_F(Money, EveryCarPaidOffKeepsTheCoins) {
    Stats& stats = Stats::Instance();
    // One past the last car, the state in which nothing remains to be paid off.
    stats.SkinToOpen(kSlots);
    stats.coins(490);
    Economy economy = Rules();
    EXPECT_TRUE(economy.AllCarsPaidOff(kSlots));
    // 490 + 30 passes the price, but with no car left the offer is not Next, and the coins below
    // simply add up to 520.
    EXPECT_EQ(economy.OfferAfterCollect(kPrice, kSlots, 30, 0, 0.7f), Economy::Offer::UnlockCar);
    const Economy::Payout paid = economy.Pay(kPrice, kSlots, 30, false);
    EXPECT_FALSE(paid.UnlocksCar());
    EXPECT_EQ(stats.coins(), 520);
}

TEST_F(Money, CarToPayOffIsTheLowestLockedFromOne) {
    struct Case {
        const char* mask;
        int stored, expect;
        bool changed;
    };
    // The stored car is corrected to the lowest locked one, whether it was too low or too high:
    // mask 10 with 5 stored goes back to 1. Places past the end of the mask count as locked, so
    // 0111 gives 4, and a full mask gives kSlots.
    const Case cases[] = {
        {"1", 1, 1, false},
        {"1101", 1, 2, true},
        {"10", 5, 1, true},
        {"111111", 6, 6, false},
        {"0111", 1, 4, true}, // car 0 is never counted
        {"111111111111111", 3, kSlots, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        Stats& stats = Stats::Instance();
        stats.ShopMask(c.mask);
        stats.SkinToOpen(c.stored);
        EXPECT_EQ(Rules().SettleCarToPayOff(kSlots), c.changed);
        EXPECT_EQ(stats.SkinToOpen(), c.expect);
    }
}

TEST(EconomyFill, FirstNinetyPercentFillSeventy) {
    // Up to 0.9 the factor is scaled by 7/9, so 0.45 shows as 0.35. The last tenth covers the
    // remaining 0.3, so 0.95 shows as 0.7 + 0.15 = 0.85.
    const float cases[][2] = {{0, 0}, {0.45f, 0.35f}, {0.9f, 0.7f}, {0.95f, 0.85f}, {1, 1}, {2, 3.7f}};
    for (const auto& c : cases)
        EXPECT_NEAR(Economy::VisibleFactor(c[0]), c[1], 1e-5f) << c[0];
}

TEST_F(Money, MaskHoldsOneCharacterPerCar) {
    Stats& stats = Stats::Instance();
    stats.ShopMask("1x1");
    Economy economy = Rules();
    EXPECT_TRUE(economy.IsOwned(0));
    EXPECT_FALSE(economy.IsOwned(1)) << "anything but 1 is not owned";
    EXPECT_TRUE(economy.IsOwned(2));
    EXPECT_FALSE(economy.IsOwned(3)) << "past the stored string";
    EXPECT_FALSE(economy.IsOwned(-1));
    EXPECT_FALSE(economy.IsOwned(kSkins));
    economy.MarkOwned(5);
    // Marking a car rewrites the whole mask: the x becomes 0 and the string is padded with zeros
    // to kSkins characters.
    EXPECT_EQ(stats.ShopMask(), "101001000000000");
    economy.MarkOwned(kSkins); // not a car: the mask is only rewritten
    EXPECT_EQ(stats.ShopMask(), "101001000000000");
    EXPECT_FALSE(economy.AllOwned());
    stats.ShopMask(std::string(kSkins, '1'));
    EXPECT_TRUE(economy.AllOwned());
}

// Choosing in the shop never buys: an owned car, or one whose shown price the coins reach.
TEST_F(Money, ChoosingACarNeitherSpendsNorOwns) {
    struct Case {
        const char* name;
        int coins, price;
        bool owned, choosable;
    };
    const Case cases[] = {
        {"owned, no coins", 0, 400, true, true},
        {"coins reach the price", 400, 400, false, true},
        {"one coin short", 399, 400, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stats::Instance().coins(c.coins);
        EXPECT_EQ(Rules().CanChoose(c.price, c.owned), c.choosable);
        // The shortfall is plain price minus coins and takes no account of ownership: the owned
        // car still reports 400.
        EXPECT_EQ(Rules().CoinsShort(c.price), c.price - c.coins);
    }
    Stats& stats = Stats::Instance();
    stats.coins(400);
    Economy economy = Rules();
    // Choose itself checks neither coins nor ownership; it only equips, so a caller has to ask
    // CanChoose first.
    economy.Choose(9);
    EXPECT_EQ(stats.Skin(), 9);
    EXPECT_EQ(stats.coins(), 400);
    EXPECT_FALSE(economy.IsOwned(9));
    EXPECT_TRUE(economy.IsAffordable(400, false));
    EXPECT_FALSE(economy.IsAffordable(400, true)) << "an owned car does not pulse";
    EXPECT_FALSE(economy.IsAffordable(401, false));
}

TEST_F(Money, CoinsVideoPaysTheRemoteAmount) {
    Economy economy = Rules();
    Stats::Instance().coins(5);
    const int coins = economy.RewardedCoins();
    EXPECT_EQ(coins, 30);
    economy.PayRewardedCoins(coins);
    EXPECT_EQ(Stats::Instance().coins(), 35);
}

TEST_F(Money, EverySecondVideoGivesTheNextFreeCarUntilThree) {
    // Two videos per car, and the cars are given in the listed order: 11, then 8, then 9.
    const Economy::FreeCars rule{2, {11, 8, 9}};
    Stats& stats = Stats::Instance();
    Economy economy = Rules();
    struct Step {
        int videosLeft;
        int car; ///< -1: none given
    };
    const Step steps[] = {{1, -1}, {0, 11}, {1, -1}, {0, 8}, {1, -1}, {0, 9}};
    for (const auto& s : steps) {
        ASSERT_TRUE(economy.FreeCarOffered(rule));
        const Economy::FreeCarVideo watched = economy.WatchFreeCarVideo(rule);
        EXPECT_EQ(watched.videosLeft, s.videosLeft);
        EXPECT_EQ(watched.car.value_or(-1), s.car);
        if (watched.car) {
            EXPECT_TRUE(economy.IsOwned(s.car));
            EXPECT_EQ(stats.Skin(), s.car) << "a free car is equipped at once";
            // The count starts over after each gift, so the next car again needs two videos.
            EXPECT_EQ(economy.VideosToFreeCar(rule), 2);
        }
    }
    EXPECT_EQ(stats.CarsUnlocked(), 3);
    EXPECT_TRUE(economy.AllFreeCarsGiven(rule));
    EXPECT_FALSE(economy.FreeCarOffered(rule));
    EXPECT_FALSE(economy.GiveFreeCar(rule));
}

TEST_F(Money, FreeCarAlreadyOwnedIsReplacedByALockedOne) {
    const Economy::FreeCars rule{2, {11, 8, 9}};
    Stats& stats = Stats::Instance();
    // Twelve characters with the last one set, so car 11, first in the rule's list, is already
    // owned.
    stats.ShopMask("111111000001");
    Economy economy = Rules();
    // Copied before the gift, because GiveFreeCar marks the new car as owned and the mask could no
    // longer show that it was locked.
    const std::vector<bool> before = economy.OwnedCars();
    const std::optional<int> car = economy.GiveFreeCar(rule);
    ASSERT_TRUE(car);
    EXPECT_NE(*car, 11);
    EXPECT_FALSE(before[static_cast<size_t>(*car)]) << "a car that was locked";
    EXPECT_TRUE(economy.IsOwned(*car));
    EXPECT_EQ(stats.CarsUnlocked(), 1);

    stats.ShopMask(std::string(kSkins, '1'));
    // One video already counted, so the next one completes the pair. The counter returns to 0 even
    // though no car can be given, and the number of cars given stays at 1.
    stats.RewCarCounter(1);
    const Economy::FreeCarVideo watched = economy.WatchFreeCarVideo(rule);
    EXPECT_FALSE(watched.car) << "every car owned: nothing to give";
    EXPECT_EQ(stats.RewCarCounter(), 0);
    EXPECT_EQ(stats.CarsUnlocked(), 1);
}

} // namespace
