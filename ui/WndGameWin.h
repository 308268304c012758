#pragma once

#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/ui/Text.h"
#include "ui/Window.h"

class CoinsUI;

/// The win window: pays the level's coins towards the next car of the shop, whose preview fills
/// from the bottom as the coins land, then offers one rewarded video (double the coins, or the car
/// at once when most of it is paid) and leads on to the next level.
class WndGameWin : public Window {
public:
    Ref<Text> m_txtComplete;
    Ref<SceneObject> m_txtCarUnlocked;
    Ref<SceneObject> m_carCoins;
    Ref<Text> m_txtCarCoins;
    Ref<Text> m_txtCoins;
    Ref<Text> m_txtCoinsX2;
    Ref<Text> m_txtCoinsMoreReward;
    Ref<SceneObject> m_btnCoins;
    Ref<SceneObject> m_btnCoinsX2;
    Ref<SceneObject> m_btnCarUnlock;
    Ref<SceneObject> m_btnNext;
    Ref<SceneObject> m_btnNoThanks;
    Ref<CoinsUI> coinsUI;
    Ref<SceneObject> m_instagram;
    Vec3 m_carAngle{0}; ///< Euler degrees of the preview's root
    Ref<SceneObject> m_carRoot;
    Ref<SceneObject> m_unlockedCar;
    Ref<SceneObject> m_confetti;
    int m_totalCoins = 0;
    int m_carPrice = 0;
    int m_itemsAmount = 0;
    int m_coinsAdded = 0;
    int m_coinsAmount = 0;
    int m_finishBonus = 0;
    bool m_isCarUnlocked = false;
    float m_unlockCarButtonFactor = 0.7f;
    bool m_carRotated = false;
    int m_coinsPaid = 0; ///< coins paid out by this window so far; the reward label shows them once paid

    /// `level` is the level just reached (the window names the one before it, just completed);
    /// `carPrice` the base price of the car to pay off.
    void Show(int level, int totalCoins, int itemsAmount, int carPrice);
    using Window::Show;

    void OnClickGetCoins();
    void OnClickGetCoinsX2();
    void OnClickUnlockCar();
    void onClickInstagram();
    void FlyComplete(int addcoins);

    void AddScaleEffect(SceneObject* go, float delay);
    void ShowUnlockedCar();
    /// Paid fraction of the car after addcoins more coins.
    float GetUnlockFactor(int addcoins) const;
    /// The first 90 % of the price fill 70 % of the car, the last 10 % the rest; not capped.
    static float GetVisibleFactor(float factor);
    /// The level the player has just completed, when `reached` is the one now stored.
    static int CompletedLevel(int reached);
    bool IsMoneyEnough(int coins) const;
    bool IsAllCarsNotUnlocked() const;
    bool IsCarUnlocked(int coins) const;
    Routine SetUnlockedCar(int carPrice, int profit, bool forceUnlock);

    static void Reflect(TypeBuilder<WndGameWin>& t);

private:
    void SetFill(float fill);
};
