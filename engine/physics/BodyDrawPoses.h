#pragma once

#include "engine/physics/PhysicsInternals.h"

#include <vector>

/// The poses the bodies are drawn at between steps: each body's object after the step before last
/// and after the last, blended by how far the game clock is into the next step while a frame is
/// drawn, and put back bit for bit afterwards.
class BodyDrawPoses {
public:
    explicit BodyDrawPoses(PhysicsWorld::State& state) : m_state(state) {}

    /// After each step, once a frame was drawn (headless nothing is drawn, nothing is kept).
    void Record();
    void Begin();
    void End();

private:
    /// A transform shown at its blended pose while a frame is drawn, and what to put back.
    struct Drawn {
        Transform* transform;
        int depth;      ///< in the hierarchy: parents are placed before their children
        uint32_t order; ///< registration order, to keep the sort stable
        Vec3 localPosition;
        Quat localRotation;
        Vec3 position;
        Quat rotation;
    };
    /// False when the body was moved outside the steps: shown where it is, blended on from there.
    static bool Blends(PhysicsWorld::Body& b, const Vec3& position, const Quat& rotation);

    PhysicsWorld::State& m_state;
    std::vector<Drawn> m_drawn;
    bool m_drawing = false; ///< a frame was drawn: the draw poses are kept from then on
};
