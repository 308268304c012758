/*
 * Plays effects on a small scene and checks the state they leave and the time they take. Effects
 * are handed to the queue of one object, frames are stepped by hand, and the transform, colours,
 * texts or sounds are read back when the queue is empty or at chosen moments. A table covers the
 * kinds in their plain form, with one object reset between rows; the tests after it look at
 * easing, late starts, effects that run side by side and ones that never end. Times are simulated
 * seconds, so the results do not depend on the speed of the machine.
 */
#include "TestSupport.h"
#include "effects/EffectProc.h"
#include "effects/FxChangeTexture.h"
#include "effects/FxGravity.h"
#include "effects/FxMaterialColor.h"
#include "effects/FxMaterialTintColor.h"
#include "effects/FxMove.h"
#include "effects/FxMoveRigidTo.h"
#include "effects/FxMoveTo.h"
#include "effects/FxOpacity.h"
#include "effects/FxPlaySound.h"
#include "effects/FxRotate.h"
#include "effects/FxRotateQ.h"
#include "effects/FxRotateXYZ.h"
#include "effects/FxScale.h"
#include "effects/FxScaleLoop.h"
#include "effects/FxScaleTo.h"
#include "effects/FxScore.h"
#include "effects/FxShaderParamFloat.h"
#include "effects/FxTurnActive.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/SoundsMan.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// The tolerance is for values that went through a parent's rotation or through easing; values that
// are stored as given are compared exactly with EXPECT_EQ instead.
void ExpectVec(const Vec3& got, const Vec3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}
void ExpectRotation(const Quat& got, const Quat& want) {
    EXPECT_LT(Math::Angle(got, want), 0.01f);
}

/// What the effects of the table act on.
struct Parts {
    SceneRunner* runner;
    SceneObject* obj;       ///< under a turned, moved parent; carries an image, a canvas group, a sprite
    Text* label;            ///< on obj's child "label"
    Rigidbody* cart;        ///< kinematic, on obj's child "cart"
    AudioSource* coinSound; ///< the sound "Coin"
    SpriteRenderer* sprite;
    // Shared by the three material rows of the table. Each of them writes a property of its own,
    // so none needs a reset between rows.
    std::shared_ptr<Material> material;
    std::shared_ptr<const Texture> otherTexture;
};

class EffectCatalogue : public ::testing::Test {
protected:
    EffectCatalogue() {
        AudioBackend::UseSilent();
        // A turned and moved parent tells world values from local ones.
        parent->GetTransform().SetPosition({10, 0, 0});
        parent->GetTransform().SetRotation(Math::Euler(0, 90, 0));
        obj->GetTransform().SetLocalPosition({1, 2, 3});
    }
    ~EffectCatalogue() override { AudioBackend::UseSilent(); }

    /// Builds the parts the catalogue's table needs beyond the transform.
    Parts MakeParts() {
        Parts p{};
        p.runner = &runner;
        p.obj = obj;
        // Red, green and blue differ from each other here and in the sprite's colour below, so the
        // opacity row can tell that alpha alone was changed.
        obj->AddComponent<Image>()->SetColor(Color(0.2f, 0.4f, 0.6f, 1));
        obj->AddComponent<CanvasGroup>();
        p.sprite = obj->AddComponent<SpriteRenderer>();
        p.sprite->SetColor(Color(0.9f, 0.8f, 0.7f, 1));
        auto first = std::make_shared<Texture>(64, 32, Texture::Format::RGBA8);
        // The pivot starts at (0, 0) while the texture row expects (0.5, 0.5) at its end, so that
        // check cannot pass on a sprite left as it was. The rectangle lies inside the 64 x 32
        // texture and has to survive the swap.
        p.sprite->SetSprite(std::make_shared<Sprite>(first, Vec4(8, 4, 16, 8), Vec2(0, 0), 50.0f));
        p.otherTexture = std::make_shared<Texture>(64, 32, Texture::Format::RGBA8);
        p.label = scene.CreateObject("label", &obj->GetTransform())->AddComponent<Text>();
        SceneObject* cart = scene.CreateObject("cart", &obj->GetTransform());
        cart->AddComponent<BoxCollider>();
        p.cart = cart->AddComponent<Rigidbody>();
        p.cart->SetKinematic(true);
        p.material = std::make_shared<Material>();

        SceneObject* sounds = scene.CreateObject("sounds");
        SceneObject* coin = scene.CreateObject("Coin", &sounds->GetTransform());
        p.coinSound = coin->AddComponent<AudioSource>();
        std::string bytes = SilentWav(8000), error;
        p.coinSound->SetClip(AudioClip::FromWav("coin.wav", bytes.data(), bytes.size(), error));
        EXPECT_TRUE(p.coinSound->Clip()) << error;
        // Added last, when the child and its clip are in place, and started by the frame stepped
        // below, before an effect asks for the sound by name.
        sounds->AddComponent<SoundsMan>();
        runner.StepFrame(); // the sound table is read when SoundsMan starts
        return p;
    }
    /// Frames until the queue is empty; the seconds it took.
    float RunUntilDone(float frame = App::kHeadlessFrameTime, float limit = 200) {
        // Counts simulated time in whole frames. The limit ends the loop for an effect that never
        // finishes, so a caller who needs the queue to be empty still has to check it.
        float t = 0;
        while (proc->HasEffects() && t < limit) {
            runner.StepFrame(frame);
            t += frame;
        }
        return t;
    }

    // The order of these members matters: each initialiser uses one declared above it, from the
    // runner to its scene, the parent, the object and the object's queue. All of them exist before
    // the constructor body moves the parent.
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* parent = scene.CreateObject("parent");
    SceneObject* obj = scene.CreateObject("obj", &parent->GetTransform());
    EffectProc* proc = EffectProc::GetProc(obj);
};

struct KindCase {
    const char* name;
    // Called when the row's turn comes, not when the table is built: the table exists before any
    // fixture does, and some effects need the material or the sprite from Parts.
    std::function<std::unique_ptr<Effect>(Parts&)> make;
    // Seconds the effect should keep the queue busy; the same number is passed to the effect in
    // make.
    float duration;
    std::function<void(Parts&)> check;
};

// Where each row starts from. The offset row adds (0.5, 0, -3) to it and so ends at (1.5, 2, 0),
// and the pause row expects it unchanged.
const Vec3 kStartLocal{1, 2, 3};

// Sets the name while the concrete type is still known, then hands the effect on as a plain
// Effect. The named object is a child of the one whose queue runs the effect.
template <class T> std::unique_ptr<Effect> OnChild(const char* child, std::unique_ptr<T> fx) {
    fx->SetTargetObjName(child);
    return fx;
}

const KindCase kKinds[] = {
    {"move to world", [](Parts&) { return std::make_unique<FxMoveTo>(Vec3(5, 6, 7), false, 0.3f, false); },
     0.3f,
     [](Parts& p) {
         ExpectVec(p.obj->GetTransform().Position(), {5, 6, 7});
     }},
    {"move to local", [](Parts&) { return std::make_unique<FxMoveTo>(Vec3(5, 6, 7), true, 0.3f, false); },
     0.3f, [](Parts& p) { EXPECT_EQ(p.obj->GetTransform().LocalPosition(), Vec3(5, 6, 7)); }},
    {"move by offset", [](Parts&) { return std::make_unique<FxMove>(Vec3(0.5f, 0, -3), 0.25f, false); },
     0.25f, [](Parts& p) { EXPECT_EQ(p.obj->GetTransform().LocalPosition(), Vec3(1.5f, 2, 0)); }},
    {"move a rigid body",
     [](Parts&) { return OnChild("cart", std::make_unique<FxMoveRigidTo>(Vec3(3, 1, -4), 0.3f, false)); },
     0.3f,
     [](Parts& p) {
         p.runner->StepFrame(0.02f); // the body sweeps to its last target in the next physics step
         // Transform and body are both checked, so neither may lag behind the other once the
         // physics step is over.
         ExpectVec(p.cart->GetTransform().Position(), {3, 1, -4});
         ExpectVec(p.cart->Position(), {3, 1, -4});
     }},
    {"rotate to world",
     [](Parts&) {
         // The parent is already turned by 90 degrees about Y, so a world angle of 45 means a
         // local one of -45. An effect that wrote the local rotation would end at 135 in the
         // world.
         return std::make_unique<FxRotateQ>(Math::Identity(), Math::Euler(0, 45, 0), false, 0.3f, false);
     },
     0.3f, [](Parts& p) { ExpectRotation(p.obj->GetTransform().Rotation(), Math::Euler(0, 45, 0)); }},
    {"rotate to local",
     [](Parts&) {
         return std::make_unique<FxRotateQ>(Math::Identity(), Math::Euler(30, 0, 0), true, 0.3f, false);
     },
     0.3f, [](Parts& p) { ExpectRotation(p.obj->GetTransform().LocalRotation(), Math::Euler(30, 0, 0)); }},
    {"rotate x local",
     [](Parts&) { return std::make_unique<FxRotate>(FxRotate::X, 0, 30, true, 0.2f, false); }, 0.2f,
     [](Parts& p) {
         ExpectVec(p.obj->GetTransform().LocalEulerAngles(), {30, 0, 0});
     }},
    {"rotate y world",
     [](Parts&) { return std::make_unique<FxRotate>(FxRotate::Y, 0, 120, false, 0.2f, false); }, 0.2f,
     [](Parts& p) {
         ExpectVec(p.obj->GetTransform().EulerAngles(), {0, 120, 0});
     }},
    {"rotate z local, negative",
     [](Parts&) { return std::make_unique<FxRotate>(FxRotate::Z, 0, -40, true, 0.2f, false); }, 0.2f,
     [](Parts& p) {
         // Angles are read back in [0, 360), so -40 shows as 360 - 40 = 320.
         ExpectVec(p.obj->GetTransform().LocalEulerAngles(), {0, 0, 320});
     }},
    {"rotate xyz",
     [](Parts&) { return std::make_unique<FxRotateXYZ>(Vec3(0), Vec3(10, 20, 30), 0.2f, false); }, 0.2f,
     [](Parts& p) { ExpectRotation(p.obj->GetTransform().LocalRotation(), Math::Euler(10, 20, 30)); }},
    {"scale uniform", [](Parts&) { return std::make_unique<FxScale>(0.5f, 2.0f, 0.3f, false); }, 0.3f,
     [](Parts& p) { EXPECT_EQ(p.obj->GetTransform().LocalScale(), Vec3(2)); }},
    {"scale per axis", [](Parts&) { return std::make_unique<FxScale>(Vec3(1), Vec3(1, 2, 3), 0.3f, false); },
     0.3f, [](Parts& p) { EXPECT_EQ(p.obj->GetTransform().LocalScale(), Vec3(1, 2, 3)); }},
    {"scale to", [](Parts&) { return std::make_unique<FxScaleTo>(Vec3(3, 0.5f, 3), 0.3f, false); }, 0.3f,
     [](Parts& p) { EXPECT_EQ(p.obj->GetTransform().LocalScale(), Vec3(3, 0.5f, 3)); }},
    {"opacity", [](Parts&) { return std::make_unique<FxOpacity>(1.0f, 0.25f, 0.3f, false); }, 0.3f,
     [](Parts& p) {
         // One effect fades all three carriers of a colour on the object. The end value is
         // compared exactly: the last tick has to land on the target, not merely close to it.
         EXPECT_EQ(p.obj->GetComponent<Image>()->GetColor(), Color(0.2f, 0.4f, 0.6f, 0.25f));
         EXPECT_EQ(p.obj->GetComponent<CanvasGroup>()->Alpha(), 0.25f);
         EXPECT_EQ(p.sprite->GetColor(), Color(0.9f, 0.8f, 0.7f, 0.25f));
     }},
    {"material colour",
     [](Parts& p) {
         return std::make_unique<FxMaterialColor>(p.material, Color(1, 0, 0, 1),
                                                  Color(0.1f, 0.3f, 0.7f, 0.5f), 0.2f, false);
     },
     0.2f, [](Parts& p) { EXPECT_EQ(p.material->MainColor(), Color(0.1f, 0.3f, 0.7f, 0.5f)); }},
    {"material tint colour",
     [](Parts& p) {
         return std::make_unique<FxMaterialTintColor>(p.material, Color(1, 1, 1, 1),
                                                      Color(0.3f, 0.6f, 0.9f, 0.1f), 0.2f, false);
     },
     0.2f, [](Parts& p) { EXPECT_EQ(p.material->GetColor("_TintColor"), Color(0.3f, 0.6f, 0.9f, 0.1f)); }},
    {"shader float",
     [](Parts& p) {
         return std::make_unique<FxShaderParamFloat>(p.material, "_Fill", 0.1f, 0.7f, 0.2f, false);
     },
     0.2f, [](Parts& p) { EXPECT_EQ(p.material->GetFloat("_Fill"), 0.7f); }},
    {"score", [](Parts&) { return OnChild("label", std::make_unique<FxScore>(0, 250, "x{0} of {0}", 0.3f)); },
     0.3f, [](Parts& p) { EXPECT_EQ(p.label->GetText(), "x250 of 250"); }},
    {"play sound", [](Parts&) { return std::make_unique<FxPlaySound>("Coin", 0.2f, false); }, 0.2f,
     [](Parts& p) { EXPECT_TRUE(p.coinSound->IsPlaying()); }},
    {"change texture",
     [](Parts& p) { return std::make_unique<FxChangeTexture>(p.sprite, p.otherTexture, 0.2f, false); }, 0.2f,
     [](Parts& p) {
         const auto& s = p.sprite->GetSprite();
         EXPECT_EQ(s->GetTexture(), p.otherTexture);
         EXPECT_EQ(s->Rect(), Vec4(8, 4, 16, 8));
         EXPECT_EQ(s->Pivot(), Vec2(0.5f));
     }},
    {"turn off", [](Parts&) { return std::make_unique<FxTurnActive>(false, 0.2f, false); }, 0.2f,
     [](Parts& p) { EXPECT_FALSE(p.obj->ActiveSelf()); }},
    {"pause changes nothing", [](Parts&) { return std::make_unique<Effect>(0.3f); }, 0.3f,
     [](Parts& p) {
         const Transform& t = p.obj->GetTransform();
         EXPECT_EQ(t.LocalPosition(), kStartLocal);
         EXPECT_EQ(t.LocalScale(), Vec3(1));
         EXPECT_EQ(t.LocalRotation(), Math::Identity());
     }},
};

} // namespace

TEST_F(EffectCatalogue, EachKindEndsInItsEndStateAfterItsDuration) {
    Parts parts = MakeParts();
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        // Rows share one object, so what an earlier row changed is undone first. Without this line
        // the row after "turn off" would get an inactive object, and the scale and rotation rows
        // would start from each other's results.
        obj->SetActive(true);
        obj->GetTransform().SetLocalPosition(kStartLocal);
        obj->GetTransform().SetLocalRotation(Math::Identity());
        obj->GetTransform().SetLocalScale(Vec3(1));
        proc->AddEffect(k.make(parts));
        float took = 0;
        // The 5 s cap is far above the longest row, 0.3 s. A row that never ends leaves the loop
        // here and is reported by the check below.
        while (proc->HasEffects() && took < 5) {
            runner.StepFrame();
            took += App::kHeadlessFrameTime;
        }
        EXPECT_FALSE(proc->HasEffects());
        EXPECT_GE(took, k.duration);
        // One frame goes to the start, as the first tick shows life zero, and up to one more to
        // rounding the duration up to whole frames. The remaining half frame covers the rounding
        // of the summed float.
        EXPECT_LE(took, k.duration + 2.5f * App::kHeadlessFrameTime);
        k.check(parts);
    }
}

TEST_F(EffectCatalogue, SwellAndShrinkBackToExactlyOne) {
    proc->AddEffect(std::make_unique<FxScale>(1.0f, 1.25f, 0.2f, false));
    proc->AddEffect(std::make_unique<FxScale>(1.25f, 1.0f, 0.2f, false));
    float peak = 0;
    bool shrinking = false;
    while (proc->HasEffects()) {
        runner.StepFrame();
        float s = obj->GetTransform().LocalScale().x;
        if (s < peak) shrinking = true;
        // Once a value below the peak has been seen, no later value may rise above that peak. The
        // peak is updated after the check, so a new high is compared with the old one.
        EXPECT_TRUE(!shrinking || s <= peak) << "one swell, one shrink";
        peak = std::max(peak, s);
    }
    // The peak has to be exactly 1.25, so the first effect shows its full end value before the
    // second one takes over.
    EXPECT_EQ(peak, 1.25f);
    EXPECT_EQ(obj->GetTransform().LocalScale(), Vec3(1));
}

TEST_F(EffectCatalogue, MoveTakesItsStartWhenReachedNotWhenQueued) {
    obj->GetTransform().SetPosition({0, 0, 0});
    proc->AddEffect(std::make_unique<Effect>(0.3f));
    // The queue owns the effect; the returned pointer only watches it, and is read below while the
    // move is still under way.
    FxMoveTo* move = proc->AddEffect(std::make_unique<FxMoveTo>(Vec3(10, 0, 0), false, 0.5f, false));
    runner.RunFor(0.1f);
    obj->GetTransform().SetPosition({0, 5, 0}); // someone else moves it during the pause
    // Together with the 0.1 s above this makes 0.35 s, just past the pause of 0.3 s, so the move
    // has started but is far from done.
    runner.RunFor(0.25f);
    ASSERT_TRUE(move->isStarted());
    ExpectVec(move->startPos(), {0, 5, 0});
    EXPECT_EQ(move->endPos(), Vec3(10, 0, 0));
    while (proc->HasEffects()) {
        runner.StepFrame();
        Vec3 p = obj->GetTransform().Position();
        // The line runs from (0, 5) to (10, 0): at x = 4 the height must be 3. Easing changes how
        // fast the point travels but not the line, so this holds in every frame.
        EXPECT_NEAR(p.y, 5 - p.x / 2, 1e-3f) << "on the line from the late start";
    }
    ExpectVec(obj->GetTransform().Position(), {10, 0, 0});
}

TEST_F(EffectCatalogue, TwentyTurnsOverNinetyNineSecondsFastestFirst) {
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Y, 0, 7200, true, 99, false));
    float turned = 0;
    float previous = 0;
    float at10 = 0, at50 = 0;
    for (int frame = 1; proc->HasEffects(); ++frame) {
        runner.StepFrame(0.05f);
        float y = obj->GetTransform().LocalEulerAngles().y;
        // DeltaAngle gives the short way round, so this works only while a frame turns by less
        // than 180 degrees. The fastest frames, at the start, turn by about 7200 * (pi / 2) / 99 *
        // 0.05 = 5.7 degrees.
        turned += Math::DeltaAngle(previous, y); // unwrapped: the angle itself is read back in [0, 360)
        previous = y;
        if (frame == 199) at10 = turned; // 9.9 s of life: started in the first frame
        if (frame == 991) at50 = turned; // 49.5 s
    }
    EXPECT_NEAR(turned, 7200, 0.1f);
    // Progress is the sine of a quarter turn: 9.9 of 99 s is a tenth, so the angle is 0.1 * pi / 2
    // = 0.05 * pi, and about 1126 of the 7200 degrees are done, where an even speed would give
    // 720.
    EXPECT_NEAR(at10, 7200 * std::sin(0.05f * std::numbers::pi_v<float>), 1);
    EXPECT_GT(at50, 7200 - at50) << "more turns in the first half than in the second";
}

TEST_F(EffectCatalogue, SingleAxisRotationsOnOneObjectKeepEachOthersAxis) {
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::X, 0, 30, true, 0.3f, true));
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Y, 0, 60, true, 0.5f, false));
    RunUntilDone();
    // The shorter turn about X is over before the longer one about Y. Its 30 degrees must still be
    // there at the end, so the Y turn may not write the other axes back.
    ExpectVec(obj->GetTransform().LocalEulerAngles(), {30, 60, 0});
}

TEST_F(EffectCatalogue, TurnActiveWhenItsTimeIsUp) {
    SceneObject* light = scene.CreateObject("light", &obj->GetTransform());
    proc->AddEffect(std::make_unique<Effect>(0.2f));
    proc->AddEffect(std::make_unique<FxTurnActive>(false, 0.5f, false))->SetTargetObjName("light");
    // The switch is due at 0.2 + 0.5 = 0.7 s, so 0.65 s is just before it and the next 0.1 s
    // passes it. Counted from queueing it would have come at 0.5 s, before the first check.
    runner.RunFor(0.65f);
    EXPECT_TRUE(light->ActiveSelf()) << "0.5 s after it is reached, not after it is queued";
    runner.RunFor(0.1f);
    EXPECT_FALSE(light->ActiveSelf());

    // The light is inactive by now, so its name has to be found among inactive children too.
    proc->AddEffect(std::make_unique<FxTurnActive>(true, 0, false))->SetTargetObjName("light");
    runner.StepFrame();
    EXPECT_TRUE(light->ActiveSelf()) << "zero duration: in the tick it is reached";
}

TEST_F(EffectCatalogue, GravityThrowsUpThenDownForTwoSeconds) {
    obj->GetTransform().SetPosition({0, 0, 0});
    proc->AddEffect(std::make_unique<FxGravity>());
    runner.StepFrame(0.02f);
    // Velocity in units per tick, bent by 0.5 per second of frame time.
    ExpectVec(obj->GetTransform().Position(), {0, 0.2f - 0.5f * 0.02f, 0}, 1e-5f);
    proc->AddEffect(std::make_unique<FxScale>(1.0f, 2.0f, 0.1f, false));
    runner.StepFrame(0.02f); // the scale's first tick shows its start
    runner.StepFrame(0.02f);
    EXPECT_NE(obj->GetTransform().LocalScale(), Vec3(1)) << "gravity does not hold the queue";
    // The velocity falls by 0.01 each tick, from 0.19 in the first, so the climb lasts about 20
    // ticks of 0.02 s and the rest of the 2 s is the fall.
    float highest = 0;
    while (proc->HasEffects()) {
        runner.StepFrame(0.02f);
        highest = std::max(highest, obj->GetTransform().Position().y);
    }
    float y = obj->GetTransform().Position().y;
    EXPECT_LT(y, highest) << "falls after the top";
    runner.RunFor(0.5f);
    EXPECT_EQ(obj->GetTransform().Position().y, y) << "done after 2 s";
}

TEST_F(EffectCatalogue, ScaleLoopPulsesForGood) {
    proc->AddEffect(std::make_unique<FxScaleLoop>(1, 3, std::numbers::pi_v<float>));
    // Exact frame times: started in the first tick, life 0.5 s in the fifth, 1 s in the ninth.
    for (int i = 0; i < 5; ++i)
        runner.StepFrame(0.125f);
    ExpectVec(obj->GetTransform().LocalScale(), Vec3(3), 1e-4f);
    for (int i = 0; i < 4; ++i)
        runner.StepFrame(0.125f);
    ExpectVec(obj->GetTransform().LocalScale(), Vec3(1), 1e-4f);
    runner.RunFor(10);
    EXPECT_TRUE(proc->HasEffects());
}

TEST_F(EffectCatalogue, ScoreCountsInWholeNumbersTruncatedTowardZero) {
    // What is cut to a whole number is the distance from the start, not the number shown. From 100
    // to 90 at progress 0.195 the distance is -1.95, cut to -1, so 99 is shown; cutting 98.05
    // itself would show 98.
    struct Count {
        int from, to;
        std::vector<std::string> shown; ///< ticks of 0.125 s over 1 s
    };
    // Progress sin(pi/16) = 0.195 at 0.125 s and sin(pi/8) = 0.383 at 0.25 s: 48.8 and 95.7 of 250.
    const Count counts[] = {
        {0, 250, {"0", "48", "95", "138", "176", "207", "230", "245", "250"}},
        {0, -250, {"0", "-48", "-95", "-138", "-176", "-207", "-230", "-245", "-250"}},
        {100, 90, {"100", "99", "97", "95", "93", "92", "91", "91", "90"}},
    };
    Text* text = obj->AddComponent<Text>();
    for (const Count& c : counts) {
        SCOPED_TRACE(c.to);
        proc->AddEffect(std::make_unique<FxScore>(c.from, c.to, "{0}", 1));
        std::vector<std::string> seen;
        while (proc->HasEffects()) {
            runner.StepFrame(0.125f);
            // Nine texts for 1 s: the first tick shows the start value, and the eight after it
            // cover 8 * 0.125 s.
            seen.push_back(text->GetText());
        }
        EXPECT_EQ(seen, c.shown);
    }
}

TEST_F(EffectCatalogue, ScoreWithoutTextStillTakesItsTime) {
    proc->AddEffect(std::make_unique<FxScore>(0, 10, "{0}", 0.5f));
    proc->AddEffect(std::make_unique<FxScale>(1.0f, 2.0f, 0.2f, false));
    // Long enough for the scale of 0.2 s to finish beside the score, which runs until 0.5 s. The
    // 0.3 s further down brings the total to 0.55 s and ends the score as well.
    runner.RunFor(0.25f);
    EXPECT_EQ(obj->GetTransform().LocalScale(), Vec3(2)) << "the score does not hold back what follows";
    EXPECT_TRUE(proc->HasEffects());
    runner.RunFor(0.3f);
    EXPECT_FALSE(proc->HasEffects());
}

TEST_F(EffectCatalogue, OpacityFadesImageAndCanvasGroupFromItsFirstTick) {
    Image* image = obj->AddComponent<Image>();
    image->SetColor(Color(1, 0.5f, 0.25f, 1));
    CanvasGroup* group = obj->AddComponent<CanvasGroup>();
    proc->AddEffect(std::make_unique<FxOpacity>(0.0f, 1.0f, 0.5f, false));
    runner.StepFrame();
    EXPECT_EQ(image->GetColor(), Color(1, 0.5f, 0.25f, 0));
    EXPECT_EQ(group->Alpha(), 0.0f);
    // Half of the 0.5 s fade. The eased value here is about sin(pi / 4) = 0.71, where an even fade
    // would give 0.5.
    runner.RunFor(0.25f);
    EXPECT_GT(group->Alpha(), 0.5f) << "eased: past half at half time";
    EXPECT_EQ(image->GetColor().a, group->Alpha());
    RunUntilDone();
    EXPECT_EQ(image->GetColor(), Color(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(group->Alpha(), 1.0f);

    // An object with nothing to fade is left as it is.
    SceneObject* bare = scene.CreateObject("bare");
    EffectProc::GetProc(bare)->AddEffect(std::make_unique<FxOpacity>(1.0f, 0.0f, 0.1f, false));
    runner.RunFor(0.2f);
    EXPECT_FALSE(EffectProc::GetProc(bare)->HasEffects());
}
