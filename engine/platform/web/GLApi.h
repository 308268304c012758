#pragma once

// WebGL 2: OpenGL ES 3.0, linked directly by emscripten; nothing to load.
#include <GLES3/gl3.h>

inline void GLDepthRange(float nearEnd, float farEnd) {
    glDepthRangef(nearEnd, farEnd);
}

// Desktop GL's name, so the renderer compiles as one source; never used here, as
// GLDialect::HasTextureSwizzle() is false.
constexpr GLenum GL_TEXTURE_SWIZZLE_RGBA = 0x8E46;
