#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"

#include <vector>

class SceneObject;
class PointerHandler;
class Selectable;
class Graphic;

/// Hands the pointer to the user interface once a frame: a press goes to the handler of the
/// topmost graphic under it that takes hits (the graphic's object or the nearest one above it
/// with a handler), the release to the handler that took the press, and a release over that same
/// handler is a click; a cancelled press tells its handler so, without a click. A press on a
/// control selects it; a press anywhere else clears the selection.
/// A key goes to the topmost shown, interactable control whose shortcut it is, as a click.
class EventSystem : public Component {
public:
    /// The enabled event system, or null.
    static EventSystem* Current();

    /// A control a press would reach now, with the screen rectangle it takes presses on (pixels,
    /// origin top-left).
    struct Pressable {
        Selectable* control = nullptr;
        Vec2 min{0}, max{0};
    };
    /// The interactable controls shown now whose rectangle's centre a press would reach (nothing
    /// covers it), back to front. Empty while the game's input is blocked.
    std::vector<Pressable> Pressables() const;

    SceneObject* CurrentSelectedGameObject() const { return m_selected.Get(); }
    /// Null clears the selection.
    void SetSelectedGameObject(SceneObject* object) { m_selected = object; }
    /// The handler that took the press now held, or null.
    PointerHandler* PressedHandler() const { return m_pressed.Get(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Reflect(TypeBuilder<EventSystem>& t);

private:
    /// The handler that a press at this point goes to, or null.
    PointerHandler* HandlerAt(const Vec2& screenPoint) const;
    /// The handler a graphic's hits go to: on its object or the nearest one above.
    static PointerHandler* HandlerOf(Graphic& hit);
    /// The control that a press of this key goes to, or null.
    Selectable* ShortcutTarget(KeyCode key) const;

    Ref<SceneObject> m_selected;
    Ref<PointerHandler> m_pressed;
};
