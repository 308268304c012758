/*
 * Opens the shop from the main menu and checks its rules for owning, equipping and pricing cars,
 * along with the lights, camera and display it changes. Most tests set Stats first, call OpenShop,
 * tap slots or video buttons, then compare the window's widgets with the stored coins, skin and
 * ownership mask. Equipped and owned are separate things here: the skin says which car is driven,
 * the mask which cars are the player's. Slots and mask characters share one index, starting at 0.
 */
#include "ui/UiSceneFixture.h"

#include "game/RemoteDocument.h"

#include "car/Hero.h"
#include "car/SkinChange.h"
#include "car/SkinHero.h"
#include "effects/EffectProc.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/BuyItemButton.h"
#include "ui/UIProc.h"
#include "ui/WndGameWin.h"
#include "ui/WndShopMenu.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Gives the tests short ways to the shop window, its slots and the car on the stage. The helpers
// that assert return void, as a fatal gtest assertion requires, and such a failure leaves only the
// helper, not the test that called it.
class Shop : public UiScene {
protected:
    /// The shipped scene, the shop opened from the main menu.
    void OpenShop() {
        Start();
        RunFor(0.3f);
        TapOn(GetScene().Find("UI/MainMenu/Shop"));
        ASSERT_TRUE(Menu().IsVisible());
    }
    WndShopMenu& Menu() { return *UIProc::Instance()->m_wndShop; }
    BuyItemButton& Slot(int i) { return *Menu().m_bntItems[static_cast<size_t>(i)].itemButton; }
    void TapOn(SceneObject* o) {
        ASSERT_TRUE(o && o->ActiveInHierarchy()) << (o ? o->Name() : "missing") << " is not shown";
        Tap(*o);
    }
    void TapFree() { TapOn(Menu().m_bthFree.Get()); }
    // An empty reference counts as not shown, so a missing object fails an EXPECT_TRUE instead of
    // being dereferenced.
    static bool Shown(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
    /// The name of the model on the car standing in the current stage.
    std::string CarModel() {
        // Looked up afresh on each call, because equipping a free car reloads the level.
        LevelPart* stage = Game::Instance()->m_levelController->CurrentPart();
        return stage->m_hero->m_carSkin->m_car->GetSceneObject().Name();
    }
};

TEST_F(Shop, FreshPlayerOwnsOnlyTheFirstCarAndTheShopLightsItsOwnStage) {
    OpenShop();
    EXPECT_EQ(Stats::Instance().ShopMask(), "1");
    // The first car, its neighbour and the last of the fifteen. The stored mask has one character
    // here, so cars 1 and 14 lie past its end and count as locked.
    for (int i : {0, 1, 14}) {
        SCOPED_TRACE(i);
        BuyItemButton& slot = Slot(i);
        EXPECT_EQ(slot.m_isOpened, i == 0);
        EXPECT_EQ(slot.m_isButtonSelected, i == 0);
        EXPECT_EQ(Shown(slot.m_unlockedBack), i == 0);
        EXPECT_EQ(Shown(slot.m_lockedBack), i != 0);
        EXPECT_EQ(slot.m_buttonFrame->GetSceneObject().ActiveSelf(), i == 0);
        ASSERT_TRUE(slot.m_itemObject) << "every slot has its preview";
    }
    EXPECT_EQ(Slot(1).m_txtPrice->GetText(), "200");
    EXPECT_EQ(Menu().m_txtDiamonds->GetText(), "X 0");
    EXPECT_EQ(Menu().m_txtAdsToWatch->GetText(), "2");
    EXPECT_EQ(Names("main").back(), "SHOP_OPEN");

    Camera& camera = *Camera::Main(GetScene());
    LevelController& level = *Game::Instance()->m_levelController;
    // Hidden through its alpha, so the check after closing expects 1 again rather than an active
    // flag.
    CanvasGroup& display = *GetScene().Find("UI/GameUI")->GetComponent<CanvasGroup>();
    EXPECT_EQ(display.Alpha(), 0) << "the in-level display is hidden under the shop";
    EXPECT_TRUE(camera.Orthographic());
    EXPECT_TRUE(Shown(Menu().m_shopLight));
    EXPECT_FALSE(level.m_levelLight->ActiveSelf());
    TapOn(GetScene().Find("UI/Shop/Close"));
    EXPECT_FALSE(Menu().IsVisible());
    EXPECT_FALSE(camera.Orthographic());
    EXPECT_FALSE(Menu().m_shopLight->ActiveSelf());
    EXPECT_TRUE(level.m_levelLight->ActiveSelf());
    EXPECT_EQ(display.Alpha(), 1);
}

TEST_F(Shop, MaskKeepsOneCharacterPerCar) {
    OpenShop();
    // Unlocking car 3 pads the one-character mask with zeros to fifteen and sets index 3, while
    // index 0 stays set.
    Menu().SetShopMask(3);
    EXPECT_EQ(Stats::Instance().ShopMask(), "100100000000000");
    EXPECT_TRUE(Menu().IsCarUnlocked(0));
    EXPECT_TRUE(Menu().IsCarUnlocked(3));
    // -1 and 15 lie just outside the fifteen cars and must answer false, like the locked cars 1
    // and 14.
    for (int i : {-1, 1, 14, 15})
        EXPECT_FALSE(Menu().IsCarUnlocked(i)) << i;
    Stats::Instance().ShopMask("1x1");
    EXPECT_FALSE(Menu().IsCarUnlocked(1)) << "anything but 1 is not owned";
    EXPECT_TRUE(Menu().IsCarUnlocked(2));
}

TEST_F(Shop, EverySecondVideoGivesTheNextFreeCarUntilThree) {
    OpenShop();
    Stats& stats = Stats::Instance();
    // The order matters: each round expects the next car of this fixed sequence, with two videos
    // per car.
    const struct {
        int car;
        const char* model;
    } gifts[] = {{11, "Monster"}, {8, "IceCream"}, {9, "Bubble"}};
    for (const auto& g : gifts) {
        SCOPED_TRACE(g.car);
        TapFree();
        EXPECT_EQ(stats.RewCarCounter(), 1);
        // The label counts down while the counter goes up: two videos needed less one watched
        // leaves 1.
        EXPECT_EQ(Menu().m_txtAdsToWatch->GetText(), "1");
        EXPECT_FALSE(Menu().IsCarUnlocked(g.car));
        TapFree();
        EXPECT_EQ(stats.RewCarCounter(), 0);
        EXPECT_TRUE(Menu().IsCarUnlocked(g.car));
        EXPECT_EQ(stats.Skin(), g.car) << "the free car is equipped";
        EXPECT_EQ(Last("reporter", "video_ads_watch").params["placement"], "rand_car");
        RunFor(0.1f); // the level reloads with it
        EXPECT_EQ(CarModel(), g.model);
    }
    // Counts the cars given for videos, not the first car, so the mask holds four ones, at 0, 8, 9
    // and 11.
    EXPECT_EQ(stats.CarsUnlocked(), 3);
    EXPECT_EQ(stats.ShopMask(), "100000001101000");
    EXPECT_FALSE(Shown(Menu().m_bthFree)) << "no free car is left";
}

TEST_F(Shop, FreeCarAlreadyWonIsReplacedByALockedOne) {
    // Owns cars 0 and 11 from the start, and 11 is the car the first two videos would otherwise
    // give.
    Stats::Instance().ShopMask("100000000001");
    OpenShop();
    TapFree();
    TapFree();
    Stats& stats = Stats::Instance();
    const int got = stats.Skin();
    EXPECT_NE(got, 11);
    EXPECT_NE(got, 0);
    EXPECT_TRUE(Menu().IsCarUnlocked(got));
    const std::string mask = stats.ShopMask();
    // Cars 0 and 11 plus the new one make three. Which car replaces 11 is left open, so only its
    // being new is checked.
    EXPECT_EQ(std::count(mask.begin(), mask.end(), '1'), 3);
    EXPECT_EQ(stats.CarsUnlocked(), 1);
}

TEST_F(Shop, AffordableLockedCarIsDrivenWithoutBuyingIt) {
    Stats::Instance().coins(250);
    OpenShop();
    Stats& stats = Stats::Instance();
    // Cars 1 and 2 cost 200 and 250: they pulse; car 3 at 300 does not.
    EXPECT_TRUE(EffectProc::GetProc(&Slot(1).GetSceneObject())->HasEffects());
    EXPECT_TRUE(EffectProc::GetProc(&Slot(2).GetSceneObject())->HasEffects());
    EXPECT_FALSE(EffectProc::GetProc(&Slot(3).GetSceneObject())->HasEffects());
    RunFor(0.5f);

    // The price equals the 250 coins held, so an exact match is enough.
    TapOn(&Slot(2).GetSceneObject());
    EXPECT_EQ(stats.Skin(), 2);
    EXPECT_EQ(stats.coins(), 250) << "nothing is spent";
    EXPECT_EQ(stats.ShopMask(), "1") << "nor owned";
    EXPECT_EQ(CarModel(), "Pickup") << "the stage's car changes at once";
    EXPECT_TRUE(Slot(2).m_isButtonSelected);

    EffectProc* free = EffectProc::GetProc(Menu().m_bthFree.Get());
    // Checked before the tap, so that the pulse found afterwards comes from tapping a car out of
    // reach.
    EXPECT_FALSE(free->HasEffects());
    TapOn(&Slot(14).GetSceneObject());
    EXPECT_EQ(stats.Skin(), 2) << "a car out of reach is not equipped";
    EXPECT_TRUE(free->HasEffects()) << "the free-car button pulses instead";
}

// A locked car out of reach says why: its price shakes and the shop tells how many coins are
// missing, and that videos give free cars while they still do.
TEST_F(Shop, TappingACarOutOfReachTellsWhatItTakes) {
    Stats::Instance().coins(120);
    OpenShop();
    RunFor(0.5f);
    Text& hint = *Menu().m_txtLockedHint;
    EXPECT_FALSE(hint.GetSceneObject().ActiveInHierarchy());
    TapOn(&Slot(3).GetSceneObject());
    EXPECT_EQ(Stats::Instance().Skin(), 0);
    EXPECT_TRUE(hint.GetSceneObject().ActiveInHierarchy());
    // Built from the slot's own price: at 300 with 120 coins held, the hint starts with 180.
    EXPECT_EQ(hint.GetText(),
              std::to_string(Slot(3).m_price - 120) + " MORE COINS\nOR WATCH VIDEOS FOR A FREE CAR");
    EXPECT_TRUE(EffectProc::GetProc(Slot(3).m_priceObj.Get())->HasEffects()) << "the price shakes";
    RunFor(0.5f);
    const float tilt = Slot(3).m_priceObj->GetTransform().LocalEulerAngles().z;
    // Brings the angle into the range around zero, as a rest position may read just under 360:
    // 359.9995 becomes -0.0005, within the tolerance.
    EXPECT_NEAR(std::fmod(tilt + 180, 360) - 180, 0, 1e-3f) << "and comes to rest";
    RunFor(2.5f);
    EXPECT_FALSE(hint.GetSceneObject().ActiveInHierarchy()) << "the hint goes after a while";

    // Sets the count of given cars directly to its limit; UpdateData then makes the open window
    // take it in and hide the free-car button.
    Stats::Instance().CarsUnlocked(3);
    Menu().UpdateData();
    ASSERT_FALSE(Shown(Menu().m_bthFree));
    TapOn(&Slot(14).GetSceneObject());
    EXPECT_EQ(hint.GetText(), std::to_string(Slot(14).m_price - 120) + " MORE COINS")
        << "no free cars left to point to";
    EXPECT_EQ(TextOf("UI/Shop/Free/Badge/Caption"), "VIDEOS LEFT");
}

TEST_F(Shop, RemotePricesAreShownAndTestedButTheWinWindowPaysTheBasePrice) {
    // The price keys count from 1, so item_price_4 is slot 3 and item_price_2 is car 1. The
    // document is set before the shop opens.
    UseRemoteDocument(m_data, {{"item_price_4", 100}, {"item_price_2", 10}, {"coins_per_rewarded", 45}});
    Stats::Instance().coins(150);
    OpenShop();
    Stats& stats = Stats::Instance();
    EXPECT_EQ(Slot(3).m_txtPrice->GetText(), "100");
    // The pulse goes by the base price: 150 coins are short of 300, though they cover the remote
    // 100 that the tap below is tested against.
    EXPECT_FALSE(EffectProc::GetProc(&Slot(3).GetSceneObject())->HasEffects()) << "its base price is 300";
    TapOn(&Slot(3).GetSceneObject());
    EXPECT_EQ(stats.Skin(), 3) << "the shown price is within reach";
    TapOn(GetScene().Find("UI/Shop/CoinsVideo"));
    // The remote reward of 45 on top of 150; equipping car 3 took nothing.
    EXPECT_EQ(stats.coins(), 195);
    UIProc::Instance()->ShowWin(2, 20);
    EXPECT_EQ(UIProc::Instance()->m_wndGameWin->m_carPrice, 200) << "car 1 at its base price";
    // Remote settings are shared, so they are dropped here to keep these prices out of later
    // tests.
    RemoteSettings::Shutdown();
}

// No remote document is set here, so the reward is the built-in 30, not the 45 of the test above.
TEST_F(Shop, CoinsVideoAddsThirty) {
    OpenShop();
    TapOn(GetScene().Find("UI/Shop/CoinsVideo"));
    EXPECT_EQ(Stats::Instance().coins(), 30);
    EXPECT_EQ(Menu().m_txtDiamonds->GetText(), "X 30");
    EXPECT_EQ(Last("engine", "REWARDED_OK_GET_COINS").params,
              nlohmann::json({{"level", 1}, {"coins", 30}, {"day", 0}}));
    EXPECT_EQ(Last("reporter", "video_ads_watch").params["placement"], "coins");
}

} // namespace
