#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Prefab.h"
#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <memory>

/// One slot of the car shop: a turning preview of the car, its price or the owned look, and a
/// frame around the equipped car.
class BuyItemButton : public Component {
public:
    int m_itemNum = 0;
    int m_price = 0;
    Ref<Text> m_txtPrice;
    Ref<SceneObject> m_itemRoot; ///< turntable holding the preview
    Ref<SceneObject> m_itemObject;
    Ref<Button> m_button;
    Ref<Image> m_buttonFrame;
    Ref<SceneObject> m_priceObj;
    Ref<SceneObject> m_lockIcon;
    Ref<SceneObject> m_lockedBack;
    Ref<SceneObject> m_unlockedBack;
    Color m_enabledColor = Color::White();
    Color m_disabledColor{0.5f, 0.5f, 0.5f, 1};
    float m_itemScale = 60;
    float m_itemAngleX = 20;       ///< degrees
    float m_rootStartAngleY = 200; ///< degrees
    bool m_isOpened = false;
    bool m_isButtonSelected = false;

    void SetData(int itemNum, int price, const std::shared_ptr<const Prefab>& go, bool isOpened,
                 bool isSelected);
    void UpdateButton();
    void OnClickBuyJetPack();

    void FixedUpdate() override;
    static void Reflect(TypeBuilder<BuyItemButton>& t);
};
