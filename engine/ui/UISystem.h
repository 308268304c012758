#pragma once

#include "engine/render/UIDrawList.h"

class Scene;

/// The frame's user interface, back to front: every active canvas of the scene laid out for the
/// current screen size, its images and texts as screen-pixel quads. Clears `out` first.
void BuildUIDrawList(Scene& scene, UIDrawList& out);
