#pragma once

#include "engine/math/Math.h"
#include "engine/physics/RaycastHit.h"

#include <vector>

class Collider;
class Hero;
class Parabola3D;
class PhysicsWorld;

/// The run a car shot now would drive along its stage's arc, played tick by tick as the car
/// drives it: the car's own box swept from each physics tick's pose to the next against what it
/// would meet there, with the hop after a ramp. What moves (traffic, swinging booms, light props
/// the car knocks aside) is left out: when to shoot past it is the player's part.
class CarRunPrediction {
public:
    /// One physics tick of the run.
    struct Step {
        Vec3 from{0}, to{0}; ///< the car's position before and after the tick
        bool hop = false;    ///< in the air after a ramp
        bool crash = false;  ///< its box meets something that crashes a driving car
    };
    /// What meeting a collider does to a driving car.
    enum class Meet { Nothing, Ramp, Crash };

    /// Plays the run of `car`, standing where it waits, along `arc` (its flight: time is length
    /// along it) until it comes close enough to `finish` to stop, or rests at the arc's end.
    /// Keeps its storage between calls.
    void Predict(PhysicsWorld& world, const Parabola3D& arc, const Hero& car, const Vec3& finish);

    const std::vector<Step>& Steps() const { return m_steps; }
    /// The first step that crashes, or -1: the car would crash there.
    int FirstCrash() const { return m_firstCrash; }
    /// Of the car's box as swept, world units; zero when the car has no box.
    Vec3 HalfExtents() const { return m_halfExtents; }

    static Meet Classify(const Collider& collider, const Hero& car);
    /// On a dynamic body, or on one that a route, a swing or a spin moves.
    static bool IsMoving(const Collider& collider);

private:
    std::vector<Step> m_steps;
    std::vector<RaycastHit> m_hits;
    int m_firstCrash = -1;
    Vec3 m_halfExtents{0};
};
