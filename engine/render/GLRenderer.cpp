/*
 * Runs a frame in two steps over shared programs, textures and mesh instances. Prepare empties the
 * last frame's lists, sets up the view and lets the scene and interface passes gather their work;
 * Submit frees retired GL objects, clears the viewport and draws the scene, then the interface.
 * Between the two, the view, the gathered lists and sceneReady carry the state, so each Submit
 * relies on the Prepare before it. Init has to succeed before either.
 */
#include "engine/render/GLRenderer.h"

#include "engine/core/Scene.h"
#include "engine/platform/DriverAllocationScope.h"
#include "engine/platform/GLDialect.h"
#include "engine/render/Camera.h"
#include "engine/render/DynamicGeometry.h"
#include "engine/render/GLPrograms.h"
#include "engine/render/GLTextures.h"
#include "engine/render/GpuResources.h"
#include "engine/render/MeshInstances.h"
#include "engine/render/RenderView.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/ScenePass.h"
#include "engine/render/UIDrawList.h"
#include "engine/render/UiPass.h"
#include "engine/render/WindowBackdrop.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "GLApi.h"

struct GLRenderer::Impl {
    uint32_t context = 0;
    GLPrograms programs;
    GLTextures textures;
    MeshInstances instances;
    DynamicGeometry dynamic;
    // The passes are built from references to the members above, so those must stay declared
    // before them: members are constructed in this order and destroyed in reverse.
    ScenePass scene{programs, textures, instances, dynamic};
    UiPass ui{programs, textures, instances};
    WindowBackdrop backdrop;
    RenderView view;
    bool sceneReady = false;      ///< Prepare found a camera and something to draw
    int originX = 0, originY = 0; ///< of the viewport, pixels from bottom-left
    std::vector<GpuResources::Retired> retired;

    /// Deletes what the engine's meshes and textures let go of since the last frame.
    void FreeRetired() {
        GpuResources::TakeRetired(retired);
        for (const auto& r : retired) {
            // Another context may have given the same number to a live object, so deleting by
            // handle alone could destroy something still in use.
            if (r.context != context) continue; // made by a context that is gone
            switch (r.kind) {
            case GpuResources::Kind::Texture:
                glDeleteTextures(1, &r.handle);
                break;
            case GpuResources::Kind::Buffer:
                glDeleteBuffers(1, &r.handle);
                break;
            case GpuResources::Kind::VertexArray:
                glDeleteVertexArrays(1, &r.handle);
                break;
            }
        }
    }

    /// The viewport, cleared inside itself only (off the margins beside it) to the camera's colour.
    void ClearViewport(const Camera* camera, int width, int height) {
        glViewport(originX, originY, width, height);
        // glClear leaves depth untouched while depth writes are masked, and drawing blended items
        // commonly turns them off.
        glDepthMask(GL_TRUE);
        // glClear ignores the viewport but obeys the scissor rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissor(originX, originY, width, height);
        Color bg = camera ? camera->BackgroundColor() : Color::Black();
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0);
    }
};

GLRenderer::GLRenderer() : m_impl(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
GLRenderer::~GLRenderer() = default;

bool GLRenderer::Init(std::string& error) {
    DriverAllocationScope driver;
    Impl& g = *m_impl;
    if (!GLDialect::CheckContext(error)) return false;
    // The id must exist before textures and instances are set up, as they get it to tell their own
    // GL objects from those of an earlier context.
    g.context = GpuResources::NewContextId();
    if (!g.programs.Init(error)) return false;
    g.textures.Init(g.context);
    g.instances.Init(g.context);
    g.dynamic.Init();
    g.ui.Init();
    g.scene.Reserve();
    return true;
}

void GLRenderer::Render(Scene& scene, const Camera* camera, int width, int height, const UIDrawList* ui) {
    Prepare(scene, camera, width, height, ui);
    Submit(camera, width, height, ui);
}

void GLRenderer::Prepare(Scene& scene, const Camera* camera, int width, int height, const UIDrawList* ui) {
    Impl& g = *m_impl;
    m_stats = {};
    // Submit raises an empty size to 1 in the same way, so both steps work with equal sizes and no
    // division by zero follows.
    width = std::max(width, 1);
    height = std::max(height, 1);
    g.instances.Clear();
    g.scene.Clear();
    g.ui.Clear();
    RenderWorld* world = scene.FindSystem<RenderWorld>();
    // With no camera or no RenderWorld the scene is skipped, but the viewport is still cleared and
    // the interface drawn.
    g.sceneReady = camera && world;
    if (g.sceneReady) {
        g.view.Look(*camera, *world, width, height);
        g.scene.Prepare(*world, g.view, ui ? ui->stamp : 0, m_stats);
    }
    if (ui) {
        g.ui.Prepare(*ui, camera, width, height);
        // Models in the interface need the view that Look has just filled; without a ready scene
        // it would be left over from an earlier frame.
        if (g.sceneReady) g.ui.PrepareModels(*ui, *camera, g.view, width, height);
    }
}

void GLRenderer::Submit(const Camera* camera, int width, int height, const UIDrawList* ui) {
    DriverAllocationScope driver;
    Impl& g = *m_impl;
    // Comes before any drawing, or the programs would keep the view and light of the last frame.
    g.programs.BeginFrame();
    // What was bound last may no longer be: other GL code can have run in between, and deleting a
    // bound texture in FreeRetired makes GL bind 0.
    g.textures.ForgetBinding();
    width = std::max(width, 1);
    height = std::max(height, 1);
    g.FreeRetired();
    g.ClearViewport(camera, width, height);
    if (g.sceneReady) g.scene.Submit(g.view, m_stats);
    // Follows the scene so that the interface lies on top.
    if (ui) g.ui.Submit(*ui, camera, width, height, m_stats);
    glBindVertexArray(0);
    // Left on, the scissor would also clip what is drawn or cleared outside the frame.
    glDisable(GL_SCISSOR_TEST);
}

void GLRenderer::SetViewportOrigin(int x, int y) {
    m_impl->originX = x;
    m_impl->originY = y;
}

void GLRenderer::PaintBackdrop(int width, int height, const Color& bottom, const Color& top) {
    DriverAllocationScope driver;
    m_impl->backdrop.Paint(m_impl->programs, width, height, bottom, top);
}

void GLRenderer::Finish() {
    glFinish();
}

void GLRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const {
    DriverAllocationScope driver;
    size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows start at the bottom.
    for (int y = 0; y < height / 2; ++y) {
        // Swaps row y with its mirror image, in place. With height 5, rows 0 and 4 change places,
        // then 1 and 3, and row 2 stays.
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * row),
                         rgba.begin() +
                             static_cast<std::ptrdiff_t>(static_cast<size_t>(height - 1 - y) * row));
    }
}
