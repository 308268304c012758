#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "ui/Window.h"

/// The rating request: five stars and a confirm button. Closing it in the first three days
/// postpones it to the next day; confirming, or closing later, ends it for good.
class WndRateUS : public Window {
public:
    Ref<SceneObject> m_stars; ///< parent of the five star images, in order
    Ref<Button> m_btnRateUs;
    int m_starsRate = 0;
    int m_startLevel = 0;

    bool CanShow(bool force);
    void Init();
    void EnableStars(int num);
    void onClickRate(int num);
    void onClickRateUS();
    void onClickClose();
    void CloseMe();
    /// Every showing starts with no star chosen.
    void onShowWnd() override;

    void Start() override;
    static void Reflect(TypeBuilder<WndRateUS>& t);

    static constexpr int kNever = 999999999; ///< "rateus_next" once the schedule has ended
    static constexpr float kDimAlpha = 0.36f;
};
