#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Signal.h"

/// Base of every window: shown and hidden through its scene object's own active flag, with a hook
/// run after each move.
class Window : public Component {
public:
    /// Activates or deactivates the window's object, then runs `onShowWnd` or `onHideWnd`. Showing
    /// a window already shown runs `onShowWnd` again.
    void Show(bool visible);
    void Hide() { Show(false); }
    bool IsVisible() const;

    /// Raised as any window is shown, before it opens (the interface closes what it covers).
    static inline Signal<Window&> Opening;

    virtual void onShowWnd() {}
    virtual void onHideWnd() {}

    static void Reflect(TypeBuilder<Window>& t);
};
