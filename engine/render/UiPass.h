#pragma once

#include "engine/math/Color.h"
#include "engine/math/Math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GLApi.h"

class Camera;
class GLPrograms;
class GLTextures;
class Material;
class Mesh;
class MeshInstances;
struct RenderStats;
struct RenderView;
struct UIDrawList;

/// The user interface over the scene: its quads in runs that share a texture, and the meshes
/// below its canvases (car previews) between them, lit as the camera sees the light.
class UiPass {
public:
    UiPass(GLPrograms& programs, GLTextures& textures, MeshInstances& instances);
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    /// Makes the vertex array and buffers of the quads.
    void Init();

    void Clear();
    /// The quads' vertices for a viewport of width × height pixels; camera-mode canvases take
    /// their depth from `camera`. No GL.
    void Prepare(const UIDrawList& list, const Camera* camera, int width, int height);
    /// Places the interface's meshes among this frame's instances. No GL.
    void PrepareModels(const UIDrawList& list, const Camera& camera, const RenderView& view, int width,
                       int height);
    /// Draws what the Prepare calls gathered from `list`.
    void Submit(const UIDrawList& list, const Camera* camera, int width, int height, RenderStats& stats);

private:
    struct Vertex {
        Vec3 position; ///< pixels, and the depth of camera-mode canvases
        Vec2 uv;
        Vec4 color;
        Vec2 local;
        Vec4 rect; ///< width, height, corner radius, 1 when textured
    };
    /// One mesh of the interface, placed in screen space.
    struct ModelDraw {
        const Mesh* mesh;
        const Material* material;
        bool open, mirrored;
        uint32_t instance;
        size_t afterQuads;
        Mat4 viewProjection;
    };

    void Reserve(size_t quads);
    void Begin(int width, int height);
    void DrawQuads(const UIDrawList& list, const Camera* camera, RenderStats& stats);
    /// Draws the meshes that come after `quadsDrawn` quads, from `next` on. Each group gets its
    /// own slice of the depth range, nearer than everything drawn before it.
    void DrawModels(size_t& next, size_t quadsDrawn, size_t& group, RenderStats& stats);
    void DrawModel(const ModelDraw& d, RenderStats& stats);

    GLPrograms& m_programs;
    GLTextures& m_textures;
    MeshInstances& m_instances;
    GLuint m_vao = 0, m_vbo = 0, m_ibo = 0;
    size_t m_capacity = 0; ///< quads
    std::vector<Vertex> m_vertices;
    std::vector<ModelDraw> m_models;
    Vec3 m_lightDir{0, -1, 0}; ///< the light as the camera sees it: interface models face the viewer
    Color m_lightColor = Color::Black();
};
