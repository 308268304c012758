#pragma once

// WebGL 2: OpenGL ES 3.0, linked directly by emscripten; nothing to load.
#include <GLES3/gl3.h>

inline void GLDepthRange(float nearEnd, float farEnd) {
    glDepthRangef(nearEnd, farEnd);
}
