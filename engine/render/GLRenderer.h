#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Scene;
class Camera;
struct UIDrawList;

/// Draws a scene and the user interface with OpenGL 3.3 core. Needs a current GL context for
/// its whole life (the window's); every GL call of the engine happens inside it.
class GLRenderer {
public:
    struct FrameStats {
        int drawCalls = 0;
        int meshesDrawn = 0;
        int meshesCulled = 0;
        int transparentItems = 0;
        int uiQuads = 0;
    };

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
