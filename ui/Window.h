#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

// The engine's platform window has the same name; an inline namespace keeps the two apart at link
// time while game code still says Window.
inline namespace game_ui {

/// Base of every window: shown and hidden through its scene object's own active flag, with a hook
/// run after each move.
class Window : public Component {
public:
    /// Activates or deactivates the window's object, then runs `onShowWnd` or `onHideWnd`. Showing
    /// a window already shown runs `onShowWnd` again.
    void Show(bool visible);
    void Hide() { Show(false); }
    bool IsVisible() const;

    virtual void onShowWnd() {}
    virtual void onHideWnd() {}

    static void Reflect(TypeBuilder<Window>& t);
};

} // namespace game_ui
