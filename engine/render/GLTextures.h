#pragma once

#include <cstdint>
#include <vector>

#include "GLApi.h"

class Texture;

/// The GL textures of the engine's textures, made and uploaded on first use and again whenever
/// a texture's pixels change, and which one is bound.
class GLTextures {
public:
    GLTextures() = default;
    ~GLTextures();
    GLTextures(const GLTextures&) = delete;
    GLTextures& operator=(const GLTextures&) = delete;

    /// Makes the white texture that stands in for none; `context` is the GL context's id.
    void Init(uint32_t context);

    /// The handle of `texture` (white when null), uploaded if it changed. May bind it.
    GLuint Handle(const Texture* texture);
    /// Binds `texture` (white when null) unless it is bound already.
    void Bind(const Texture* texture);
    /// Forgets which texture is bound: something else bound one, or a frame begins.
    void ForgetBinding() { m_bound = ~0u; }

private:
    void Upload(const Texture& texture);

    uint32_t m_context = 0;
    GLuint m_white = 0;
    GLuint m_bound = ~0u;
    std::vector<uint8_t> m_expanded; ///< reused for one-channel uploads without swizzles
};
