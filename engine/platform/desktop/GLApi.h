#pragma once

// OpenGL 3.3 core through libepoxy, which loads the functions of the current context.
#include <epoxy/gl.h>

inline void GLDepthRange(float nearEnd, float farEnd) {
    glDepthRange(nearEnd, farEnd);
}
