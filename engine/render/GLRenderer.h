#pragma once

#include "engine/render/RenderStats.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Scene;
class Camera;
struct Color;
struct UIDrawList;

/// Draws a scene and the user interface with OpenGL 3.3 core. Needs a current GL context for
/// its whole life (the window's); every GL call of the engine happens inside it. The work is
/// the shaders' (GLPrograms), the scene pass's and the interface pass's, over shared textures,
/// mesh instances and dynamic geometry; this class owns them and runs a frame through them.
class GLRenderer {
public:
    using FrameStats = RenderStats;

    GLRenderer();
    ~GLRenderer();
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    /// Compiles the shaders and makes the shared buffers; false with a message when the context
    /// cannot (no GL 3.3, a shader that does not compile).
    bool Init(std::string& error);

    /// The scene through `camera` (only the clear colour when null), then `ui` on top, into a
    /// viewport of width × height pixels.
    void Render(Scene& scene, const Camera* camera, int width, int height, const UIDrawList* ui);
    /// Render is these two steps: the engine's own work (culling, sorting, building trails,
    /// particles and interface vertices; no GL), then the GL calls. Apart only for measuring;
    /// Submit draws what the last Prepare gathered, with the same arguments.
    void Prepare(Scene& scene, const Camera* camera, int width, int height, const UIDrawList* ui);
    void Submit(const Camera* camera, int width, int height, const UIDrawList* ui);

    /// Where the following frames go in the window: pixels from its bottom-left corner to the
    /// viewport's. Nothing is drawn or cleared outside the viewport.
    void SetViewportOrigin(int x, int y);
    /// Fills the whole window (width × height pixels) with the backdrop gradient, `bottom` at
    /// the bottom edge and `top` at the top: the margins beside a viewport smaller than it.
    void PaintBackdrop(int width, int height, const Color& bottom, const Color& top);
    /// Waits until the GL has drawn everything submitted. Where nothing presents the frames (an
    /// offscreen window) this is what lets the driver free each frame's commands and buffers.
    void Finish();

    /// The frame just drawn as RGBA rows, top row first.
    void ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const;

    const FrameStats& LastFrame() const { return m_stats; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    FrameStats m_stats;
};
