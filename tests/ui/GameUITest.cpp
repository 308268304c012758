/*
 * Runs the real game scene and checks what the player sees during a level: the progress bar with
 * its stage markers, the skip button, and that none of it hides the road. Level and restart counts
 * live in Stats, outside the scene, and are set before Start() where the first frame depends on
 * them. Stage reports go through UIProc and show up as marker states. The last test projects the
 * objects of each stage through the game's camera and compares them on the screen with the
 * display's rectangles. Tests that need a second scene drop the runner first.
 */
#include "ui/UiSceneFixture.h"

#include "actors/Character.h"
#include "actors/Coin.h"
#include "actors/MoveBetweenPoints.h"
#include "actors/StaticCar.h"
#include "actors/Target.h"
#include "car/CameraController.h"
#include "effects/EffectProc.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/RemoteSettings.h"
#include "engine/ui/Graphic.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/GameUI.h"
#include "ui/UICheckPoint.h"
#include "ui/UIProc.h"

#include <set>

namespace {

using InLevelDisplay = UiScene;

// Names what a marker shows, so that a failed comparison reads as words. "both" is a state no test
// expects; it keeps a marker with two images on from passing as complete.
std::string StateOf(SceneObject& marker) {
    UICheckPoint& c = *marker.GetComponent<UICheckPoint>();
    if (c.imgComplete->ActiveSelf()) return c.imgInProgress->ActiveSelf() ? "both" : "complete";
    return c.imgInProgress->ActiveSelf() ? "progress" : "empty";
}

TEST_F(InLevelDisplay, ProgressBarHasOneMarkerPerStageCentredOnTheBar) {
    struct Case {
        const char* name;
        int level;
        std::vector<float> xs;
    };
    // The bar's 264 units are split into equal slots with a marker in the middle of each. Four
    // stages give slots of 66, so the first centre is -132 + 33 = -99; eight give slots of 33 and
    // start at -115.5.
    const Case cases[] = {
        {"level 1, one stage", 1, {0}},
        {"level 3, four stages", 3, {-99, -33, 33, 99}},
        {"level 30, eight stages", 30, {-115.5f, -82.5f, -49.5f, -16.5f, 16.5f, 49.5f, 82.5f, 115.5f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Start(), because the bar is built for the level found there.
        Stats::Instance().level(c.level);
        Start();
        Frame();
        GameUI& ui = *GameUI::Instance();
        ASSERT_EQ(ui.m_LevelCheckPoint.size(), c.xs.size());
        // The height is read from a sign instead of written down, so the whole row may move
        // without breaking the test.
        const float y = ui.m_levelSignCurrent->GetTransform().LocalPosition().y;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            const Vec3 p = ui.m_LevelCheckPoint[i]->GetTransform().LocalPosition();
            EXPECT_NEAR(p.x, c.xs[i], 1e-3f) << "marker " << i;
            EXPECT_FLOAT_EQ(p.y, y);
            EXPECT_TRUE(ui.m_LevelCheckPoint[i]->ActiveInHierarchy());
        }
        EXPECT_FALSE(ui.m_checkPoint->ActiveSelf()) << "the template is hidden";
        EXPECT_EQ(ui.m_txtCurrentLevel->GetText(), std::to_string(c.level));
        EXPECT_EQ(ui.m_txtNextLevel->GetText(), std::to_string(c.level + 1));
        EXPECT_FLOAT_EQ(ui.m_levelSignCurrent->GetTransform().LocalPosition().x, -200);
        EXPECT_FLOAT_EQ(ui.m_levelSignNext->GetTransform().LocalPosition().x, 200);
        EXPECT_EQ(StateOf(*ui.m_LevelCheckPoint[0]), "progress");

        // However many stages, neighbours keep a gap and the outer ones stay clear of the signs.
        auto width = [](const Ref<SceneObject>& o) { return o->GetComponent<RectTransform>()->Size().x; };
        const float side = width(ui.m_LevelCheckPoint[0]);
        // A marker keeps the template's width unless its slot less the gap is narrower. With eight
        // stages the slot is 33, so the side is at most 33 - kMarkerGap.
        EXPECT_FLOAT_EQ(side, std::min(width(ui.m_checkPoint), 264.0f / c.xs.size() - GameUI::kMarkerGap));
        if (c.xs.size() > 1) {
            EXPECT_LE(side + GameUI::kMarkerGap, c.xs[1] - c.xs[0] + 1e-3f);
        }
        // Compares the right edge of the last marker with the left edge of the sign centred on
        // 200.
        EXPECT_LT(c.xs.back() + side / 2, 200 - width(ui.m_levelSignNext) / 2);
        // Ends this scene so that the next level starts in a new one. The references taken above
        // are dead from here on.
        m_runner.reset();
    }
}

TEST_F(InLevelDisplay, StageReportsMarkTheMarkersAndAFreshStartRebuildsTheBar) {
    Stats::Instance().level(3);
    Start();
    Frame();
    GameUI& ui = *GameUI::Instance();
    // Reads the marker list anew at each call, since a fresh start can change it.
    auto states = [&] {
        std::vector<std::string> out;
        for (auto& m : ui.m_LevelCheckPoint)
            out.push_back(StateOf(*m));
        return out;
    };
    using S = std::vector<std::string>;
    // Stages count from 0: a report of 2 means that stages 0 and 1 are done and the third is being
    // played.
    UIProc::Instance()->NextPart(2);
    EXPECT_EQ(states(), (S{"complete", "complete", "progress", "empty"}));
    // One past the last index of the four stages, so no marker is left in progress.
    UIProc::Instance()->NextPart(4);
    EXPECT_EQ(states(), (S{"complete", "complete", "complete", "complete"}));
    // Kept only to compare addresses later, which tells a reused marker from a new one in the same
    // place.
    SceneObject* old = ui.m_LevelCheckPoint[0].Get();
    UIProc::Instance()->NextPart(0);
    Frame();
    EXPECT_EQ(states(), (S{"progress", "empty", "empty", "empty"}));
    EXPECT_EQ(ui.m_LevelCheckPoint[0].Get(), old) << "the same bar again: its markers are reused";
    EXPECT_EQ(ui.m_progressBarRoot->GetTransform().ChildCount(), 4u + 4u)
        << "bar, template, two signs and four markers";

    // The next level has three stages: one marker goes, the others are spread over the bar again.
    const float secondX = ui.m_LevelCheckPoint[1]->GetTransform().LocalPosition().x;
    // Finishing is what moves the game on to the next level; the restart then loads it.
    Game::Instance()->onFinish();
    Game::Instance()->Restart(false);
    Frame(); // the old level out, then the new one into play
    Frame();
    EXPECT_EQ(states(), (S{"progress", "empty", "empty"}));
    // Counting the children catches a marker that left the list but stayed in the scene.
    EXPECT_EQ(ui.m_progressBarRoot->GetTransform().ChildCount(), 4u + 3u);
    EXPECT_NE(ui.m_LevelCheckPoint[1]->GetTransform().LocalPosition().x, secondX);
    EXPECT_FLOAT_EQ(ui.m_LevelCheckPoint[1]->GetTransform().LocalPosition().x, 0.0f)
        << "the middle one of three";
}

// The restart button of the game-over window, pressed as a player would, three times.
TEST_F(InLevelDisplay, SkipButtonShowsFromTheThirdRestartOnAndWigglesOneAtATime) {
    Start();
    RunFor(0.5f);
    EXPECT_FALSE(Visible("UI/GameUI/Skip"));
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        // The window has to be opened again in each round, because its restart button closes it.
        UIProc::Instance()->ShowGameOver(false, 0);
        RunFor(0.2f);
        Tap("UI/GameOver/Restart");
        EXPECT_FALSE(Visible("UI/GameOver"));
        EXPECT_EQ(Stats::Instance().restarts(), restart);
        // The third restart is the first to show the button; after one and two it must still be
        // hidden.
        EXPECT_EQ(Visible("UI/GameUI/Skip"), restart >= 3);
        EXPECT_EQ(TextOf("UI/GameUI/Score/Value"), "0");
    }
    GameUI& ui = *GameUI::Instance();
    EffectProc& proc = *ui.m_btnSkip->GetComponent<EffectProc>();
    // A tick may do nothing by chance, so up to 40 are tried. At one miss in five, 40 misses in a
    // row will practically not happen.
    for (int tick = 0; tick < 40 && !proc.HasEffects(); ++tick)
        ui.SkipBtnAnim(); // four ticks in five wiggle
    ASSERT_TRUE(proc.HasEffects());
    EXPECT_NEAR(proc.TotalTimeToEnd(), 0.35f, 1e-4f);
    // No frame runs in between, so the time left cannot shrink. If further ticks queued more
    // effects it would grow past 0.35 seconds.
    for (int tick = 0; tick < 10; ++tick)
        ui.SkipBtnAnim();
    EXPECT_NEAR(proc.TotalTimeToEnd(), 0.35f, 1e-4f) << "a wiggle still playing gets nothing more";

    UIProc::Instance()->ShowGameOver(true, 0);
    EXPECT_FALSE(Visible("UI/GameUI/Skip")) << "the game-over window hides it";
}

/// Where something of a stage lands on the screen: its corners, in pixels.
struct OnScreen {
    std::string what;
    // Empty when the whole thing is behind the camera; whoever takes a bounding box of it must
    // check that first.
    std::vector<Vec2> points;
};

/// The corners of every mesh under `root`, in the root's own space; with `footprint` only the
/// bottom ones.
std::vector<Vec3> MeshCornersIn(const SceneObject& root, bool footprint = false) {
    std::vector<Vec3> out;
    const Mat4 toRoot = root.GetTransform().WorldToLocal();
    for (MeshRenderer* m : root.GetComponentsInChildren<MeshRenderer>()) {
        const Mesh& mesh = m->GetMesh();
        const Vec3 lo = mesh.BoundsMin(), hi = mesh.BoundsMax();
        // Despite its name this leads from the mesh's space to the root's: first to the world,
        // then back through the inverse of the root's matrix. The root's own position, turn and
        // scale drop out, and callers apply them again as they need.
        const Mat4 toWorld = toRoot * m->GetTransform().LocalToWorld();
        for (int i = 0; i < 8; ++i) {
            if (footprint && (i & 2)) continue;
            // The bits of i pick the corner: 1 for x, 2 for y, 4 for z. So i = 5 is the high x,
            // low y, high z corner, and the footprint keeps 0, 1, 4 and 5.
            const Vec3 c(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
            // The fourth component is 1 so that the matrix's translation counts as well.
            out.emplace_back(toWorld * Vec4(c, 1));
        }
    }
    return out;
}

/// Everything a player aims at or around in a stage: the target's pad and sign, obstacles, holes,
/// ramps, parked cars, passengers and coins where they stand, and each mover at every point of
/// its route.
std::vector<OnScreen> ThingsToSee(const LevelPart& part, const Camera& camera, Vec2 screen) {
    std::vector<OnScreen> out;
    auto project = [&](const std::string& what, const std::vector<Vec3>& world) {
        OnScreen s{what, {}};
        for (const Vec3& w : world) {
            const Vec3 p = camera.WorldToScreenPoint(w, screen.x, screen.y);
            // A point behind the camera would be mirrored onto the screen by the division and
            // spoil the bounding box.
            if (p.z <= 0) continue; // behind the camera: nothing to cover
            s.points.emplace_back(p.x, p.y);
        }
        // Added even without points, so the target is the first entry in every result.
        out.push_back(std::move(s));
    };
    // The target's position comes first, so there is something to project even if neither sign is
    // set.
    std::vector<Vec3> target{part.m_target->GetTransform().Position()};
    for (const Ref<SceneObject>& signObject : {part.m_target->m_sign1, part.m_target->m_sign2}) {
        if (!signObject) continue;
        // A sign spins about its upright: take every way it can face, unturned.
        const Transform& sign = signObject->GetTransform();
        // Low and high start at 0, so the box takes in the sign's origin even if its meshes do
        // not.
        float radius = 0, low = 0, high = 0;
        for (const Vec3& c : MeshCornersIn(*signObject)) {
            // The distance from the upright, which no turn about it changes. A corner at x = 3, z
            // = 4 gives 5, and a box from -5 to 5 holds it at any angle.
            radius = std::max(radius, glm::length(Vec2(c.x, c.z)));
            low = std::min(low, c.y);
            high = std::max(high, c.y);
        }
        target.push_back(sign.Position());
        for (int i = 0; i < 8; ++i) {
            const Vec3 c(i & 1 ? radius : -radius, i & 2 ? high : low, i & 4 ? radius : -radius);
            // Scale and position are applied, but the sign's rotation is left out on purpose: the
            // box already covers the turns.
            target.push_back(sign.Position() + c * sign.LossyScale());
        }
    }
    project("the target", target);

    // The bodies that move are remembered, so the loop further down does not add them a second
    // time where they happen to stand.
    std::set<const SceneObject*> movers;
    for (MoveBetweenPoints* mover : part.GetSceneObject().GetComponentsInChildren<MoveBetweenPoints>()) {
        // Without a body or without points there is no route to follow.
        if (!mover->m_movedRigidbody || mover->m_movePoints.empty()) continue;
        const SceneObject& body = mover->m_movedRigidbody->GetSceneObject();
        movers.insert(&body);
        std::vector<Vec3> route;
        for (const auto& point : mover->m_movePoints)
            route.push_back(point->GetTransform().Position());
        // A circle also drives from its last point back to the first: A, B, C becomes A, B, C, A.
        if (mover->LoopMode == MoveBetweenPoints::Loop::Circle) route.push_back(route.front());
        const Quat turn = body.GetTransform().Rotation();
        const std::vector<Vec3> corners = MeshCornersIn(body);
        std::vector<Vec3> swept;
        // A route of one point has no leg, but i == 0 lets it through once. The clamped index then
        // makes both ends that same point, so the body is still checked where it stands.
        for (size_t i = 0; i + 1 < route.size() || i == 0; ++i) {
            const Vec3 a = route[i], b = route[std::min(i + 1, route.size() - 1)];
            // Seventeen places per leg, both ends included. The steps in between matter because a
            // straight line in the world is not evenly spaced on the screen.
            for (int step = 0; step <= 16; ++step) {
                const Vec3 at = a + (b - a) * (static_cast<float>(step) / 16);
                // Scale, then the body's present rotation, then the place on the route. The
                // corners are in the body's own space, so its current position does not get in.
                for (const Vec3& c : corners)
                    swept.push_back(at + turn * (c * body.GetTransform().LossyScale()));
            }
        }
        project(body.Name() + " on its route", swept);
    }
    for (Transform* t : part.GetSceneObject().GetComponentsInChildren<Transform>()) {
        const SceneObject* o = &t->GetSceneObject();
        // Already added with their whole route.
        if (movers.count(o)) continue;
        const bool hazard = o->CompareTag("Prop") || o->CompareTag("Hole") || o->CompareTag("Building") ||
                            o->CompareTag("Tramplin") || o->GetComponent<StaticCar>() ||
                            o->GetComponent<Coin>() || o->GetComponent<Character>();
        if (!hazard) continue;
        // A building stands in the way where it meets the road; its walls rise off the screen.
        std::vector<Vec3> world;
        // Only buildings are cut down to their bottom corners; the other objects count at full
        // height.
        for (const Vec3& c : MeshCornersIn(*o, o->CompareTag("Building")))
            world.emplace_back(o->GetTransform().LocalToWorld() * Vec4(c, 1));
        // Something without a mesh is still checked, as the single point where it stands.
        if (world.empty()) world.push_back(o->GetTransform().Position());
        project(o->Name(), world);
    }
    return out;
}

// What the player aims at or around must stay in sight: no part of the in-level display may lie
// over the target, an obstacle, a hole, a ramp, a parked car, a coin or any point of a mover's
// route, on a 16:9 phone or a tall one, in any stage of any level.
TEST_F(InLevelDisplay, NothingToAimAtOrAroundLiesUnderIt) {
    struct Size {
        int w, h;
    };
    // A local object, so the screen is put back even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { Screen::Set(540, 960, 160); }
    } restore;
    for (const Size screen : {Size{540, 960}, Size{1080, 2340}}) {
        Screen::Set(screen.w, screen.h, 160);
        // Three is the count from which the button shows. It is set before Start(), so the button
        // is there when play begins.
        Stats::Instance().restarts(3); // the skip button shows too
        Start();
        RunFor(0.3f);
        Tap("UI/MainMenu/Play");
        ASSERT_TRUE(Visible("UI/GameUI/Skip"));
        const Camera& camera = *Camera::Main(GetScene());
        const int levels = static_cast<int>(AssetContainer::Instance()->m_levels.size());
        // Levels count from 1 in Stats, so the last one equals the size of the list.
        for (int level = 1; level <= levels; ++level) {
            Stats::Instance().level(level);
            Game::Instance()->Restart(false);
            // The restart takes effect during a frame, so the controller and its parts are fetched
            // after it.
            Frame();
            LevelController& controller = *Game::Instance()->m_levelController;
            for (int stage = 0; stage < controller.GetLevelParts(); ++stage) {
                SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h) + " level " +
                             std::to_string(level) + " stage " + std::to_string(stage + 1));
                LevelPart& part = *controller.m_levelParts[static_cast<size_t>(stage)];
                // Puts the camera at this stage's view directly, without playing through the
                // stages before it.
                CameraController::Instance()->SetCamPos(part.GetCamPosition(), part.GetCamRotation());
                const auto things = ThingsToSee(part, camera, Vec2(screen.w, screen.h));
                ASSERT_FALSE(things.front().points.empty()) << "the target is in front of the camera";
                for (Graphic* g : Obj("UI/GameUI").GetComponentsInChildren<Graphic>()) {
                    Vec2 a, b;
                    // The rectangle is taken from the component itself, whatever the graphic draws
                    // inside it.
                    const RectTransform& r = *g->GetComponent<RectTransform>();
                    ASSERT_TRUE(UILayout::ScreenPoint(r, Vec2(0, 0), a) &&
                                UILayout::ScreenPoint(r, Vec2(1, 1), b));
                    // The two opposite corners are sorted by axis, so the box is right whichever
                    // of them lands lower or further left.
                    const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
                    for (const OnScreen& thing : things) {
                        if (thing.points.empty()) continue;
                        // The box starts from a real point. Starting at zero would stretch it to
                        // the corner of the screen and report overlaps that do not exist.
                        Vec2 tlo = thing.points[0], thi = thing.points[0];
                        for (const Vec2& p : thing.points) {
                            tlo = glm::min(tlo, p);
                            thi = glm::max(thi, p);
                        }
                        // Boxes that merely share an edge do not overlap: one that ends at 100 and
                        // one that starts at 100 pass. A route counts as one box around the whole
                        // path, which is stricter than following its shape.
                        const bool overlap = tlo.x < hi.x && thi.x > lo.x && tlo.y < hi.y && thi.y > lo.y;
                        EXPECT_FALSE(overlap)
                            << g->GetSceneObject().Name() << " covers " << thing.what << " (" << tlo.x << ".."
                            << thi.x << ", " << tlo.y << ".." << thi.y << " px)";
                    }
                }
            }
        }
        // The next screen size gets a scene of its own; the camera reference must not be used
        // after this.
        m_runner.reset();
    }
}

} // namespace
