/*
 * Registers the component and exposes its colour to reflection.
 */
#include "car/StreetCarColor.h"

REGISTER_TYPE(StreetCarColor);

void StreetCarColor::Reflect(TypeBuilder<StreetCarColor>& t) {
    t.Field("m_color", &StreetCarColor::m_color);
}
