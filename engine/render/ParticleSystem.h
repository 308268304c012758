#pragma once

#include "engine/render/Gradient.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <random>
#include <vector>

enum class ParticleShape {
    Point,      ///< from the object's position, in random directions
    Sphere,     ///< from inside a sphere of `radius`, outwards
    Hemisphere, ///< like Sphere, upper half (local +y)
    Cone,       ///< from a disc of `radius`, within `angle` degrees of local +y
    Box,        ///< from inside a box of `boxSize`, along local +y
};

enum class ParticleSpace { World, Local };

struct ParticleBurst {
    float time = 0; ///< seconds into the cycle
    int count = 10;
    static void Reflect(TypeBuilder<ParticleBurst>& t);
};

/// Billboard particles for smoke, confetti and splashes: bursts and a continuous rate, with
/// gravity, drag, spin, and size and colour over each particle's life. It plays when its
/// object is switched on (unless "playOnAwake" is false) and is cleared when switched off.
/// Ranges are [min, max] pairs; each particle draws its value uniformly from them.
class ParticleSystem : public Renderer {
public:
    struct Particle {
        Vec3 position; ///< world or local, after "simulationSpace"
        Vec3 velocity;
        Color color;
        float size;
        float rotation;        ///< degrees, in the view plane
        float angularVelocity; ///< degrees per second
        float age;             ///< seconds
        float lifetime;        ///< seconds
    };

    void Play();
    /// Stops emitting; living particles finish their lives.
    void Stop();
    /// Removes every particle (emission state unchanged).
    void Clear() { m_particles.clear(); }
    /// Emits `count` particles now, whether playing or not.
    void Emit(int count);
    bool IsPlaying() const { return m_playing; }
    /// Playing or still showing particles.
    bool IsAlive() const { return m_playing || !m_particles.empty(); }
    size_t ParticleCount() const { return m_particles.size(); }
    const std::vector<Particle>& Particles() const { return m_particles; }
    ParticleSpace SimulationSpace() const { return m_simulationSpace; }
    /// The size factor and colour of a particle at that point of its life.
    float SizeAt(const Particle& p) const;
    Color ColorAt(const Particle& p) const;

    ShaderKind DefaultShader() const override { return ShaderKind::Tint; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Reflect(TypeBuilder<ParticleSystem>& t);

    size_t m_renderSlot = static_cast<size_t>(-1);

private:
    void Spawn(const Mat4& toWorld);
    float Range(const Vec2& r);
    void Simulate(float dt);

    float m_duration = 1; ///< seconds of one emission cycle
    bool m_looping = true;
    bool m_playOnAwake = true;
    Vec2 m_startLifetime{1, 1};                       ///< seconds
    Vec2 m_startSpeed{2, 2};                          ///< world units per second
    Vec2 m_startSize{0.3f, 0.3f};                     ///< world units
    Vec2 m_startRotation{0, 0};                       ///< degrees
    Vec2 m_angularVelocity{0, 0};                     ///< degrees per second
    std::vector<Color> m_startColors{Color::White()}; ///< each particle takes one at random
    float m_gravity = 0;                              ///< multiples of 9.81 units/s² downwards
    float m_drag = 0;                                 ///< fraction of speed lost per second
    float m_rateOverTime = 10;                        ///< particles per second while playing
    std::vector<ParticleBurst> m_bursts;
    ParticleShape m_shape = ParticleShape::Cone;
    float m_radius = 0.2f; ///< world units
    float m_angle = 25;    ///< degrees, cone half angle
    Vec3 m_boxSize{1, 1, 1};
    int m_maxParticles = 200;
    Vec2 m_sizeOverLifetime{1, 1}; ///< size factor at birth and at death
    Gradient m_colorOverLifetime;  ///< multiplies the start colour
    ParticleSpace m_simulationSpace = ParticleSpace::World;

    std::vector<Particle> m_particles;
    bool m_playing = false;
    float m_cycleTime = 0;  ///< seconds into the current cycle
    float m_emitCredit = 0; ///< fractional particles owed by the rate
    size_t m_nextBurst = 0;
    std::minstd_rand m_random;
};
