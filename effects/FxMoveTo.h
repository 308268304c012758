#pragma once

#include "effects/Effect.h"

/// Moves the acting object to a position. The start is taken when the effect starts, so a move
/// queued behind other effects starts from wherever they left the object.
class FxMoveTo : public Effect {
public:
    /// localPos: pos is a local position, otherwise a world position.
    FxMoveTo(const Vec3& pos, bool localPos, float fxTime, bool _next);

    void Update() override;
    const Vec3& endPos() const { return toPos; }
    const Vec3& startPos() const { return fromPos; }

private:
    bool first = true;
    bool local;
    Vec3 toPos;
    Vec3 fromPos{0};
};
