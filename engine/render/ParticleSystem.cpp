/*
 * Runs particle effects on the CPU: Awake prepares the settings, Play starts a cycle, and Update
 * moves the living particles, then adds new ones from bursts and the continuous rate. Bursts, rate
 * and Emit all go through Spawn, which enforces the particle limit and draws the starting values.
 * m_cycleTime, m_nextBurst and m_emitCredit carry the emission state between frames. SizeAt and
 * ColorAt derive the look from a particle's age.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/RenderWorld.h"

#include <algorithm>
#include <cmath>

REGISTER_ENUM(ParticleShape, {{"Point", static_cast<int>(ParticleShape::Point)},
                              {"Sphere", static_cast<int>(ParticleShape::Sphere)},
                              {"Hemisphere", static_cast<int>(ParticleShape::Hemisphere)},
                              {"Cone", static_cast<int>(ParticleShape::Cone)},
                              {"Box", static_cast<int>(ParticleShape::Box)}});
REGISTER_ENUM(ParticleSpace, {{"World", static_cast<int>(ParticleSpace::World)},
                              {"Local", static_cast<int>(ParticleSpace::Local)}});

namespace {
// Effects draw from their own generators, so that showing smoke never changes the game's
// random sequence. Seeds follow creation order, which keeps runs repeatable.
uint32_t s_nextSeed = 12345;
constexpr float kPi = 3.14159265358979f;
} // namespace

void ParticleSystem::Awake() {
    m_random.seed(s_nextSeed++);
    m_colorOverLifetime.SortKeys();
    // Update walks the bursts with one index and stops at the first that is still to come, so they
    // have to be in time order.
    std::stable_sort(m_bursts.begin(), m_bursts.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    // Spawn casts the limit to size_t, where a negative one would become huge. Reserving the space
    // up front spares reallocation while particles are added.
    m_maxParticles = std::clamp(m_maxParticles, 0, 100000);
    m_particles.reserve(static_cast<size_t>(m_maxParticles));
}

void ParticleSystem::OnEnable() {
    GetScene().System<RenderWorld>().m_particles.Add(this, m_renderSlot);
    if (m_playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    m_playing = false;
    m_particles.clear();
    if (auto* world = GetScene().FindSystem<RenderWorld>()) world->m_particles.Remove(m_renderSlot);
}

void ParticleSystem::Play() {
    m_playing = true;
    m_cycleTime = 0;
    m_emitCredit = 0;
    m_nextBurst = 0;
}

void ParticleSystem::Stop() {
    m_playing = false;
}

float ParticleSystem::Range(const Vec2& r) {
    float u = std::uniform_real_distribution<float>(0, 1)(m_random);
    return r.x + (r.y - r.x) * u;
}

void ParticleSystem::Emit(int count) {
    const Mat4& toWorld = GetTransform().LocalToWorld();
    for (int i = 0; i < count; ++i)
        Spawn(toWorld);
}

void ParticleSystem::Spawn(const Mat4& toWorld) {
    if (m_particles.size() >= static_cast<size_t>(m_maxParticles)) return;
    auto unit = [this] { return std::uniform_real_distribution<float>(-1, 1)(m_random); };
    // Points outside the unit ball are thrown away, since normalising points of the whole cube
    // would favour its corners. About half the tries pass, so eight failures in a row are rare;
    // the direction is then up.
    auto randomDir = [&] {
        for (int i = 0; i < 8; ++i) {
            Vec3 d(unit(), unit(), unit());
            float l = glm::length(d);
            if (l > 1e-3f && l <= 1) return d / l;
        }
        return Vec3(0, 1, 0);
    };
    Vec3 pos(0), dir(0, 1, 0);
    switch (m_shape) {
    case ParticleShape::Point:
        dir = randomDir();
        break;
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere:
        dir = randomDir();
        if (m_shape == ParticleShape::Hemisphere) dir.y = std::abs(dir.y);
        // The cube root spreads points evenly by volume: a draw of 0.125 gives half the radius,
        // which encloses an eighth of the ball.
        pos = dir * (m_radius * std::cbrt(Range({0, 1})));
        break;
    case ParticleShape::Cone: {
        float a = Range({0, 2 * kPi});
        // The square root does the same for a disc's area: 0.25 gives half the radius.
        float r = m_radius * std::sqrt(Range({0, 1}));
        pos = Vec3(std::cos(a) * r, 0, std::sin(a) * r);
        float tilt = Range({0, std::clamp(m_angle, 0.0f, 90.0f) * Math::kDeg2Rad});
        dir = Vec3(std::cos(a) * std::sin(tilt), std::cos(tilt), std::sin(a) * std::sin(tilt));
        break;
    }
    case ParticleShape::Box:
        pos = Vec3(unit(), unit(), unit()) * (m_boxSize * 0.5f);
        break;
    }
    Particle p;
    float speed = Range(m_startSpeed);
    if (m_simulationSpace == ParticleSpace::World) {
        p.position = Vec3(toWorld * Vec4(pos, 1));
        // A w of 0 leaves out the translation, and normalising keeps the object's scale from
        // changing the speed.
        p.velocity = Math::Normalized(Vec3(toWorld * Vec4(dir, 0))) * speed;
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    size_t pick = m_startColors.empty()
                      ? 0
                      : std::uniform_int_distribution<size_t>(0, m_startColors.size() - 1)(m_random);
    p.color = m_startColors.empty() ? Color::White() : m_startColors[pick];
    p.size = Range(m_startSize);
    p.rotation = Range(m_startRotation);
    p.angularVelocity = Range(m_angularVelocity);
    p.age = 0;
    // The floor keeps SizeAt and ColorAt from dividing by zero.
    p.lifetime = std::max(Range(m_startLifetime), 1e-3f);
    m_particles.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    Vec3 gravity(0, -9.81f * m_gravity, 0);
    // Local particles need gravity in the object's axes, so that they still fall down in the world
    // when the object is turned.
    if (m_simulationSpace == ParticleSpace::Local)
        gravity = GetTransform().InverseTransformDirection(gravity);
    // A drag of 0.5 over 0.02 s keeps 0.99 of the speed; the floor at 0 makes a long frame stop
    // particles instead of reversing them.
    float keep = std::max(0.0f, 1 - m_drag * dt);
    // Survivors move down over the expired ones, keeping their order; w never passes r, so no
    // unread particle is overwritten.
    size_t w = 0;
    for (size_t r = 0; r < m_particles.size(); ++r) {
        Particle p = m_particles[r];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        m_particles[w++] = p;
    }
    m_particles.resize(w);
}

void ParticleSystem::Update() {
    float dt = Time::DeltaTime();
    // Comes before the playing check so that particles live on after Stop, and before emission so
    // that new ones are not moved in the frame they appear.
    Simulate(dt);
    if (!m_playing) return;
    const Mat4& toWorld = GetTransform().LocalToWorld();
    // Each further pass of the loop takes a whole duration off end, so with a duration of zero a
    // looping system would never leave it.
    float duration = std::max(m_duration, 1e-3f);
    float end = m_cycleTime + dt;
    // Bursts and rate over this frame; a frame may cross the end of a cycle.
    while (true) {
        // With duration 1, rate 10, no credit, m_cycleTime 0.9 and dt 0.25, end is 1.15: the first
        // pass covers 0.1 s and spawns one particle, the second covers 0.15 s, spawns one and
        // leaves a credit of 0.5.
        float stop = std::min(end, duration);
        while (m_nextBurst < m_bursts.size() && m_bursts[m_nextBurst].time <= stop) {
            for (int i = 0; i < m_bursts[m_nextBurst].count; ++i)
                Spawn(toWorld);
            ++m_nextBurst;
        }
        m_emitCredit += std::max(m_rateOverTime, 0.0f) * (stop - m_cycleTime);
        m_emitCredit =
            std::min(m_emitCredit, static_cast<float>(m_maxParticles)); // a full system sheds the rest
        // The tolerance keeps sums of frame times from losing a particle to rounding.
        while (m_emitCredit >= 1 - 1e-4f) {
            Spawn(toWorld);
            m_emitCredit -= 1;
        }
        // Landing exactly on the end finishes the cycle, so a looping system begins the next at
        // once and fires its bursts at time 0 in this frame.
        if (end < duration) {
            m_cycleTime = end;
            break;
        }
        if (!m_looping) {
            m_playing = false;
            break;
        }
        end -= duration;
        m_cycleTime = 0;
        m_nextBurst = 0;
    }
}

float ParticleSystem::SizeAt(const Particle& p) const {
    float u = Math::Clamp01(p.age / p.lifetime);
    return p.size * Math::Lerp(m_sizeOverLifetime.x, m_sizeOverLifetime.y, u);
}

Color ParticleSystem::ColorAt(const Particle& p) const {
    Color g = m_colorOverLifetime.Evaluate(Math::Clamp01(p.age / p.lifetime));
    return {p.color.r * g.r, p.color.g * g.g, p.color.b * g.b, p.color.a * g.a};
}

void ParticleBurst::Reflect(TypeBuilder<ParticleBurst>& t) {
    t.Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count);
}

// Only settings are listed; the living particles and the emission state are not.
void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Base<Renderer>()
        .Field("duration", &ParticleSystem::m_duration)
        .Field("looping", &ParticleSystem::m_looping)
        .Field("playOnAwake", &ParticleSystem::m_playOnAwake)
        .Field("startLifetime", &ParticleSystem::m_startLifetime)
        .Field("startSpeed", &ParticleSystem::m_startSpeed)
        .Field("startSize", &ParticleSystem::m_startSize)
        .Field("startRotation", &ParticleSystem::m_startRotation)
        .Field("angularVelocity", &ParticleSystem::m_angularVelocity)
        .Field("startColors", &ParticleSystem::m_startColors)
        .Field("gravity", &ParticleSystem::m_gravity)
        .Field("drag", &ParticleSystem::m_drag)
        .Field("rateOverTime", &ParticleSystem::m_rateOverTime)
        .Field("bursts", &ParticleSystem::m_bursts)
        .Field("shape", &ParticleSystem::m_shape)
        .Field("radius", &ParticleSystem::m_radius)
        .Field("angle", &ParticleSystem::m_angle)
        .Field("boxSize", &ParticleSystem::m_boxSize)
        .Field("maxParticles", &ParticleSystem::m_maxParticles)
        .Field("sizeOverLifetime", &ParticleSystem::m_sizeOverLifetime)
        .Field("colorOverLifetime", &ParticleSystem::m_colorOverLifetime)
        .Field("simulationSpace", &ParticleSystem::m_simulationSpace);
}

REGISTER_TYPE(ParticleBurst);
REGISTER_TYPE(ParticleSystem);
