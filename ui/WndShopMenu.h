#pragma once

#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "engine/ui/Text.h"
#include "game/Economy.h"
#include "ui/Item.h"
#include "ui/Window.h"

#include <vector>

/// The car shop: one slot per car skin, owned cars to choose from, rewarded videos for free cars
/// and coins. Ownership is the stored shop mask, one character per skin.
class WndShopMenu : public Window {
public:
    Ref<SceneObject> m_shopLight;
    Color m_shopAmbientColor{0.55f, 0.55f, 0.6f, 1};
    Color m_shopFogColor{0.8f, 0.85f, 0.9f, 1};
    std::vector<Item> m_bntItems; ///< the slots, in car order
    std::vector<bool> m_shopMask;
    Ref<SceneObject> m_bthFree;
    Ref<Text> m_txtDiamonds;
    Ref<Text> m_txtAdsToWatch;
    int m_rewToCarUnlock = 2;
    std::vector<int> m_rewCarUnlockNum{11, 8, 9};
    Ref<Text> m_txtLockedHint; ///< says why a tapped locked car stays locked
    float m_lockedHintTime = 2.5f;

    void onShowWnd() override;
    void OnClickCloseMenu();
    void OnClickRandomCarUnlock();
    void OnClickCoinsRewarded();

    /// Rebuilds m_shopMask from the stored string.
    void GetShopMask();
    /// Marks one car owned and stores the mask.
    void SetShopMask(int skinToOpen);
    bool IsCarUnlocked(int index);
    bool IsAllCarUnlocked();
    bool IsAllFakeRandomCarUnlocked() const;
    int GetRandomCarIndex() const;
    int GetRandomLockedCarIndex();
    void FakeRandomCarUnlock();
    void UpdateData();
    /// A locked car the player cannot afford was tapped: tell them how far off it is.
    void ShowLockedHint(int coinsShort);
    int GetItemAmount() const { return static_cast<int>(m_bntItems.size()); }
    /// Base price of the car the win window pays off next; 0 past the last slot.
    int GetItemPrice() const;

    static void Reflect(TypeBuilder<WndShopMenu>& t);

    /// The money rules over the stored progress, for this scene's cars.
    static Economy TheEconomy();
    Economy::FreeCars FreeCarRule() const;

private:
    static int SkinCount();
    /// A free car was given: the shop and the level show it.
    void ShowFreeCar();
};
