#include "engine/physics/BodyDrawPoses.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>

using Body = PhysicsWorld::Body;

void BodyDrawPoses::Record() {
    // Headless nothing is drawn: the poses are kept from the first drawn frame on.
    if (!m_drawing) return;
    for (auto& owned : m_state.bodies) {
        Body& b = *owned;
        const Transform& t = *b.transform;
        const Vec3 position = t.Position();
        const Quat rotation = t.Rotation();
        if (b.drawRestart) {
            b.drawToPosition = position;
            b.drawToRotation = rotation;
            b.drawRestart = false;
        }
        b.drawFromPosition = b.drawToPosition;
        b.drawFromRotation = b.drawToRotation;
        b.drawToPosition = position;
        b.drawToRotation = rotation;
    }
}

bool BodyDrawPoses::Blends(Body& b, const Vec3& position, const Quat& rotation) {
    if (position != b.drawToPosition || rotation != b.drawToRotation) {
        // Moved by a frame tick, an effect or a teleport: shown there, and the next step
        // blends on from there.
        b.drawFromPosition = b.drawToPosition = position;
        b.drawFromRotation = b.drawToRotation = rotation;
        b.drawRestart = false;
        return false;
    }
    return b.drawFromPosition != b.drawToPosition || b.drawFromRotation != b.drawToRotation;
}

void BodyDrawPoses::Begin() {
    m_drawing = true;
    m_drawn.clear();
    const float f = Time::FixedStepFraction();
    uint32_t order = 0;
    // Every pose is read before any is changed: a child body is compared with its own record,
    // not with where its blended parent puts it.
    for (auto& owned : m_state.bodies) {
        Body& b = *owned;
        Transform& t = *b.transform;
        ++order;
        if (!Blends(b, t.Position(), t.Rotation())) continue;
        int depth = 0;
        for (const Transform* p = t.Parent(); p; p = p->Parent())
            ++depth;
        m_drawn.push_back({&t, depth, order, t.LocalPosition(), t.LocalRotation(),
                           glm::mix(b.drawFromPosition, b.drawToPosition, f),
                           glm::slerp(b.drawFromRotation, b.drawToRotation, f)});
    }
    std::sort(m_drawn.begin(), m_drawn.end(), [](const Drawn& a, const Drawn& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    for (const Drawn& d : m_drawn)
        d.transform->SetPositionAndRotation(d.position, d.rotation);
}

void BodyDrawPoses::End() {
    for (const Drawn& d : m_drawn)
        d.transform->RestoreLocalPose(d.localPosition, d.localRotation);
    m_drawn.clear();
}
