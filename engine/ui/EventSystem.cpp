/*
 * Turns each frame's pointer and key state into calls on interface components. A screen point is
 * resolved to the hit graphic and then, up the object tree, to an enabled handler. The handler
 * found on a press is held in m_pressed until the release, a cancel or this system being disabled,
 * so the end of a press never depends on where the pointer went. Enabled systems share one list,
 * and only its last entry acts on input.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UILayout.h"

#include <algorithm>
#include <vector>

namespace {
/// Never destroyed, so event systems that go late at exit can still take themselves off.
std::vector<EventSystem*>& Systems() {
    static auto* systems = new std::vector<EventSystem*>();
    return *systems;
}
} // namespace

// The system enabled last wins; when it is disabled, the one enabled before it takes over again.
EventSystem* EventSystem::Current() {
    return Systems().empty() ? nullptr : Systems().back();
}

void EventSystem::OnEnable() {
    Systems().push_back(this);
}

void EventSystem::OnDisable() {
    auto& e = Systems();
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
    // A press still held ends here with an up and no click, so its handler is not left pressed.
    if (PointerHandler* h = m_pressed.Get()) h->OnPointerUp();
    m_pressed = nullptr;
}

PointerHandler* EventSystem::HandlerOf(Graphic& hit) {
    for (SceneObject* o = &hit.GetSceneObject(); o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            // A disabled handler does not stop the search: the hit passes on to the next one above
            // it.
            if (h && h->IsActiveAndEnabled()) return h;
        }
    }
    return nullptr;
}

PointerHandler* EventSystem::HandlerAt(const Vec2& screenPoint) const {
    Graphic* hit = UILayout::Raycast(GetScene(), screenPoint);
    return hit ? HandlerOf(*hit) : nullptr;
}

Selectable* EventSystem::ShortcutTarget(KeyCode key) const {
    Selectable* top = nullptr;
    UILayout::ForEachHitTarget(GetScene(), [&](Graphic& g) {
        auto* s = dynamic_cast<Selectable*>(HandlerOf(g));
        // Later matches overwrite earlier ones, so the last graphic visited decides.
        if (s && s->Shortcut() == key && s->IsInteractable()) top = s;
    });
    return top;
}

std::vector<EventSystem::Pressable> EventSystem::Pressables() const {
    std::vector<Pressable> out;
    if (Input::IsGameInputBlocked()) return out;
    UILayout::ForEachHitRect(GetScene(), [&](Graphic& g, const Vec2& min, const Vec2& max) {
        auto* s = dynamic_cast<Selectable*>(HandlerOf(g));
        if (!s || !s->IsInteractable()) return;
        for (Pressable& p : out) {
            if (p.control != s) continue;
            p.min = glm::min(p.min, min); // a control of several graphics takes presses on all
            p.max = glm::max(p.max, max);
            return;
        }
        out.push_back({s, min, max});
    });
    // Covered by something else, or by what sits above the game (a banner takes those presses).
    const float* a = Input::CoveredArea();
    // Runs after the rectangles are merged, because the centre tested is that of the union:
    // graphics spanning x 0..100 and 100..140 give 70. The covered area is x, y, width, height
    // with its far edges excluded, so a zero size covers nothing.
    std::erase_if(out, [&](const Pressable& p) {
        const Vec2 c = 0.5f * (p.min + p.max);
        const bool covered = c.x >= a[0] && c.x < a[0] + a[2] && c.y >= a[1] && c.y < a[1] + a[3];
        return covered || HandlerAt(c) != p.control;
    });
    return out;
}

void EventSystem::Update() {
    if (EventSystem::Current() != this) return;
    if (Input::GetPointerDown()) {
        PointerHandler* h = HandlerAt(Input::PointerPosition());
        m_pressed = h;
        auto* s = dynamic_cast<Selectable*>(h);
        // The selection is set before the down handler runs, so that handler already sees the new
        // one.
        m_selected = s && s->IsInteractable() ? &s->GetSceneObject() : nullptr;
        if (h) h->OnPointerDown();
    }
    for (KeyCode key : {KeyCode::Return, KeyCode::Escape, KeyCode::Space, KeyCode::Backspace}) {
        if (!Input::GetKeyDown(key)) continue;
        if (Selectable* s = ShortcutTarget(key)) s->OnPointerClick();
    }
    // Handled before the release: it empties m_pressed, so an up in the same frame finds no
    // handler and cannot click.
    if (Input::GetPointerCancelled()) {
        PointerHandler* h = m_pressed.Get();
        m_pressed = nullptr;
        if (h) h->OnPointerCancel();
    }
    if (Input::GetPointerUp()) {
        PointerHandler* h = m_pressed.Get();
        m_pressed = nullptr;
        if (h) {
            h->OnPointerUp();
            // The up handler may have changed the interface; ask again where the pointer is.
            if (h->IsActiveAndEnabled() && HandlerAt(Input::PointerPosition()) == h) h->OnPointerClick();
        }
    }
}

void EventSystem::Reflect(TypeBuilder<EventSystem>&) {}

REGISTER_TYPE(EventSystem);
