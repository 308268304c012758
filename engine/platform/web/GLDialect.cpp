/*
 * Holds the browser's answers to what differs between OpenGL variants: an ES 3.00 shader header
 * with default precisions, an ES 3.0 context request and a check of the version string.
 * RequestContext must run before the context is created, CheckContext once it is current.
 */
#include "engine/platform/GLDialect.h"

#include "GLApi.h"

#include <SDL2/SDL.h>
#include <cstring>

const char* GLDialect::ShaderPreamble() {
    // ES fragment shaders have no default float precision, so one without its own would not
    // compile if this were missing.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

bool GLDialect::HasTextureSwizzle() {
    return false;
}

void GLDialect::RequestContext() {
    // SDL's emscripten back end makes a WebGL 2 context for an ES 3 request.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

const char* GLDialect::ContextName() {
    return "WebGL 2";
}

bool GLDialect::CheckContext(std::string& error) {
    // glGetString gives null when there is no current context, hence the "no WebGL" wording below.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::strstr(version, "OpenGL ES 3")) return true;
    error = std::string("WebGL 2 is needed; this browser offers ") + (version ? version : "no WebGL");
    return false;
}
