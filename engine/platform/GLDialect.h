#pragma once

#include <string>

/// What differs between the desktop's OpenGL 3.3 core profile and the browser's WebGL 2 (OpenGL
/// ES 3.0). The renderer and the window ask this rather than assume a dialect; one
/// implementation per platform. GL functions themselves come from the platform's "GLApi.h".
class GLDialect {
public:
    /// The lines every shader starts with: the version, and default precisions where the
    /// dialect needs them. The shader bodies after it are the same everywhere.
    static const char* ShaderPreamble();
    /// Texture swizzles (GL_TEXTURE_SWIZZLE_RGBA); WebGL 2 has none, so one-channel textures are
    /// expanded to RGBA before upload there.
    static bool HasTextureSwizzle();
    /// Asks the window system for the context the renderer needs; before the window opens.
    static void RequestContext();
    /// The context's name for messages ("OpenGL 3.3 core", "WebGL 2").
    static const char* ContextName();
    /// False with a message when the current context is older than the renderer needs.
    static bool CheckContext(std::string& error);
};
