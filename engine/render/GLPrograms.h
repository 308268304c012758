#pragma once

#include "engine/render/Shader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "GLApi.h"

struct Color;
class GLTextures;
class Material;
struct RenderView;

/// One compiled variant of the scene shader and where its uniforms are.
struct SceneProgram {
    GLuint id = 0;
    GLint viewProjection = -1;
    GLint color = -1, tintColor = -1, emission = -1, emptyColor = -1, color0 = -1, color1 = -1;
    GLint fill = -1, minY = -1, maxY = -1;
    GLint ambient = -1, lightDir = -1, lightColor = -1, cameraPos = -1, fogColor = -1, fog = -1;
    GLint mainTex = -1;
    uint64_t frameSet = 0; ///< frame whose shared uniforms are loaded

    /// Loads the material's colours and numbers and binds its main texture.
    void SetMaterial(const Material& material, GLTextures& textures) const;
};

/// The shaders: one scene program per `ShaderKind` and the interface's program, with the
/// default material a renderer without one draws with.
class GLPrograms {
public:
    static constexpr size_t kSceneKinds = 5;

    GLPrograms() = default;
    ~GLPrograms();
    GLPrograms(const GLPrograms&) = delete;
    GLPrograms& operator=(const GLPrograms&) = delete;

    /// Compiles and links them all; false with the compiler's or linker's message.
    bool Init(std::string& error);

    /// A new frame: each scene program loads the view's shared uniforms again on its next use.
    void BeginFrame() { ++m_frame; }
    /// Makes the program of `kind` current with the view's matrices, light and fog loaded.
    SceneProgram& Use(ShaderKind kind, const RenderView& view);
    /// Makes the program of `kind` current for a mesh of the interface: its own matrix and
    /// light, no fog. The world's shared uniforms come again on the program's next `Use`.
    SceneProgram& UseForInterface(ShaderKind kind, const Mat4& viewProjection, const Vec3& lightDir,
                                  const Color& lightColor);
    /// Makes the backdrop program current, straight to clip space, with its two colours.
    void UseForBackdrop(const Color& bottom, const Color& top);

    /// The interface program and its uniforms.
    GLuint Ui() const { return m_ui; }
    GLint UiScreen() const { return m_uiScreen; }
    GLint UiTexture() const { return m_uiTex; }

    const Material& DefaultMaterial(ShaderKind kind);

private:
    bool LinkScene(SceneProgram& p, const char* defines, std::string& error);

    std::array<SceneProgram, kSceneKinds> m_scene;
    GLuint m_ui = 0;
    GLint m_uiScreen = -1, m_uiTex = -1;
    uint64_t m_frame = 0;
    std::array<std::shared_ptr<Material>, kSceneKinds> m_defaults;
};
