/*
 * Runs one shop slot: its car preview, its locked or owned look, and the click that chooses the
 * car. SetData stores the slot's state and builds the preview, but leaves the backs, price and
 * frame alone; UpdateButton then draws those from the stored state, so it has to come after
 * SetData. The selected flag decides whether FixedUpdate keeps the turntable moving or
 * UpdateButton turns it back. A click either equips the car and refreshes the shop, or animates
 * the price and the shop's free button.
 */
#include "ui/BuyItemButton.h"

#include "effects/EffectProc.h"
#include "effects/FxRotate.h"
#include "effects/FxScale.h"
#include "game/Game.h"
#include "ui/CarUIFill.h"
#include "ui/UIProc.h"
#include "ui/WndShopMenu.h"

REGISTER_TYPE(BuyItemButton);

void BuyItemButton::Reflect(TypeBuilder<BuyItemButton>& t) {
    t.Field("m_itemNum", &BuyItemButton::m_itemNum)
        .Field("m_price", &BuyItemButton::m_price)
        .Field("m_txtPrice", &BuyItemButton::m_txtPrice)
        .Field("m_itemRoot", &BuyItemButton::m_itemRoot)
        .Field("m_button", &BuyItemButton::m_button)
        .Field("m_buttonFrame", &BuyItemButton::m_buttonFrame)
        .Field("m_priceObj", &BuyItemButton::m_priceObj)
        .Field("m_lockIcon", &BuyItemButton::m_lockIcon)
        .Field("m_lockedBack", &BuyItemButton::m_lockedBack)
        .Field("m_unlockedBack", &BuyItemButton::m_unlockedBack)
        .Field("m_enabledColor", &BuyItemButton::m_enabledColor)
        .OldField("m_enanledColor", "m_enabledColor")
        .Field("m_disabledColor", &BuyItemButton::m_disabledColor)
        .Field("m_itemScale", &BuyItemButton::m_itemScale)
        .Field("m_itemAngleX", &BuyItemButton::m_itemAngleX)
        .Field("m_rootStartAngleY", &BuyItemButton::m_rootStartAngleY)
        .Method("OnClickBuyJetPack", &BuyItemButton::OnClickBuyJetPack);
}

void BuyItemButton::SetData(int itemNum, int price, const std::shared_ptr<const Prefab>& go, bool isOpened,
                            bool isSelected) {
    m_itemNum = itemNum;
    m_price = price;
    m_isButtonSelected = isSelected;
    m_isOpened = isOpened;
    // The preview is built once per slot. Later calls refresh its state but keep the first model,
    // even when given another prefab, and leave the turntable at its present angle.
    if (!m_itemObject && go && m_itemRoot) {
        SceneObject* preview = go->Instantiate(&m_itemRoot->GetTransform());
        preview->GetTransform().SetLocalPosition(Vec3(0, -0.1f, 0));
        preview->GetTransform().SetLocalRotation(Math::Identity());
        // The tilt goes on the preview and the turning on its parent, so the car spins about the
        // turntable's axis while keeping its tilt.
        preview->GetTransform().SetLocalEulerAngles(Vec3(m_itemAngleX, 0, 0));
        m_itemObject = preview;
        m_itemRoot->GetTransform().SetLocalEulerAngles(Vec3(0, m_rootStartAngleY, 0));
        m_itemRoot->GetTransform().SetLocalScale(Vec3(m_itemScale));
    }
    if (m_itemObject) {
        // The fill is forced because the slot shows a car as wholly full when owned or wholly
        // empty when not, without regard to the height markers.
        if (auto* fill = m_itemObject->GetComponent<CarUIFill>())
            fill->SetCarFill(isOpened ? 1.0f : 0.0f, true, isOpened);
    }
}

void BuyItemButton::UpdateButton() {
    if (m_lockedBack) {
        // A car that can be chosen looks so, owned or not.
        const bool choosable = WndShopMenu::TheEconomy().CanChoose(m_price, m_isOpened);
        // The colour matters for cars not yet owned, since the locked back is switched off for
        // owned ones.
        if (auto* image = m_lockedBack->GetComponent<Image>())
            image->SetColor(choosable ? m_enabledColor : m_disabledColor);
        m_lockedBack->SetActive(!m_isOpened);
    }
    if (m_unlockedBack) m_unlockedBack->SetActive(m_isOpened);
    // An owned car keeps its last price text, which is not refreshed here.
    if (!m_isOpened && m_txtPrice) m_txtPrice->SetText(std::to_string(m_price));
    if (m_buttonFrame) m_buttonFrame->GetSceneObject().SetActive(m_isButtonSelected);
    if (!m_isButtonSelected && m_itemRoot) {
        // FixedUpdate has stopped turning an unselected slot, so this effect takes the turntable
        // from its current angle back to the start angle. Clearing first keeps repeated updates
        // from piling up rotations.
        EffectProc* proc = EffectProc::GetProc(m_itemRoot.Get());
        proc->ClearEffects();
        const float from = m_itemRoot->GetTransform().LocalEulerAngles().y;
        proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Y, from, m_rootStartAngleY, true, 0.2f, false));
    }
}

void BuyItemButton::FixedUpdate() {
    if (!m_isButtonSelected || !m_itemRoot) return;
    Transform& t = m_itemRoot->GetTransform();
    Vec3 e = t.LocalEulerAngles();
    // One degree per fixed step makes a full turn in 360 steps, so the speed follows the fixed
    // step rate.
    t.SetLocalEulerAngles(Vec3(e.x, e.y + 1, e.z));
}

void BuyItemButton::OnClickBuyJetPack() {
    UIProc* ui = UIProc::Instance();
    WndShopMenu* shop = ui ? ui->m_wndShop.Get() : nullptr;
    Economy economy = WndShopMenu::TheEconomy();
    // This is the same test that colours the locked back in UpdateButton, so the look and the
    // click agree while price, ownership and coins stay unchanged.
    if (economy.CanChoose(m_price, m_isOpened)) {
        if (Game* game = Game::Instance()) game->SetCarSkin(m_itemNum);
        economy.Choose(m_itemNum);
        // The equipped car has changed, so other slots may need a new frame too, not just this
        // one.
        if (shop) shop->UpdateData();
        return;
    }
    if (m_priceObj) {
        // The price shakes: this is what stands between the player and the car.
        EffectProc* price = EffectProc::GetProc(m_priceObj.Get());
        // Dropping the effects of an earlier click lets quick clicks restart the shake instead of
        // queueing more.
        price->ClearEffects();
        // Each swing starts at the angle where the one before it ends: 0, 10, -10, 6, 0. Change an
        // end angle and the next start must follow, or the price jumps; the final 0 leaves it
        // upright.
        price->AddEffect(std::make_unique<FxRotate>(FxRotate::Z, 0.0f, 10.0f, true, 0.05f, false));
        price->AddEffect(std::make_unique<FxRotate>(FxRotate::Z, 10.0f, -10.0f, true, 0.1f, false));
        price->AddEffect(std::make_unique<FxRotate>(FxRotate::Z, -10.0f, 6.0f, true, 0.08f, false));
        price->AddEffect(std::make_unique<FxRotate>(FxRotate::Z, 6.0f, 0.0f, true, 0.06f, false));
    }
    if (shop) shop->ShowLockedHint(economy.CoinsShort(m_price));
    if (!shop || !shop->m_bthFree) return;
    EffectProc* proc = EffectProc::GetProc(shop->m_bthFree.Get());
    proc->ClearEffects();
    // The scales chain in the same way, 1 to 1.2 to 0.9 to 1, so the button finishes at normal
    // size.
    proc->AddEffect(std::make_unique<FxScale>(1.0f, 1.2f, 0.1f, false));
    proc->AddEffect(std::make_unique<FxScale>(1.2f, 0.9f, 0.12f, false));
    proc->AddEffect(std::make_unique<FxScale>(0.9f, 1.0f, 0.1f, false));
}
