#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"

/// The body colour of a car in the street, for the debris the player's car throws when it hits
/// it. Found on the hit object or its nearest ancestor that has one.
class StreetCarColor : public Component {
public:
    Color m_color{0.5f, 0.5f, 0.5f, 1.0f};

    static void Reflect(TypeBuilder<StreetCarColor>& t);
};
