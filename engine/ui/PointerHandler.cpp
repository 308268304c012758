/*
 * Registers the handler base type, which derived handlers name as their base.
 */
#include "engine/ui/PointerHandler.h"

#include "engine/core/Reflection.h"

REGISTER_TYPE(PointerHandler);
