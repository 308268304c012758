/*
 * Holds the desktop's answers to what differs between OpenGL variants: shader header, context
 * attributes and version check. RequestContext must run before the context is created,
 * CheckContext once it is current.
 */
#include "engine/platform/GLDialect.h"

#include "GLApi.h"

#include <SDL2/SDL.h>

const char* GLDialect::ShaderPreamble() {
    return "#version 330 core\n";
}

bool GLDialect::HasTextureSwizzle() {
    return true;
}

void GLDialect::RequestContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

const char* GLDialect::ContextName() {
    return "OpenGL 3.3 core";
}

bool GLDialect::CheckContext(std::string& error) {
    // epoxy packs the version as major times 10 plus minor, so 33 is 3.3 and 21 is reported as
    // "2.1".
    const int version = epoxy_gl_version();
    if (version >= 33) return true;
    error = "OpenGL 3.3 or newer is needed; this context offers " + std::to_string(version / 10) + "." +
            std::to_string(version % 10);
    return false;
}
