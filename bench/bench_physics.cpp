// Figures for the physics layer: one physics tick of a stage-sized world (150 static buildings,
// props and zones, 50 kinematic movers, 100 dynamic bodies, 25 downward ray casts), through the
// engine's components and in raw Bullet with the same bodies, shapes and filters; the matched raw
// world also caps the bodies' spin as the layer does, and ends every tick with the layer's poses.
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one fixed stage as plain data, then loads it into two worlds, one made of scene
// components and one of bare Bullet objects. Both worlds offer the same Tick: count up, place the
// movers for that time, step the simulation, cast the rays and return the hits. Because mover and
// ray positions depend on the tick number alone, two worlds ticked equally often face the same
// work. Three benchmarks time the worlds alone and in turn; the reporter keeps the figures of the
// interleaved one, and main prints them as a summary.
constexpr float kStep = 0.02f;
// Both constructors run these ticks, 2 s of simulated time at 0.02 s each, so the loose bodies'
// first drop to the ground falls outside the measured loop.
constexpr int kWarmUpTicks = 100;
constexpr int kRays = 25;

struct Piece {
    Vec3 position;
    Vec3 size; ///< box edges; x is the diameter of a sphere
    bool sphere = false;
    bool trigger = false;
};
struct Mover {
    Vec3 from, to;
    float legTime; ///< seconds per crossing
};
// Both worlds keep a reference to their stage and read the movers from it on each tick, so a stage
// must outlive its worlds and stay unchanged.
struct Stage {
    std::vector<Piece> statics;
    std::vector<Mover> movers;
    std::vector<Piece> dynamics;
};

/// A 100 × 100 stage: a ground, a grid of buildings with lanes between them, props and trigger
/// zones along the lanes, movers driving the lanes, loose bodies standing in their way.
Stage MakeStage() {
    Stage s;
    // The slab is 1 thick and centred at -0.5, which puts its top at y = 0; the heights of the
    // other pieces are chosen from there.
    s.statics.push_back({Vec3(0, -0.5f, 0), Vec3(100, 1, 100)});
    for (int i = 0; i < 99; ++i) {
        float x = -45 + static_cast<float>(i % 11) * 9;
        float z = -40 + static_cast<float>(i / 11) * 10;
        // Heights run from 3 to 7; i = 1 gives 3 + 7 % 5 = 5. Placing the centre at h / 2 stands
        // each building on the ground.
        float h = 3 + static_cast<float>((i * 7) % 5);
        s.statics.push_back({Vec3(x, h / 2, z), Vec3(4, h, 4)});
    }
    for (int i = 0; i < 30; ++i) {
        // Columns of buildings stand 9 apart from -45, so -40.5 is the middle of the first gap;
        // the z values likewise fall midway between rows.
        float x = -40.5f + static_cast<float>(i % 10) * 9;
        float z = -35 + static_cast<float>(i / 10) * 30;
        s.statics.push_back({Vec3(x, 0.4f, z), Vec3(0.8f)});
    }
    for (int i = 0; i < 20; ++i) {
        float x = -40.5f + static_cast<float>(i % 10) * 9;
        float z = -15 + static_cast<float>(i / 10) * 30;
        // The last two values are sphere = false and trigger = true: these boxes report overlaps
        // but push nothing.
        s.statics.push_back({Vec3(x, 1, z), Vec3(3, 2, 3), false, true});
    }
    for (int i = 0; i < 50; ++i) {
        float lane = -35 + static_cast<float>(i % 25) * 2.9f;
        float y = 0.6f;
        if (i < 25) {
            // Leg times of 6 to 9 s put the movers out of step with each other. Their lanes may
            // run through buildings, since the raw world's filters pair no mover with a solid
            // static.
            s.movers.push_back({Vec3(-48, y, lane), Vec3(48, y, lane), 6 + static_cast<float>(i % 4)});
        } else {
            s.movers.push_back({Vec3(lane, y, -48), Vec3(lane, y, 48), 6 + static_cast<float>(i % 3)});
        }
    }
    for (int i = 0; i < 100; ++i) {
        // 37 and 89 share no factor, so the first 89 bodies get different x values between -44 and
        // 44 without a random generator, and each run gets the same stage.
        float x = -44 + static_cast<float>((i * 37) % 89);
        // The lanes match those of the movers that drive along x. The 0.7 offset is within a
        // mover's half depth of 2, so the bodies are in its way.
        float z = -35 + static_cast<float>(i % 25) * 2.9f + 0.7f;
        bool sphere = i % 3 == 0;
        s.dynamics.push_back({Vec3(x, 0.55f, z), Vec3(sphere ? 0.9f : 1.0f), sphere});
    }
    return s;
}

// Moves back and forth between the ends: even legs run forward, odd legs return. With legTime 6
// and time 7.5, leg is 1.25 and whole is 1, so t = 1 - 0.25 = 0.75, a quarter of the way back.
// Time must not be negative, as the cast rounds towards zero.
Vec3 MoverAt(const Mover& m, float time) {
    float leg = time / m.legTime;
    int whole = static_cast<int>(leg);
    float t = whole % 2 == 0 ? leg - static_cast<float>(whole) : 1 - (leg - static_cast<float>(whole));
    return m.from + (m.to - m.from) * t;
}

Vec3 RayOrigin(int ray, int tick) {
    // Along an arc that sways from tick to tick, as the aiming preview does.
    float a = static_cast<float>(ray) / kRays;
    // Runs from -5 up to about 4.83 over 60 ticks, then jumps back. The sine holds the arc's first
    // ray at z = 0 and gives the middle rays nearly the full sway.
    float sway = static_cast<float>(tick % 60) / 60.0f * 10 - 5;
    return {-20 + a * 40, 20, sway * std::sin(a * 3.14159f)};
}

// The engine's layer.
class LayerWorld {
public:
    explicit LayerWorld(const Stage& stage) : m_stage(stage), m_scene(true) {
        Scene::SetCurrent(&m_scene);
        auto place = [this](const Piece& p, const std::string& name) {
            SceneObject* o = m_scene.CreateObject(name);
            o->GetTransform().SetPosition(p.position);
            if (p.sphere) {
                auto* c = o->AddComponent<SphereCollider>();
                c->SetRadius(p.size.x / 2);
                c->SetTrigger(p.trigger);
            } else {
                auto* c = o->AddComponent<BoxCollider>();
                c->SetSize(p.size);
                c->SetTrigger(p.trigger);
            }
            return o;
        };
        for (const Piece& p : stage.statics)
            place(p, "static");
        for (const Mover& m : stage.movers) {
            SceneObject* o = place({m.from, Vec3(2, 1, 4)}, "mover");
            Rigidbody* rb = o->AddComponent<Rigidbody>();
            rb->SetKinematic(true);
            m_movers.push_back(rb);
        }
        for (const Piece& p : stage.dynamics)
            m_loose.push_back(&place(p, "loose")->AddComponent<Rigidbody>()->GetTransform());
        m_world = &m_scene.System<PhysicsWorld>();
        for (int i = 0; i < kWarmUpTicks; ++i)
            Tick();
    }
    ~LayerWorld() {
        if (Scene::Current() == &m_scene) Scene::SetCurrent(nullptr);
    }

    // Not inlined, so that a profiler can count one tick (callgrind --toggle-collect='*World::Tick*').
    [[gnu::noinline]] int Tick() {
        ++m_tick;
        float time = static_cast<float>(m_tick) * kStep;
        for (size_t i = 0; i < m_movers.size(); ++i)
            m_movers[i]->MovePosition(MoverAt(m_stage.movers[i], time));
        m_world->AfterFixedTick();
        int hits = 0;
        for (int r = 0; r < kRays; ++r)
            hits += Physics::Raycast(RayOrigin(r, m_tick), Vec3(0, -1, 0), 40).has_value();
        return hits;
    }

    /// Where the loose bodies stand, in order.
    std::vector<Vec3> Loose() const {
        std::vector<Vec3> out;
        for (const Transform* t : m_loose)
            out.push_back(t->Position());
        return out;
    }

private:
    const Stage& m_stage;
    Scene m_scene;
    PhysicsWorld* m_world = nullptr;
    std::vector<Rigidbody*> m_movers;
    std::vector<Transform*> m_loose;
    int m_tick = 0;
};

// The same world straight in Bullet, with the layer's groups so that the same pairs are tested.
// Matched, it also treats its bodies as the layer's components ask (their angular speed capped
// before and after each step), so that it simulates exactly what the layer does: the same poses
// after every tick. Unmatched (the old figure) it only slows their spin.
class RawWorld {
public:
    explicit RawWorld(const Stage& stage, bool matched = false)
        : m_stage(stage), m_matched(matched), m_dispatcher(&m_config),
          m_world(&m_dispatcher, &m_broadphase, &m_solver, &m_config) {
        m_world.setGravity(btVector3(0, -9.81f, 0));
        m_world.setForceUpdateAllAabbs(false);
        for (const Piece& p : stage.statics) {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(Shape(p));
            object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(p.position)));
            object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                      (p.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
            object->setActivationState(ISLAND_SLEEPING);
            m_world.addCollisionObject(object.get(), p.trigger ? kStaticTrigger : kStaticSolid,
                                       p.trigger ? (kKinematic | kDynamic | kBodyTrigger)
                                                 : (kDynamic | kBodyTrigger));
            m_objects.push_back(std::move(object));
        }
        for (const Mover& m : stage.movers) {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, Shape({m.from, Vec3(2, 1, 4)}));
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), ToBt(m.from));
            auto body = std::make_unique<btRigidBody>(info);
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
            m_world.addRigidBody(body.get(), kKinematic, kStaticTrigger | kDynamic | kBodyTrigger);
            m_movers.push_back(body.get());
            m_objects.push_back(std::move(body));
        }
        for (const Piece& p : stage.dynamics) {
            btCollisionShape* shape = Shape(p);
            btVector3 inertia;
            shape->calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), ToBt(p.position));
            auto body = std::make_unique<btRigidBody>(info);
            // As the layer sets its bodies up: no gyroscopic term, the default angular drag.
            body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
            m_world.addRigidBody(body.get(), kDynamic, kAll);
            m_dynamics.push_back(body.get());
            m_objects.push_back(std::move(body));
        }
        for (int i = 0; i < kWarmUpTicks; ++i)
            Tick();
    }
    ~RawWorld() {
        for (auto& o : m_objects)
            m_world.removeCollisionObject(o.get());
    }

    [[gnu::noinline]] int Tick() {
        ++m_tick;
        float time = static_cast<float>(m_tick) * kStep;
        for (size_t i = 0; i < m_movers.size(); ++i) {
            m_movers[i]->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), ToBt(MoverAt(m_stage.movers[i], time))));
        }
        for (btRigidBody* b : m_dynamics) {
            if (!b->isActive()) continue;
            const btVector3 w = b->getAngularVelocity() * (1 - kAngularDrag * kStep);
            b->setAngularVelocity(m_matched ? Capped(w) : w);
        }
        m_world.stepSimulation(kStep, 0, kStep);
        if (m_matched) {
            for (btRigidBody* b : m_dynamics) {
                if (b->isActive()) b->setAngularVelocity(Capped(b->getAngularVelocity()));
            }
        }
        int hits = 0;
        for (int r = 0; r < kRays; ++r) {
            btVector3 from = ToBt(RayOrigin(r, m_tick));
            btVector3 to = from - btVector3(0, 40, 0);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_collisionFilterGroup = kAll;
            cb.m_collisionFilterMask = kAll;
            m_world.rayTest(from, to, cb);
            hits += cb.hasHit();
        }
        return hits;
    }

    /// Where the loose bodies stand, in order.
    std::vector<Vec3> Loose() const {
        std::vector<Vec3> out;
        for (const btRigidBody* b : m_dynamics)
            out.emplace_back(b->getWorldTransform().getOrigin().x(), b->getWorldTransform().getOrigin().y(),
                             b->getWorldTransform().getOrigin().z());
        return out;
    }

private:
    /// The layer's cap: Rigidbody's 7 rad/s, under Bullet's quarter turn per step.
    static btVector3 Capped(const btVector3& w) {
        constexpr float kMaxAngularVelocity = 7; ///< Rigidbody's default, rad/s
        const float cap = std::min(kMaxAngularVelocity, 0.5f * SIMD_HALF_PI * 0.999f / kStep);
        const btScalar len2 = w.length2();
        return len2 > cap * cap ? w * (cap / std::sqrt(len2)) : w;
    }

    // The layer's collision groups.
    static constexpr int kStaticSolid = 1 << 6;
    static constexpr int kStaticTrigger = 1 << 7;
    static constexpr int kKinematic = 1 << 8;
    static constexpr int kDynamic = 1 << 9;
    static constexpr int kBodyTrigger = 1 << 10;
    // Serves as the mask of dynamic bodies and as both filters of a ray. No body in this world is
    // put in kBodyTrigger; it is there to keep the masks equal to the layer's.
    static constexpr int kAll = kStaticSolid | kStaticTrigger | kKinematic | kDynamic | kBodyTrigger;
    static constexpr float kAngularDrag = 0.05f; ///< Rigidbody's default
    static btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
    btCollisionShape* Shape(const Piece& p) {
        std::unique_ptr<btCollisionShape> shape;
        if (p.sphere) {
            shape = std::make_unique<btSphereShape>(p.size.x / 2);
        } else {
            // Bullet takes half extents, hence the division by two.
            auto box = std::make_unique<btBoxShape>(ToBt(p.size / 2.0f));
            // A tenth of the shortest edge, capped at 0.04: an edge of 0.2 would give 0.02, while
            // the stage's boxes, at least 0.8 on each edge, all get 0.04.
            box->setMargin(std::min(0.04f, 0.1f * std::min({p.size.x, p.size.y, p.size.z})));
            shape = std::move(box);
        }
        // Bodies hold bare pointers to their shapes. Growth of the vector moves only the owning
        // pointers, so the returned address stays valid for the life of the world.
        m_shapes.push_back(std::move(shape));
        return m_shapes.back().get();
    }

    const Stage& m_stage;
    bool m_matched = false;
    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher;
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    btDiscreteDynamicsWorld m_world;
    std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
    std::vector<std::unique_ptr<btCollisionObject>> m_objects;
    std::vector<btRigidBody*> m_movers;
    std::vector<btRigidBody*> m_dynamics;
    int m_tick = 0;
};

// Built on the first call and kept until the program ends, which satisfies the references the
// worlds hold.
const Stage& TheStage() {
    static const Stage stage = MakeStage();
    return stage;
}

void BM_PhysicsTick_Layer(benchmark::State& state) {
    Time::Reset();
    LayerWorld world(TheStage());
    int hits = 0;
    for (auto _ : state)
        hits += world.Tick();
    // A check that the two worlds do equal work: this counter can be set beside that of the raw
    // run.
    state.counters["rayHits/tick"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsTick_Layer)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_PhysicsTick_RawBullet(benchmark::State& state) {
    RawWorld world(TheStage());
    int hits = 0;
    for (auto _ : state)
        hits += world.Tick();
    state.counters["rayHits/tick"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsTick_RawBullet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_PhysicsTick_MatchedRawBullet(benchmark::State& state) {
    RawWorld world(TheStage(), true);
    int hits = 0;
    for (auto _ : state)
        hits += world.Tick();
    state.counters["rayHits/tick"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsTick_MatchedRawBullet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

/// The worlds ticked in turn, so that other load on the machine falls on all alike; the medians
/// of the single ticks give the ratios: to the matched raw world (which ends each tick with the
/// layer's poses, checked at the end), and to the old raw world.
void BM_PhysicsTick_Interleaved(benchmark::State& state) {
    Time::Reset();
    LayerWorld layer(TheStage());
    RawWorld matched(TheStage(), true);
    RawWorld raw(TheStage());
    std::vector<double> layerTimes, matchedTimes, rawTimes;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(layer.Tick());
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(matched.Tick());
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(raw.Tick());
        auto t3 = Clock::now();
        layerTimes.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        matchedTimes.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        rawTimes.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double l = median(layerTimes);
    double m = median(matchedTimes);
    double r = median(rawTimes);
    state.counters["layer_us"] = l;
    state.counters["matched_us"] = m;
    state.counters["raw_us"] = r;
    state.counters["ratio"] = l / m;
    state.counters["old_ratio"] = l / r;
    state.counters["same_poses"] = layer.Loose() == matched.Loose() ? 1 : 0;
}
BENCHMARK(BM_PhysicsTick_Interleaved)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

/// Picks up the interleaved run's figures for the summary line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration ||
                r.benchmark_name().rfind("BM_PhysicsTick_Interleaved", 0) != 0) {
                continue;
            }
            for (const char* name :
                 {"layer_us", "matched_us", "raw_us", "ratio", "old_ratio", "same_poses"}) {
                auto it = r.counters.find(name);
                if (it != r.counters.end()) m_figures[name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Of(const std::string& name) const {
        auto it = m_figures.find(name);
        return it == m_figures.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_figures;
};

/// `ticks` ticks of one world, alone: what a profiler counts (callgrind
/// --toggle-collect='*CountedTicks*'), after both worlds have warmed up.
template <class World> [[gnu::noinline]] int CountedTicks(World& world, int ticks) {
    int hits = 0;
    for (int i = 0; i < ticks; ++i)
        hits += world.Tick();
    return hits;
}

} // namespace

int main(int argc, char** argv) {
    // --count-ticks layer|matched|raw N: only N ticks of that world, for a profiler.
    if (argc == 4 && std::string(argv[1]) == "--count-ticks") {
        Time::Reset();
        const int ticks = std::atoi(argv[3]);
        int hits = 0;
        if (std::string(argv[2]) == "layer") {
            LayerWorld world(TheStage());
            hits = CountedTicks(world, ticks);
        } else {
            RawWorld world(TheStage(), std::string(argv[2]) == "matched");
            hits = CountedTicks(world, ticks);
        }
        std::printf("%d ticks of the %s world, %d ray hits\n", ticks, argv[2], hits);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double layer = reporter.Of("layer_us");
    double matched = reporter.Of("matched_us");
    double raw = reporter.Of("raw_us");
    if (layer > 0 && matched > 0 && raw > 0) {
        std::printf("physics tick, median of interleaved ticks: layer %.1f us, matched raw Bullet %.1f us "
                    "(%s poses), ratio %.2f (target: 1.10 or less, tick under 1000 us)\n",
                    layer, matched, reporter.Of("same_poses") > 0 ? "the same" : "NOT the same",
                    reporter.Of("ratio"));
        std::printf(
            "  old figure: raw Bullet without the layer's speed caps %.1f us, ratio %.2f (old target: "
            "1.30 or less)\n",
            raw, reporter.Of("old_ratio"));
    }
    benchmark::Shutdown();
    return 0;
}
