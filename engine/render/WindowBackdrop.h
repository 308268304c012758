#pragma once

#include "GLApi.h"

struct Color;
class GLPrograms;

/// The backdrop gradient over the whole window: the margins beside a viewport smaller than it.
class WindowBackdrop {
public:
    WindowBackdrop() = default;
    ~WindowBackdrop();
    WindowBackdrop(const WindowBackdrop&) = delete;
    WindowBackdrop& operator=(const WindowBackdrop&) = delete;

    /// Fills width × height pixels, `bottom` at the bottom edge and `top` at the top.
    void Paint(GLPrograms& programs, int width, int height, const Color& bottom, const Color& top);

private:
    void MakeQuad();

    GLuint m_vao = 0, m_vbo = 0; ///< one window-filling quad, made on first use
};
