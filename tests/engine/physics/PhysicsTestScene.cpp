/*
 * Registers the two shared test components in a single source file.
 */
#include "PhysicsTestScene.h"

REGISTER_TYPE(ContactLog);
REGISTER_TYPE(Shuttle);
