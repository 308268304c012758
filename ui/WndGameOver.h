#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "ui/Window.h"

/// The game-over window: the attempt's score, and a continue offer counting down when the crash was
/// past the first stage and a rewarded video is ready.
class WndGameOver : public Window {
public:
    Ref<SceneObject> m_restart;
    Ref<SceneObject> m_continue;
    Ref<SceneObject> m_noThanks;
    Ref<Text> m_txtTimer;
    Ref<Text> m_txtCompleted;
    Ref<Text> m_txtScores;
    Ref<Text> m_txtBest;
    float m_timeShow = -1; ///< seconds left on the continue offer; -1 when none runs

    void Show(bool canContinue, int scores);
    using Window::Show;
    void DisableContinue();
    void CancelContinueInt();
    /// Shows the no-thanks button while the continue offer still runs.
    void ShowNoThanks();
    /// The continue offer is on screen and counting down.
    bool HasOffer() const;
    void onClickContinueCancel();

    void Update() override;
    static void Reflect(TypeBuilder<WndGameOver>& t);
};
