/*
 * Animates the drag lesson while IsWanted holds. Each frame Update matches the root's active flag
 * to that answer, advances m_time, turns it into a sideways offset with DragAt and passes the
 * offset to Place, which moves the hand and lays the dots along a curve from car to target. Place
 * relies on the IsWanted check made just before it and must not be called without it.
 */
#include "ui/TutorialHand.h"

#include "actors/Target.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"
#include "ui/UIProc.h"
#include "ui/WndMainMenu.h"

#include <algorithm>
#include <cmath>
#include <numbers>

REGISTER_TYPE(TutorialHand);

void TutorialHand::Reflect(TypeBuilder<TutorialHand>& t) {
    t.Field("m_root", &TutorialHand::m_root)
        .Field("m_hand", &TutorialHand::m_hand)
        .Field("m_dots", &TutorialHand::m_dots)
        .Field("m_level", &TutorialHand::m_level)
        .Field("m_period", &TutorialHand::m_period)
        .Field("m_dragWidth", &TutorialHand::m_dragWidth)
        .Field("m_bend", &TutorialHand::m_bend)
        .Field("m_handHeight", &TutorialHand::m_handHeight);
}

bool TutorialHand::IsWanted() const {
    Game* game = Game::Instance();
    if (!game || game->m_gameOver || game->m_isPressed) return false;
    if (Stats::Instance().level() != m_level) return false;
    // The menu's own buttons sit where the hand would drag; the lesson waits until it is gone.
    UIProc* ui = UIProc::Instance();
    if (ui && ui->m_mainMenu && ui->m_mainMenu->IsVisible()) return false;
    LevelController* level = game->m_levelController.Get();
    // Index 0 limits the lesson to the first stage. A true result also promises that the game, its
    // level controller and the current part exist.
    return level && level->m_index == 0 && level->isReady && level->CurrentPart();
}

float TutorialHand::DragAt(float t) const {
    // Out to the right, hold, back through the middle to the left, hold, home.
    const float u = std::fmod(t, m_period) / m_period;
    const float s = std::sin(u * 2 * std::numbers::pi_v<float>);
    return m_dragWidth * std::clamp(1.4f * s, -1.0f, 1.0f);
}

void TutorialHand::Update() {
    const bool wanted = IsWanted();
    if (m_root && m_root->ActiveSelf() != wanted) m_root->SetActive(wanted);
    if (!wanted) {
        // The next showing starts from the middle again.
        m_time = 0;
        return;
    }
    m_time += Time::DeltaTime();
    Place(DragAt(m_time));
}

void TutorialHand::Place(float drag) {
    const Canvas* canvas = nullptr;
    // The walk goes on to the top, so the outermost root canvas wins.
    for (const SceneObject* o = &GetSceneObject(); o; o = o->Parent()) {
        if (const Canvas* c = o->GetComponent<Canvas>(); c && c->IsRootCanvas()) canvas = c;
    }
    const Camera* camera = Camera::Main(GetScene());
    LevelPart* part = Game::Instance()->m_levelController->CurrentPart();
    if (!canvas || !camera || !part->m_target) return;
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const float scale = canvas->ScaleFactor();
    auto toCanvas = [&](const Vec3& world) {
        const Vec3 p = camera->WorldToScreenPoint(world, w, h);
        // Moves the origin from the top left corner to the screen's centre and turns y upwards. On
        // a screen 1080 wide with scale 2, x = 810 becomes (810 - 540) / 2 = 135.
        return Vec2((p.x - 0.5f * w) / scale, (0.5f * h - p.y) / scale);
    };
    if (m_hand) {
        const Vec2 at(drag, (m_handHeight - 0.5f) * h / scale);
        m_hand->GetTransform().SetLocalPosition(Vec3(at, 0));
    }
    if (m_dots.empty()) return;
    // The arc bends against the drag: that is the lesson.
    const Vec2 from = toCanvas(part->GetCarPosition());
    const Vec2 to = toCanvas(part->m_target->GetTransform().Position());
    const Vec2 along = to - from;
    // The unit vector a quarter turn left of the path: for a target straight above the car it is
    // (-1, 0), so a drag to the right bends the arc left. The fallback avoids dividing by zero
    // when both points coincide.
    const Vec2 side = glm::length(along) > 0 ? Vec2(-along.y, along.x) / glm::length(along) : Vec2(1, 0);
    // The middle of a quadratic curve moves half as far as its control point, hence the 2: a drag
    // of 260 with bend 0.45 shifts the middle by 117 units.
    const Vec2 control = 0.5f * (from + to) + side * (drag * m_bend * 2);
    const size_t n = m_dots.size();
    for (size_t i = 0; i < n; ++i) {
        if (!m_dots[i]) continue;
        // Dividing by n + 1 keeps dots off both ends: four dots sit at 0.2, 0.4, 0.6 and 0.8. An
        // unset dot leaves a gap and the others keep their places.
        const float t = (static_cast<float>(i) + 1) / static_cast<float>(n + 1);
        const Vec2 p = (1 - t) * (1 - t) * from + 2 * (1 - t) * t * control + t * t * to;
        m_dots[i]->GetTransform().SetLocalPosition(Vec3(p, 0));
    }
}
