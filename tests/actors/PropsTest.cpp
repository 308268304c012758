/*
 * Checks how props and decor react to being hit and how they move or blink on their own: knocked
 * props, barriers that swap to a broken look, swings, turning signs, blinking lights and arrows. A
 * test builds small objects by code, sets the component's fields, then runs a frame so the
 * component starts from those values. Contacts are not left to the physics: the prop and barrier
 * tests call OnTriggerEnter themselves, and the sign test sets its sensor's flag. The knock tests
 * share one car through the fixture, so a car must be made before a hit is played.
 */
#include "ActorFixture.h"

#include "actors/LightBlinking.h"
#include "actors/MoveTrigger.h"
#include "actors/ObjectBlinking.h"
#include "actors/ObjectCollide.h"
#include "actors/PropsEffects.h"
#include "actors/QuaternionRotate.h"
#include "actors/Rotate.h"
#include "car/Hero.h"
#include "effects/EffectProc.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace {

class Props : public ActorScene {
protected:
    /// A stand-in for the player's car: tagged, with a Hero whose last move is `move`.
    Collider& Car(const Vec3& pos, const Vec3& move) {
        SceneObject* car = Make("Car", pos);
        car->SetTag("Player");
        m_hero = car->AddComponent<Hero>();
        m_move = move;
        return *car->AddComponent<BoxCollider>();
    }
    /// The car's own tick writes its move vector: set it just before the contact.
    void Hit(PropsEffects& prop, Collider& car) {
        // Needs Car() to have run, as that fills m_hero and m_move. It is the most recently made
        // car whose vector is written, whichever collider is passed.
        m_hero->m_moveVector = m_move;
        prop.OnTriggerEnter(car);
    }
    Ref<Hero> m_hero;
    Vec3 m_move{0};
    // Carries a tag and a collider but no Hero, which is enough for contacts that are judged by
    // tag alone.
    Collider& Other(const char* tag) {
        SceneObject* o = Make(tag);
        o->SetTag(tag);
        return *o->AddComponent<BoxCollider>();
    }
    PropsEffects& Prop(const Vec3& pos) {
        SceneObject* o = Make("Prop", pos);
        o->SetTag("Prop");
        // Without gravity the prop does not sink in the frame before the hit, so it is still where
        // the case put it.
        o->AddComponent<Rigidbody>()->SetUseGravity(false);
        return *o->AddComponent<PropsEffects>();
    }
};

struct KnockCase {
    const char* name;
    Vec3 carPos, move, propPos;
    Vec3 spin; ///< radians per second, with power 2 and a vertical turn of 1
};

// The roll follows the car's direction of travel and its sense the side of the path the prop is
// on, measured from a point five moves ahead of the car.
TEST_F(Props, APropRollsAwayFromTheCarOnce) {
    // Worked for the first row: the car at 0 moving 0.8 along z gives the reference point (0, 0,
    // 4). The prop at x = 1 is to its right, so it rolls by -2 about the travel and turns by +1
    // about y; on the left both signs flip. The last row travels along -x, so its roll must appear
    // on x instead of z.
    const KnockCase cases[] = {
        {"along +z, prop on the right", Vec3(0), Vec3(0, 0, 0.8f), Vec3(1, 0, 4), Vec3(0, 1, -2)},
        {"along +z, prop on the left", Vec3(0), Vec3(0, 0, 0.8f), Vec3(-1, 0, 4), Vec3(0, -1, 2)},
        {"along +z, dead ahead: side +1", Vec3(0), Vec3(0, 0, 0.8f), Vec3(0, 0, 4), Vec3(0, -1, 2)},
        {"along -x, prop ahead-left", Vec3(0), Vec3(-0.8f, 0, 0), Vec3(-4, 0, -1), Vec3(-2, -1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropsEffects& prop = Prop(c.propPos);
        prop.m_yRotatePower = 1;
        Collider& car = Car(c.carPos, c.move);
        Frame();
        Hit(prop, car);
        Rigidbody& body = *prop.GetComponent<Rigidbody>();
        const Vec3 w = body.AngularVelocity();
        EXPECT_NEAR(w.x, c.spin.x, 1e-4f);
        EXPECT_NEAR(w.y, c.spin.y, 1e-4f);
        EXPECT_NEAR(w.z, c.spin.z, 1e-4f);
        EXPECT_TRUE(Playing("prop_trigger"));
        // Clears the first knock's spin, so that any reaction to the next two contacts would show
        // as a non-zero value.
        body.SetAngularVelocity(Vec3(0));
        Hit(prop, car);
        prop.OnTriggerEnter(Other("Untagged"));
        EXPECT_EQ(body.AngularVelocity(), Vec3(0)) << "a prop reacts to its first hit only";
        EXPECT_EQ(SoundCopies(), 0u);
        EXPECT_EQ(prop.GetSceneObject().Tag(), "Prop") << "kept its tag";
        GetScene().Destroy(&prop.GetSceneObject());
        GetScene().Destroy(&car.GetSceneObject());
        // Lets the destroyed pair go before the next case puts a new car at the same place.
        RunFor(0.5f);
    }
}

TEST_F(Props, ATiltingPropRetagsAndTurnsWithEffects) {
    SceneObject* o = Make("Cone", Vec3(1, 0, 4));
    o->SetTag("Prop");
    PropsEffects& prop = *o->AddComponent<PropsEffects>();
    prop.m_useFx = true;
    prop.m_dontCollide = true;
    prop.m_effectPower = 30;
    Frame();
    // This contact must not use up the prop's single reaction, or the car's hit below would do
    // nothing.
    prop.OnTriggerEnter(Other("Untagged"));
    EXPECT_FALSE(prop.isWorked) << "only the player's car knocks it";
    // The car is built while the arguments are evaluated, so m_hero and m_move are set by the time
    // Hit() reads them.
    Hit(prop, Car(Vec3(0), Vec3(0, 0, 0.8f)));
    EXPECT_EQ(prop.GetSceneObject().Tag(), "NoCollide");
    RunFor(0.3f);
    const Vec3 e = prop.GetTransform().EulerAngles();
    // The prop is to the right of the path, so the turn is -30 degrees, which reads as 330.
    EXPECT_NEAR(e.z, 330, 0.5f) << "30 degrees about the travel, away from the car";
    EXPECT_FALSE(EffectProc::GetProc(&prop.GetSceneObject())->HasEffects());
}

struct SwapCase {
    const char* tag;
    bool swaps;
};

TEST_F(Props, ObjectCollideSwapsOnceForAnythingButPropsAndPassThroughs) {
    const SwapCase cases[] = {{"Prop", false}, {"NoCollide", false}, {"Player", true}, {"Untagged", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        SceneObject* root = Make("Barrier");
        SceneObject* whole = Make("Whole", Vec3(0), root);
        SceneObject* broken = Make("Broken", Vec3(0), root);
        auto* swap = root->AddComponent<ObjectCollide>();
        swap->m_objectsToEnable = {broken};
        swap->m_objectsToDisable = {whole};
        // The first frame hides the broken object, which was created active.
        Frame();
        EXPECT_TRUE(whole->ActiveSelf());
        EXPECT_FALSE(broken->ActiveSelf());
        swap->OnTriggerEnter(Other(c.tag));
        EXPECT_EQ(broken->ActiveSelf(), c.swaps);
        EXPECT_NE(whole->ActiveSelf(), c.swaps);
        // Asks for the original state back. A swapped barrier must ignore it, and one that never
        // swapped already has that state.
        swap->SwitchObjects(false);
        EXPECT_EQ(broken->ActiveSelf(), c.swaps) << "once swapped, never undone";
    }
}

TEST_F(Props, ASwingThatDoesNotLoopStopsNearItsAmplitude) {
    struct Case {
        int angle;
        float speed;
        bool stopsAtOnce;
    } const cases[] = {{1, 2, true}, {0, 2, true}, {40, 2, false}};
    // Amplitudes of 0 and 1 degree count as reached from the start, so those swings never move; 40
    // degrees has to be swung through first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        SceneObject* o = Make("Boom");
        o->GetTransform().SetLocalEulerAngles(Vec3(10, 20, 0));
        auto* swing = o->AddComponent<QuaternionRotate>();
        swing->setDirectionRotation = QuaternionRotate::directionRotation::fwdZ;
        swing->loop = false;
        swing->angle = c.angle;
        swing->speed = c.speed;
        const Quat start = o->GetTransform().LocalRotation();
        RunFor(0.05f);
        EXPECT_EQ(swing->stop, c.stopsAtOnce);
        if (c.stopsAtOnce) {
            EXPECT_EQ(o->GetTransform().LocalRotation(), start) << "the stopping tick applies nothing";
            continue;
        }
        RunFor(1.5f);
        EXPECT_TRUE(swing->stop) << "stops once the sine reaches its amplitude";
        const Vec3 e = o->GetTransform().LocalEulerAngles();
        EXPECT_NEAR(e.x, 10, 0.05f) << "the other axes keep their start";
        EXPECT_NEAR(e.y, 20, 0.05f);
        // The tick that stops the swing applies no rotation, so the angle stays a little short of
        // the full 40.
        EXPECT_NEAR(e.z, 39, 1.5f) << "its last applied value";
    }
}

TEST_F(Props, TurningDecorDropsFreeWhenItsSensorIsHit) {
    SceneObject* sign = Make("Sign");
    auto* rb = sign->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    rb->SetUseGravity(false);
    sign->AddComponent<BoxCollider>();
    auto* sensor = sign->AddComponent<MoveTrigger>();
    SceneObject* lamp = Make("Lamp", Vec3(0), sign);
    SceneObject* sparks = Make("Sparks", Vec3(0), sign);
    SceneObject* mark = Make("Skid", Vec3(3, 0, 0));
    auto* rotate = sign->AddComponent<Rotate>();
    rotate->m_movedRigidbody = rb;
    rotate->RotateY = 2;
    rotate->m_moveTriggers = {sensor};
    rotate->m_objToDisable = {lamp};
    rotate->m_objToEnable = {sparks};
    rotate->m_skidmarks = {mark};
    Frame();
    EXPECT_FALSE(sparks->ActiveSelf());
    // Together with the frame above this makes 0.5 s: 25 ticks of 0.02 s at 2 degrees each give
    // 50. The tolerance allows one tick more or less.
    RunFor(0.5f - App::kHeadlessFrameTime);
    EXPECT_NEAR(sign->GetTransform().EulerAngles().y, 50, 2.1f) << "2 degrees per physics tick";
    sensor->m_isEnableRagdoll = true;
    RunFor(0.5f);
    EXPECT_FALSE(rotate->m_isWorking);
    EXPECT_FALSE(rb->IsKinematic());
    // The body began kinematic and without gravity, so it can fall only if both settings were
    // changed.
    EXPECT_LT(sign->GetTransform().Position().y, -0.5f) << "dropped";
    EXPECT_FALSE(lamp->ActiveSelf());
    EXPECT_TRUE(sparks->ActiveSelf());
    // The mark was made outside the sign, so being its child now means it was attached by the
    // component.
    EXPECT_EQ(mark->GetTransform().Parent(), &sign->GetTransform());
}

// With a fixed seed the draws are the same every run; the chances show over many objects.
TEST_F(Props, BlinkChancesDecideOnceAtStart) {
    Random::Seed(5);
    int lightsBlinking = 0, objectsBlinking = 0;
    const int n = 200;
    std::vector<Ref<SceneObject>> steadyLights, hiddenObjects;
    for (int i = 0; i < n; ++i) {
        SceneObject* l = Make("Light");
        SceneObject* lamp = Make("Lamp", Vec3(0), l);
        auto* mr = lamp->AddComponent<MeshRenderer>();
        // Set before the blinker first runs, because the blinker takes its on colour from this
        // tint.
        mr->GetMaterial().SetColor("_TintColor", Color(1, 0.9f, 0.5f, 1));
        auto* blink = l->AddComponent<LightBlinking>();
        blink->m_light = lamp;
        // Switched off first, so that finding it lit after the frame proves the component lit it.
        lamp->SetActive(false);

        SceneObject* o = Make("Sign");
        SceneObject* arrow = Make("Arrow", Vec3(0), o);
        auto* objects = o->AddComponent<ObjectBlinking>();
        objects->m_objects = {arrow};
        // The first hundred signs must blink and the second hundred must not, so no draw can
        // change the count of blinking signs.
        objects->m_blinkingChance = i < n / 2 ? 1.0f : 0.0f;
        Frame();
        EXPECT_TRUE(lamp->ActiveSelf()) << "a light is on from the start";
        // Only a light that was drawn to blink has a proc; for a steady one it is empty.
        if (blink->proc) {
            ++lightsBlinking;
            EXPECT_EQ(blink->m_lightOnColor, Color(1, 0.9f, 0.5f, 1)) << "its own tint is its on colour";
        } else {
            steadyLights.emplace_back(lamp);
        }
        if (arrow->ActiveSelf()) {
            ++objectsBlinking;
            EXPECT_LT(i, n / 2) << "a chance of 0 never blinks";
        } else {
            hiddenObjects.emplace_back(arrow);
            EXPECT_GE(i, n / 2) << "a chance of 1 always blinks";
        }
    }
    EXPECT_EQ(objectsBlinking, n / 2);
    // Of 200 lights, between 70 and 130 may blink. At even odds the spread is about 7, so these
    // bounds are some four spreads from the expected 100.
    EXPECT_GT(lightsBlinking, n * 35 / 100) << "about half the lights blink";
    EXPECT_LT(lightsBlinking, n * 65 / 100);
    // The choice made in the first frame must still hold after several blink cycles.
    RunFor(6.0f);
    for (auto& l : steadyLights)
        EXPECT_TRUE(l->ActiveSelf()) << "a light that does not blink stays on";
    for (auto& o : hiddenObjects)
        EXPECT_FALSE(o->ActiveSelf()) << "objects that do not blink stay hidden";
}

TEST_F(Props, BlinkingObjectsAlternateOnTheirTimes) {
    SceneObject* o = Make("Sign");
    SceneObject* arrow = Make("Arrow", Vec3(0), o);
    auto* blink = o->AddComponent<ObjectBlinking>();
    blink->m_objects = {arrow};
    Frame();
    // Moves the checks to about the middle of each half-second phase (near 0.25, 0.75, 1.25 and
    // 1.75 s), so a frame's drift cannot land one on a switch. The blink chance is left at its
    // default, which this test relies on to blink.
    RunFor(0.25f);
    const bool states[] = {true, false, true, false};
    for (bool on : states) {
        EXPECT_EQ(arrow->ActiveSelf(), on);
        RunFor(0.5f); // the default on and off times
    }
}

} // namespace
