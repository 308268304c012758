#include "engine/render/GLRenderer.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/DriverAllocationScope.h"
#include "engine/platform/GLDialect.h"
#include "engine/render/Camera.h"
#include "engine/render/ContactShadow.h"
#include "engine/render/GpuResources.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/UIDrawList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <vector>

#include "GLApi.h"

namespace {

const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;        // per instance; constant for trails, particles, sprites
layout(location = 8) in mat3 aNormalMatrix; // per instance
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = aNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

const char* const kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uMainTex;
uniform vec4 uColor;
uniform vec4 uTintColor;
uniform vec4 uEmission;
uniform vec4 uEmptyColor;
uniform vec4 uColor0;
uniform vec4 uColor1;
uniform float uFill;
uniform float uMinY;
uniform float uMaxY;
uniform vec3 uAmbient;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog; // start, end, on

vec4 Sample() { return texture(uMainTex, vec2(vUv.x, 1.0 - vUv.y)); }
float Diffuse() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    return max(dot(n, -uLightDir), 0.0);
}
vec3 Fog(vec3 c) {
    if (uFog.z < 0.5) return c;
    float d = length(vWorld - uCameraPos);
    float f = clamp((uFog.y - d) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
    return mix(uFogColor, c, f);
}
void main() {
#if defined(KIND_BACKDROP)
    fragColor = vec4(mix(uColor0.rgb, uColor1.rgb, clamp(vUv.y, 0.0, 1.0)), 1.0);
#elif defined(KIND_TINT)
    vec4 c = Sample() * uColor * uTintColor * vColor;
    fragColor = vec4(Fog(c.rgb), c.a);
#else
    vec4 albedo = Sample() * uColor * vColor;
    vec3 light = uAmbient + uLightColor * Diffuse();
#if defined(KIND_NIGHT)
    vec3 c = albedo.rgb * light * 0.5 + uEmission.rgb;
#elif defined(KIND_FILL)
    float h = uMinY + uFill * (uMaxY - uMinY);
    vec3 c = vWorld.y <= h ? albedo.rgb * light : uEmptyColor.rgb * (0.8 + 0.2 * Diffuse());
#else
    vec3 c = albedo.rgb * light;
#endif
    fragColor = vec4(Fog(c), 1.0);
#endif
}
)";

const char* const kUiVertex = R"(
layout(location = 0) in vec3 aPosition; // pixels, and the depth of camera-mode canvases
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aRect;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vRect;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vRect = aRect;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, aPosition.z, 1.0);
}
)";

const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vRect; // width, height, corner radius, textured
out vec4 fragColor;
uniform sampler2D uTex;
void main() {
    // Flat quads ignore the bound texture, so that they share draws with textured ones.
    vec4 c = (vRect.w > 0.5 ? texture(uTex, vUv) : vec4(1.0)) * vColor;
    if (vRect.z > 0.0) {
        vec2 hs = vRect.xy * 0.5;
        float r = min(vRect.z, min(hs.x, hs.y));
        vec2 q = abs(vLocal - hs) - (hs - vec2(r));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

struct DynVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv; ///< v up, as on meshes
    Vec4 color;
};

/// Placement of one drawn mesh, as the vertex shader reads it per instance.
struct Instance {
    Mat4 model;
    glm::mat3 normal;
};
constexpr GLuint kModelAttrib = 4, kNormalAttrib = 8;

struct UiVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
    Vec2 local;
    Vec4 rect; ///< width, height, corner radius, 1 when textured
};

struct Program {
    GLuint id = 0;
    GLint viewProjection = -1;
    GLint color = -1, tintColor = -1, emission = -1, emptyColor = -1, color0 = -1, color1 = -1;
    GLint fill = -1, minY = -1, maxY = -1;
    GLint ambient = -1, lightDir = -1, lightColor = -1, cameraPos = -1, fogColor = -1, fog = -1;
    GLint mainTex = -1;
    uint64_t frameSet = 0; ///< frame whose shared uniforms are loaded
};

GLuint Compile(GLenum type, const char* defines, const char* body, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {GLDialect::ShaderPreamble(), defines, body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* defines, const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, defines, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, defines, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void SetColor(GLint loc, const Color& c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}

/// Six planes of the view volume (a, b, c, d with the normal pointing inwards).
struct Frustum {
    std::array<Vec4, 6> planes;
    explicit Frustum(const Mat4& m) {
        Mat4 t = glm::transpose(m);
        planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (Vec4& p : planes)
            p /= std::max(glm::length(Vec3(p)), 1e-12f);
    }
    bool SphereVisible(const Vec3& c, float r) const {
        for (const Vec4& p : planes) {
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        }
        return true;
    }
};

constexpr int kOpaqueKinds = 4; // Day, Night, Fill, Backdrop

/// Glyph coverage as white RGBA with the coverage as alpha, for contexts without swizzles.
void ExpandAlpha(const std::vector<uint8_t>& coverage, std::vector<uint8_t>& rgba) {
    rgba.resize(coverage.size() * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
}

} // namespace

struct GLRenderer::Impl {
    uint32_t context = 0;
    std::array<Program, 5> programs;
    GLuint uiProgram = 0;
    GLint uiScreen = -1, uiTex = -1;
    GLuint white = 0;
    GLuint dynVao = 0, dynVbo = 0;
    size_t dynCapacity = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiCapacity = 0; ///< quads
    uint64_t frame = 0;
    bool sceneReady = false; ///< Prepare found a camera and something to draw

    GLuint backdropVao = 0, backdropVbo = 0; ///< one window-filling quad, made on first use
    int originX = 0, originY = 0;            ///< of the viewport, pixels from bottom-left

    struct OpaqueDraw {
        const Mesh* mesh;
        const Material* material;
        bool open;     ///< drawn from both sides (plane, quad)
        bool mirrored; ///< negative scale turns the winding round
        Instance instance;
    };
    /// Consecutive instances of one mesh with one material: one draw call.
    struct Batch {
        const Mesh* mesh;
        const Material* material;
        bool open, mirrored;
        uint32_t first, count; ///< into `instances`
    };
    struct TransparentItem {
        float depth;
        bool dynamic;
        const Mesh* mesh; ///< meshes: drawn as one instance
        bool open, mirrored;
        const Material* material;
        uint32_t first, count; ///< vertices in `dyn`, or the instance
    };
    std::array<std::vector<OpaqueDraw>, kOpaqueKinds> opaque;
    std::array<std::vector<Batch>, kOpaqueKinds> batches;
    std::vector<Instance> instances;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0; ///< bytes
    std::vector<TransparentItem> transparent;
    std::vector<DynVertex> dyn;
    std::vector<UiVertex> ui;
    /// One mesh of the interface (UIModel), placed in screen space.
    struct UiModelDraw {
        const Mesh* mesh;
        const Material* material;
        bool open, mirrored;
        uint32_t instance;
        size_t afterQuads;
        Mat4 viewProjection;
    };
    std::vector<UiModelDraw> uiModels;
    Vec3 uiLightDir{0, -1, 0}; ///< the light as the camera sees it: interface models face the viewer
    std::vector<GpuResources::Retired> retired;
    std::vector<std::pair<float, uint32_t>> order; ///< transparent items by depth
    std::array<std::shared_ptr<Material>, 5> defaults;

    // Per frame.
    Mat4 viewProjection{1};
    Vec3 cameraPos{0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
    Mat4 view{1};
    bool orthographic = false;
    float pixelsPerUnit = 1; ///< orthographic: pixels per world unit; perspective: the same at depth 1
    float nearPlane = 0.3f;
    Vec3 lightDir{0, -1, 0};
    Color lightColor = Color::Black();
    GLuint boundTexture = ~0u;
    std::vector<uint8_t> expanded; ///< reused for one-channel uploads without swizzles
    FrameStats* stats = nullptr;

    const Material& DefaultMaterial(ShaderKind kind) {
        auto& m = defaults[static_cast<size_t>(kind)];
        if (!m) m = std::make_shared<Material>(Shader::Get(kind));
        return *m;
    }

    GLuint TextureHandle(const Texture* t) {
        if (!t) return white;
        if (t->m_gpuContext != context || t->m_gpuHandle == 0) {
            GLuint h = 0;
            glGenTextures(1, &h);
            t->m_gpuHandle = h;
            t->m_gpuContext = context;
            t->m_gpuVersion = 0;
            glBindTexture(GL_TEXTURE_2D, h);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            boundTexture = h;
        }
        if (t->m_gpuVersion != t->Version()) {
            glBindTexture(GL_TEXTURE_2D, t->m_gpuHandle);
            boundTexture = t->m_gpuHandle;
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const void* px = t->Pixels().empty() ? nullptr : t->Pixels().data();
            if (t->PixelFormat() == Texture::Format::Alpha8) {
                // Glyph coverage: white with the coverage as alpha, tinted by the quad's colour.
                if (GLDialect::HasTextureSwizzle()) {
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->Width(), t->Height(), 0, GL_RED,
                                 GL_UNSIGNED_BYTE, px);
                    GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
                    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
                } else {
                    ExpandAlpha(t->Pixels(), expanded);
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, expanded.empty() ? nullptr : expanded.data());
                }
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, px);
            }
            t->m_gpuVersion = t->Version();
        }
        return t->m_gpuHandle;
    }

    void BindTexture(const Texture* t) {
        GLuint h = TextureHandle(t);
        if (h != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, h);
            boundTexture = h;
        }
    }

    void BindMesh(const Mesh& m) {
        if (m.m_gpuContext != context || m.m_gpuVertexArray == 0) {
            glGenVertexArrays(1, &m.m_gpuVertexArray);
            glGenBuffers(1, &m.m_gpuVertexBuffer);
            glGenBuffers(1, &m.m_gpuIndexBuffer);
            m.m_gpuContext = context;
            glBindVertexArray(m.m_gpuVertexArray);
            glBindBuffer(GL_ARRAY_BUFFER, m.m_gpuVertexBuffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.Vertices().size() * sizeof(MeshVertex)),
                         m.Vertices().data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.m_gpuIndexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(m.Indices().size() * sizeof(uint32_t)), m.Indices().data(),
                         GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
            for (GLuint a = 0; a < 7; ++a) {
                glEnableVertexAttribArray(kModelAttrib + a);
                glVertexAttribDivisor(kModelAttrib + a, 1);
            }
            return;
        }
        glBindVertexArray(m.m_gpuVertexArray);
    }

    /// Points the bound mesh's instance attributes at instance `first` (GL 3.3 has no base instance).
    void PointInstances(uint32_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        size_t base = static_cast<size_t>(first) * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c) {
            glVertexAttribPointer(
                kModelAttrib + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(Vec4)));
        }
        for (GLuint c = 0; c < 3; ++c) {
            glVertexAttribPointer(
                kNormalAttrib + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * sizeof(Vec3)));
        }
    }

    /// Identity placement for geometry already in world space (no instance arrays bound).
    static void IdentityPlacement() {
        glVertexAttrib4f(kModelAttrib, 1, 0, 0, 0);
        glVertexAttrib4f(kModelAttrib + 1, 0, 1, 0, 0);
        glVertexAttrib4f(kModelAttrib + 2, 0, 0, 1, 0);
        glVertexAttrib4f(kModelAttrib + 3, 0, 0, 0, 1);
        glVertexAttrib3f(kNormalAttrib, 1, 0, 0);
        glVertexAttrib3f(kNormalAttrib + 1, 0, 1, 0);
        glVertexAttrib3f(kNormalAttrib + 2, 0, 0, 1);
    }

    void UploadInstances() {
        size_t bytes = instances.size() * sizeof(Instance);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        if (bytes > instanceCapacity) instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
    }

    Program& Use(ShaderKind kind) {
        Program& p = programs[static_cast<size_t>(kind)];
        glUseProgram(p.id);
        if (p.frameSet != frame) {
            p.frameSet = frame;
            glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
            Color amb = RenderSettings::AmbientLight();
            glUniform3f(p.ambient, amb.r, amb.g, amb.b);
            glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
            glUniform3f(p.lightColor, lightColor.r, lightColor.g, lightColor.b);
            glUniform3f(p.cameraPos, cameraPos.x, cameraPos.y, cameraPos.z);
            Color fog = RenderSettings::FogColor();
            glUniform3f(p.fogColor, fog.r, fog.g, fog.b);
            glUniform3f(p.fog, RenderSettings::FogStartDistance(), RenderSettings::FogEndDistance(),
                        RenderSettings::Fog() ? 1.0f : 0.0f);
            glUniform1i(p.mainTex, 0);
        }
        return p;
    }

    void SetMaterial(const Program& p, const Material& m) {
        using P = MaterialProperty;
        SetColor(p.color, m.GetColor(P::kColor));
        SetColor(p.tintColor, m.GetColor(P::kTintColor));
        SetColor(p.emission, m.GetColor(P::kEmissionColor));
        SetColor(p.emptyColor, m.GetColor(P::kEmptyColor));
        SetColor(p.color0, m.GetColor(P::kColor0));
        SetColor(p.color1, m.GetColor(P::kColor1));
        if (p.fill >= 0) glUniform1f(p.fill, m.GetFloat(P::kFill));
        if (p.minY >= 0) glUniform1f(p.minY, m.GetFloat(P::kMinY));
        if (p.maxY >= 0) glUniform1f(p.maxY, m.GetFloat(P::kMaxY));
        BindTexture(m.MainTexture().get());
    }

    void DrawInstances(const Mesh& mesh, bool open, bool mirrored, uint32_t first, uint32_t count) {
        if (mesh.Indices().empty() || count == 0) return;
        if (open) glDisable(GL_CULL_FACE);
        glFrontFace(mirrored ? GL_CCW : GL_CW);
        BindMesh(mesh);
        PointInstances(first);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.Indices().size()), GL_UNSIGNED_INT,
                                nullptr, static_cast<GLsizei>(count));
        if (open) glEnable(GL_CULL_FACE);
        ++stats->drawCalls;
        stats->meshesDrawn += static_cast<int>(count);
    }

    static Instance Place(const Mat4& model) {
        return {model, glm::transpose(glm::inverse(glm::mat3(model)))};
    }

    float Depth(const Vec3& world) const { return glm::dot(world - cameraPos, cameraForward); }

    /// How many pixels a length at a world point spans on screen.
    float PixelsAcross(float length, const Vec3& at) const {
        if (orthographic) return length * pixelsPerUnit;
        return length * pixelsPerUnit / std::max(Depth(at), nearPlane);
    }

    void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec2& uvA, const Vec2& uvC,
                 const Color& color) {
        // a b c d go round the quad; uvA belongs to a, uvC to c.
        Vec4 col(color.r, color.g, color.b, color.a);
        Vec3 n = Math::Normalized(glm::cross(b - a, d - a));
        DynVertex va{a, n, uvA, col}, vb{b, n, {uvC.x, uvA.y}, col}, vc{c, n, uvC, col},
            vd{d, n, {uvA.x, uvC.y}, col};
        dyn.insert(dyn.end(), {va, vb, vc, va, vc, vd});
    }

    /// Every contact shadow as one item, drawn first of the blended ones: they lie on the ground,
    /// under everything else that blends.
    void CollectShadows(RenderWorld& world) {
        uint32_t first = static_cast<uint32_t>(dyn.size());
        std::array<Vec3, 4> c;
        float alpha = 0;
        for (const ContactShadow* s : world.m_shadows.Items()) {
            if (s->IsDestroyed() || !s->Footprint(c, alpha)) continue;
            AddQuad(c[0], c[1], c[2], c[3], {0, 0}, {1, 1}, Color(0, 0, 0, alpha));
        }
        uint32_t count = static_cast<uint32_t>(dyn.size()) - first;
        if (count == 0) return;
        transparent.push_back(
            {std::numeric_limits<float>::max(), true, nullptr, false, false, nullptr, first, count});
        itemTextures.push_back(ContactShadow::BlobTexture().get());
    }

    void CollectSprites(RenderWorld& world) {
        for (SpriteRenderer* s : world.m_sprites.Items()) {
            if (s->IsDestroyed() || !s->GetSprite()) continue;
            const Sprite& sp = *s->GetSprite();
            Vec2 size = sp.WorldSize();
            Vec2 lo = -sp.Pivot() * size, hi = (Vec2(1) - sp.Pivot()) * size;
            const Mat4& m = s->GetTransform().LocalToWorld();
            auto P = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0, 1)); };
            Vec2 uvMin = sp.UvMin(), uvMax = sp.UvMax();
            uint32_t first = static_cast<uint32_t>(dyn.size());
            AddQuad(P(lo.x, lo.y), P(hi.x, lo.y), P(hi.x, hi.y), P(lo.x, hi.y), {uvMin.x, 1 - uvMax.y},
                    {uvMax.x, 1 - uvMin.y}, s->GetColor());
            const Material* mat = s->SharedMaterial() ? s->SharedMaterial().get() : nullptr;
            PushDynamic(s->GetTransform().Position(), mat, first, sp.GetTexture().get());
        }
    }

    // Sprites carry their texture in the sprite, not the material: the item keeps it apart.
    std::vector<const Texture*> itemTextures;

    void PushDynamic(const Vec3& at, const Material* mat, uint32_t first,
                     const Texture* overrideTex = nullptr) {
        uint32_t count = static_cast<uint32_t>(dyn.size()) - first;
        if (count == 0) return;
        transparent.push_back({Depth(at), true, nullptr, false, false, mat, first, count});
        itemTextures.push_back(overrideTex);
    }

    void CollectTrails(RenderWorld& world) {
        float now = Time::TimeSinceStart();
        for (TrailRenderer* t : world.m_trails.Items()) {
            if (t->IsDestroyed()) continue;
            const auto& pts = t->Points();
            size_t n = pts.size() + (t->DrawsHead() ? 1 : 0);
            if (n < 2) continue;
            const Transform& tr = t->GetTransform();
            auto posAt = [&](size_t i) { return i < pts.size() ? pts[i].position : tr.Position(); };
            auto upAt = [&](size_t i) { return i < pts.size() ? pts[i].up : tr.Up(); };
            auto ageAt = [&](size_t i) { return i < pts.size() ? now - pts[i].birth : 0.0f; };
            float life = std::max(t->Lifetime(), 1e-4f);
            uint32_t first = static_cast<uint32_t>(dyn.size());
            Vec3 prevL(0), prevR(0);
            Color prevC;
            float prevU = 0;
            Vec3 lastSide(1, 0, 0);
            for (size_t i = 0; i < n; ++i) {
                Vec3 p = posAt(i);
                Vec3 tangent = posAt(std::min(i + 1, n - 1)) - posAt(i > 0 ? i - 1 : 0);
                Vec3 normal = t->Alignment() == TrailAlignment::View ? cameraPos - p : upAt(i);
                Vec3 side = glm::cross(tangent, normal);
                float len = glm::length(side);
                side = len > 1e-6f ? side / len : lastSide;
                lastSide = side;
                float u = Math::Clamp01(ageAt(i) / life);
                float w = Math::Lerp(t->StartWidth(), t->EndWidth(), u) * 0.5f;
                Color c = t->ColorGradient().Evaluate(u);
                Vec3 l = p - side * w, r = p + side * w;
                if (i > 0) {
                    Vec4 c0(prevC.r, prevC.g, prevC.b, prevC.a), c1(c.r, c.g, c.b, c.a);
                    Vec3 nrm = Math::Normalized(normal);
                    DynVertex a{prevL, nrm, {prevU, 0}, c0}, b{prevR, nrm, {prevU, 1}, c0};
                    DynVertex d{r, nrm, {u, 1}, c1}, e{l, nrm, {u, 0}, c1};
                    dyn.insert(dyn.end(), {a, b, d, a, d, e});
                }
                prevL = l;
                prevR = r;
                prevC = c;
                prevU = u;
            }
            PushDynamic(tr.Position(), t->SharedMaterial().get(), first);
        }
    }

    void CollectParticles(RenderWorld& world) {
        for (ParticleSystem* ps : world.m_particles.Items()) {
            if (ps->IsDestroyed() || ps->ParticleCount() == 0) continue;
            const Mat4& toWorld = ps->GetTransform().LocalToWorld();
            bool local = ps->SimulationSpace() == ParticleSpace::Local;
            uint32_t first = static_cast<uint32_t>(dyn.size());
            for (const ParticleSystem::Particle& p : ps->Particles()) {
                Vec3 c = local ? Vec3(toWorld * Vec4(p.position, 1)) : p.position;
                float h = ps->SizeAt(p) * 0.5f;
                float a = p.rotation * Math::kDeg2Rad;
                Vec3 r = (cameraRight * std::cos(a) + cameraUp * std::sin(a)) * h;
                Vec3 u = (cameraUp * std::cos(a) - cameraRight * std::sin(a)) * h;
                AddQuad(c - r - u, c + r - u, c + r + u, c - r + u, {0, 0}, {1, 1}, ps->ColorAt(p));
            }
            PushDynamic(ps->GetTransform().Position(), ps->SharedMaterial().get(), first);
        }
    }

    void UploadDynamic() {
        glBindVertexArray(dynVao);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
        size_t bytes = dyn.size() * sizeof(DynVertex);
        if (bytes > dynCapacity) {
            dynCapacity = std::max(bytes, dynCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynCapacity), nullptr, GL_STREAM_DRAW);
        } else {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynCapacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), dyn.data());
    }

    /// Depth (-1..1) of a point `distance` in front of the camera, for camera-mode canvases.
    static float CanvasDepth(const Camera* camera, float distance, float aspect) {
        if (!camera || distance <= 0) return -1;
        Vec4 clip = camera->ProjectionMatrix(aspect) * Vec4(0, 0, distance, 1);
        return std::abs(clip.w) > 1e-8f ? Math::Clamp(clip.z / clip.w, -1, 1) : -1;
    }

    void PrepareUi(const UIDrawList& list, const Camera* camera, int width, int height) {
        const auto& quads = list.quads;
        ui.clear();
        float aspect = static_cast<float>(width) / static_cast<float>(height);
        float lastDistance = -1, depth = -1;
        for (const UIQuad& q : quads) {
            if (q.planeDistance != lastDistance) {
                lastDistance = q.planeDistance;
                depth = CanvasDepth(camera, q.planeDistance, aspect);
            }
            Vec4 c(q.color.r, q.color.g, q.color.b, q.color.a);
            Vec4 rect(q.size.x, q.size.y, q.cornerRadius, q.texture ? 1.0f : 0.0f);
            const Vec2 uvs[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
            const Vec2 local[4] = {{0, 0}, {q.size.x, 0}, q.size, {0, q.size.y}};
            for (int k = 0; k < 4; ++k)
                ui.push_back({Vec3(q.corners[k], depth), uvs[k], c, local[k], rect});
        }
    }

    void PrepareUiModels(const UIDrawList& list, const Camera& camera, int width, int height) {
        uiLightDir = glm::mat3_cast(glm::inverse(camera.GetTransform().Rotation())) * lightDir;
        // Screen pixels to clip space; depth spans a few screens either side of the canvas.
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float depth = 4 * std::max(w, h);
        Mat4 toClip(1);
        toClip[0][0] = 2 / w;
        toClip[1][1] = -2 / h;
        toClip[2][2] = 1 / depth;
        toClip[3][0] = -1;
        toClip[3][1] = 1;
        for (const UIModel& m : list.models) {
            const MeshRenderer* r = m.renderer;
            if (!r || r->IsDestroyed()) continue;
            const Mat4& model = r->GetTransform().LocalToWorld();
            const Mat4 modelViewProjection = toClip * m.worldToScreen;
            const Material* mat =
                r->SharedMaterial() ? r->SharedMaterial().get() : &DefaultMaterial(ShaderKind::Day);
            bool open = r->Kind() == MeshKind::Plane || r->Kind() == MeshKind::Quad;
            bool mirrored = glm::determinant(glm::mat3(model)) < 0;
            uiModels.push_back({&r->GetMesh(), mat, open, mirrored, static_cast<uint32_t>(instances.size()),
                                m.afterQuads, modelViewProjection});
            instances.push_back(Place(model));
        }
    }

    /// Draws the interface meshes that come after `quadsDrawn` quads, from `next` on. Each group
    /// gets its own slice of the depth range, nearer than everything drawn before it.
    void DrawUiModels(size_t& next, size_t quadsDrawn, size_t& group) {
        if (next >= uiModels.size() || uiModels[next].afterQuads != quadsDrawn) return;
        glDepthMask(GL_TRUE);
        if (group == 0) glClear(GL_DEPTH_BUFFER_BIT); // the world's depth is of no use here
        size_t groups = 1;
        for (size_t i = 1; i < uiModels.size(); ++i)
            groups += uiModels[i].afterQuads != uiModels[i - 1].afterQuads ? 1 : 0;
        const double slice = 1.0 / static_cast<double>(groups);
        const double nearEnd = 1.0 - slice * static_cast<double>(group);
        GLDepthRange(nearEnd - slice, nearEnd);
        ++group;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glVertexAttrib4f(3, 1, 1, 1, 1);
        for (; next < uiModels.size() && uiModels[next].afterQuads == quadsDrawn; ++next) {
            const UiModelDraw& d = uiModels[next];
            ShaderKind kind = d.material->GetShader()->Kind();
            Program& p = programs[static_cast<size_t>(kind)];
            glUseProgram(p.id);
            p.frameSet = 0; // the world's shared uniforms are loaded again on their next use
            glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(d.viewProjection));
            Color amb = RenderSettings::AmbientLight();
            glUniform3f(p.ambient, amb.r, amb.g, amb.b);
            glUniform3f(p.lightDir, uiLightDir.x, uiLightDir.y, uiLightDir.z);
            glUniform3f(p.lightColor, lightColor.r, lightColor.g, lightColor.b);
            glUniform3f(p.fog, 0, 0, 0);
            glUniform1i(p.mainTex, 0);
            SetMaterial(p, *d.material);
            if (d.material->GetShader()->IsTransparent()) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
            DrawInstances(*d.mesh, true, d.mirrored, d.instance, 1);
        }
        GLDepthRange(0, 1);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glUseProgram(uiProgram);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        boundTexture = ~0u;
    }

    void DrawUi(const UIDrawList& list, const Camera* camera, int width, int height) {
        const auto& quads = list.quads;
        if (quads.empty() && uiModels.empty()) return;
        if (quads.size() > uiCapacity) {
            uiCapacity = std::max(quads.size(), uiCapacity * 2);
            std::vector<uint32_t> idx(uiCapacity * 6);
            for (size_t q = 0; q < uiCapacity; ++q) {
                uint32_t b = static_cast<uint32_t>(q * 4);
                uint32_t* o = &idx[q * 6];
                o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
            }
            glBindVertexArray(uiVao);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                         idx.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity * 4 * sizeof(UiVertex)), nullptr,
                         GL_STREAM_DRAW);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(uiProgram);
        glUniform2f(uiScreen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(uiTex, 0);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity * 4 * sizeof(UiVertex)), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ui.size() * sizeof(UiVertex)), ui.data());
        // Upload every texture first: uploads rebind, which must not happen between batches.
        for (const UIQuad& q : quads)
            TextureHandle(q.texture);
        // Camera-mode canvases sit at a depth in the scene: nearer objects cover them.
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        auto inScene = [&](const UIQuad& q) { return camera && q.planeDistance > 0; };
        size_t start = 0;
        size_t nextModel = 0, modelGroup = 0;
        DrawUiModels(nextModel, 0, modelGroup);
        while (start < quads.size()) {
            // A run shares one texture; flat quads join any run, and meshes end it.
            const size_t runLimit = nextModel < uiModels.size()
                                        ? std::min(uiModels[nextModel].afterQuads, quads.size())
                                        : quads.size();
            const Texture* runTexture = quads[start].texture;
            size_t end = start + 1;
            while (end < runLimit && inScene(quads[end]) == inScene(quads[start])) {
                const Texture* t = quads[end].texture;
                if (t && runTexture && t != runTexture) break;
                if (t) runTexture = t;
                ++end;
            }
            if (inScene(quads[start])) {
                glEnable(GL_DEPTH_TEST);
            } else {
                glDisable(GL_DEPTH_TEST);
            }
            BindTexture(runTexture);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - start) * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(start * 6 * sizeof(uint32_t)));
            ++stats->drawCalls;
            start = end;
            DrawUiModels(nextModel, start, modelGroup);
        }
        glDepthMask(GL_TRUE);
        stats->uiQuads = static_cast<int>(quads.size());
    }

    ~Impl() {
        // Nothing was made without a context, and GL may not be called without one.
        if (context == 0) return;
        DriverAllocationScope driver;
        for (Program& p : programs) {
            if (p.id) glDeleteProgram(p.id);
        }
        if (uiProgram) glDeleteProgram(uiProgram);
        if (white) glDeleteTextures(1, &white);
        GLuint arrays[] = {dynVao, uiVao, backdropVao};
        glDeleteVertexArrays(3, arrays);
        GLuint buffers[] = {dynVbo, uiVbo, uiIbo, instanceVbo, backdropVbo};
        glDeleteBuffers(5, buffers);
    }
};

GLRenderer::GLRenderer() : m_impl(std::make_unique<Impl>()) {}

GLRenderer::~GLRenderer() = default;

bool GLRenderer::Init(std::string& error) {
    DriverAllocationScope driver;
    Impl& g = *m_impl;
    if (!GLDialect::CheckContext(error)) return false;
    g.context = GpuResources::NewContextId();
    const char* defines[] = {"#define KIND_DAY\n", "#define KIND_NIGHT\n", "#define KIND_FILL\n",
                             "#define KIND_BACKDROP\n", "#define KIND_TINT\n"};
    for (size_t k = 0; k < g.programs.size(); ++k) {
        Program& p = g.programs[k];
        p.id = Link(defines[k], kSceneVertex, kSceneFragment, error);
        if (!p.id) return false;
        auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.viewProjection = loc("uViewProjection");
        p.color = loc("uColor");
        p.tintColor = loc("uTintColor");
        p.emission = loc("uEmission");
        p.emptyColor = loc("uEmptyColor");
        p.color0 = loc("uColor0");
        p.color1 = loc("uColor1");
        p.fill = loc("uFill");
        p.minY = loc("uMinY");
        p.maxY = loc("uMaxY");
        p.ambient = loc("uAmbient");
        p.lightDir = loc("uLightDir");
        p.lightColor = loc("uLightColor");
        p.cameraPos = loc("uCameraPos");
        p.fogColor = loc("uFogColor");
        p.fog = loc("uFog");
        p.mainTex = loc("uMainTex");
    }
    g.uiProgram = Link("", kUiVertex, kUiFragment, error);
    if (!g.uiProgram) return false;
    g.uiScreen = glGetUniformLocation(g.uiProgram, "uScreen");
    g.uiTex = glGetUniformLocation(g.uiProgram, "uTex");

    glGenTextures(1, &g.white);
    glBindTexture(GL_TEXTURE_2D, g.white);
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenBuffers(1, &g.instanceVbo);
    glGenVertexArrays(1, &g.dynVao);
    glGenBuffers(1, &g.dynVbo);
    glBindVertexArray(g.dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.dynVbo);
    g.dynCapacity = 64 * 1024;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.dynCapacity), nullptr, GL_STREAM_DRAW);
    auto attrib = [](GLuint i, GLint n, size_t stride, size_t offset) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<void*>(offset));
    };
    attrib(0, 3, sizeof(DynVertex), offsetof(DynVertex, position));
    attrib(1, 3, sizeof(DynVertex), offsetof(DynVertex, normal));
    attrib(2, 2, sizeof(DynVertex), offsetof(DynVertex, uv));
    attrib(3, 4, sizeof(DynVertex), offsetof(DynVertex, color));

    glGenVertexArrays(1, &g.uiVao);
    glGenBuffers(1, &g.uiVbo);
    glGenBuffers(1, &g.uiIbo);
    glBindVertexArray(g.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.uiIbo);
    attrib(0, 3, sizeof(UiVertex), offsetof(UiVertex, position));
    attrib(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
    attrib(2, 4, sizeof(UiVertex), offsetof(UiVertex, color));
    attrib(3, 2, sizeof(UiVertex), offsetof(UiVertex, local));
    attrib(4, 4, sizeof(UiVertex), offsetof(UiVertex, rect));
    glBindVertexArray(0);

    g.dyn.reserve(4096);
    g.ui.reserve(1024);
    g.transparent.reserve(256);
    return true;
}

void GLRenderer::Render(Scene& scene, const Camera* camera, int width, int height, const UIDrawList* ui) {
    Prepare(scene, camera, width, height, ui);
    Submit(camera, width, height, ui);
}

void GLRenderer::Prepare(Scene& scene, const Camera* camera, int width, int height, const UIDrawList* ui) {
    Impl& g = *m_impl;
    m_stats = {};
    g.stats = &m_stats;
    width = std::max(width, 1);
    height = std::max(height, 1);
    for (auto& bucket : g.opaque)
        bucket.clear();
    g.transparent.clear();
    g.itemTextures.clear();
    g.order.clear();
    g.dyn.clear();
    g.instances.clear();
    for (auto& b : g.batches)
        b.clear();
    g.ui.clear();
    RenderWorld* world = scene.FindSystem<RenderWorld>();
    g.sceneReady = camera && world;
    if (g.sceneReady) {
        const Transform& ct = camera->GetTransform();
        g.view = camera->ViewMatrix();
        g.viewProjection =
            camera->ProjectionMatrix(static_cast<float>(width) / static_cast<float>(height)) * g.view;
        g.cameraPos = ct.Position();
        g.cameraRight = ct.Right();
        g.cameraUp = ct.Up();
        g.cameraForward = ct.Forward();
        g.orthographic = camera->Orthographic();
        g.nearPlane = camera->NearClipPlane();
        g.pixelsPerUnit =
            g.orthographic
                ? static_cast<float>(height) * 0.5f / std::max(camera->OrthographicSize(), 1e-4f)
                : static_cast<float>(height) * 0.5f / std::tan(camera->FieldOfView() * 0.5f * Math::kDeg2Rad);
        g.lightColor = Color::Black();
        g.lightDir = Vec3(0, -1, 0);
        for (Light* l : world->m_lights.Items()) {
            if (l->IsDestroyed()) continue;
            Color c = l->LightColor();
            g.lightColor = Color(c.r * l->Intensity(), c.g * l->Intensity(), c.b * l->Intensity(), 1);
            g.lightDir = l->Direction();
            break;
        }
        Frustum frustum(g.viewProjection);
        for (const MeshRenderer* r : world->m_meshes.Items()) {
            if (r->IsDestroyed()) continue;
            if (ui && ui->stamp != 0 && r->m_uiStamp == ui->stamp) continue; // drawn with the interface
            const Mat4& model = r->GetTransform().LocalToWorld();
            Vec3 centre(model[3]);
            float scale = std::max(
                {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
            float radius = r->GetMesh().BoundingRadius() * scale;
            if (!frustum.SphereVisible(centre, radius)) {
                ++m_stats.meshesCulled;
                continue;
            }
            // Round shapes small on screen are drawn with fewer segments: the software GL this
            // runs on spends most of a frame on vertices.
            const Mesh& mesh =
                r->GetMesh(MeshRenderer::SegmentsForPixels(g.PixelsAcross(radius * 2, centre)));
            const Material* mat =
                r->SharedMaterial() ? r->SharedMaterial().get() : &g.DefaultMaterial(ShaderKind::Day);
            ShaderKind kind = mat->GetShader()->Kind();
            bool open = r->Kind() == MeshKind::Plane || r->Kind() == MeshKind::Quad;
            bool mirrored = glm::determinant(glm::mat3(model)) < 0;
            if (mat->GetShader()->IsTransparent()) {
                g.transparent.push_back({g.Depth(centre), false, &mesh, open, mirrored, mat,
                                         static_cast<uint32_t>(g.instances.size()), 1});
                g.instances.push_back(Impl::Place(model));
                g.itemTextures.push_back(nullptr);
            } else {
                g.opaque[static_cast<size_t>(kind)].push_back(
                    {&mesh, mat, open, mirrored, Impl::Place(model)});
            }
        }
        // Same material and mesh side by side, so that each run is one instanced draw.
        for (int k = 0; k < kOpaqueKinds; ++k) {
            auto& draws = g.opaque[static_cast<size_t>(k)];
            std::sort(draws.begin(), draws.end(), [](const Impl::OpaqueDraw& a, const Impl::OpaqueDraw& b) {
                if (a.material != b.material) return a.material < b.material;
                if (a.mesh != b.mesh) return a.mesh < b.mesh;
                return a.mirrored < b.mirrored;
            });
            auto& batches = g.batches[static_cast<size_t>(k)];
            for (const auto& d : draws) {
                if (batches.empty() || batches.back().mesh != d.mesh ||
                    batches.back().material != d.material || batches.back().mirrored != d.mirrored) {
                    batches.push_back({d.mesh, d.material, d.open, d.mirrored,
                                       static_cast<uint32_t>(g.instances.size()), 0});
                }
                g.instances.push_back(d.instance);
                ++batches.back().count;
            }
        }
        g.CollectShadows(*world);
        g.CollectSprites(*world);
        g.CollectTrails(*world);
        g.CollectParticles(*world);
        // Back to front; indices rather than items, to keep each item's texture beside it.
        for (size_t i = 0; i < g.transparent.size(); ++i)
            g.order.push_back({g.transparent[i].depth, static_cast<uint32_t>(i)});
        std::sort(g.order.begin(), g.order.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        m_stats.transparentItems = static_cast<int>(g.transparent.size());
    }
    g.uiModels.clear();
    if (ui) {
        g.PrepareUi(*ui, camera, width, height);
        if (g.sceneReady) g.PrepareUiModels(*ui, *camera, width, height);
    }
}

void GLRenderer::Submit(const Camera* camera, int width, int height, const UIDrawList* ui) {
    DriverAllocationScope driver;
    Impl& g = *m_impl;
    g.stats = &m_stats;
    ++g.frame;
    g.boundTexture = ~0u;
    width = std::max(width, 1);
    height = std::max(height, 1);

    GpuResources::TakeRetired(g.retired);
    for (const auto& r : g.retired) {
        if (r.context != g.context) continue; // made by a context that is gone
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

    glViewport(g.originX, g.originY, width, height);
    glDepthMask(GL_TRUE);
    // The clear stays inside the viewport, off the margins beside it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(g.originX, g.originY, width, height);
    Color bg = camera ? camera->BackgroundColor() : Color::Black();
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);

    if (g.sceneReady) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        glVertexAttrib4f(3, 1, 1, 1, 1); // meshes have no vertex colours
        g.UploadInstances();
        for (int k = 0; k < kOpaqueKinds; ++k) {
            if (g.batches[static_cast<size_t>(k)].empty()) continue;
            Program& p = g.Use(static_cast<ShaderKind>(k));
            const Material* last = nullptr;
            for (const auto& b : g.batches[static_cast<size_t>(k)]) {
                if (b.material != last) g.SetMaterial(p, *b.material);
                last = b.material;
                g.DrawInstances(*b.mesh, b.open, b.mirrored, b.first, b.count);
            }
        }

        if (!g.transparent.empty()) {
            g.UploadDynamic();
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            for (const auto& [depth, index] : g.order) {
                const auto& item = g.transparent[index];
                const Material* mat = item.material ? item.material : &g.DefaultMaterial(ShaderKind::Tint);
                Program& p = g.Use(mat->GetShader()->Kind());
                g.SetMaterial(p, *mat);
                if (const Texture* t = g.itemTextures[index]) g.BindTexture(t);
                if (item.dynamic) {
                    glDisable(GL_CULL_FACE);
                    glFrontFace(GL_CW);
                    glBindVertexArray(g.dynVao);
                    Impl::IdentityPlacement();
                    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(item.first),
                                 static_cast<GLsizei>(item.count));
                    ++m_stats.drawCalls;
                    glEnable(GL_CULL_FACE);
                } else {
                    g.DrawInstances(*item.mesh, item.open, item.mirrored, item.first, 1);
                }
            }
            glDepthMask(GL_TRUE);
        }
    }

    if (ui) g.DrawUi(*ui, camera, width, height);
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
}

void GLRenderer::SetViewportOrigin(int x, int y) {
    m_impl->originX = x;
    m_impl->originY = y;
}

void GLRenderer::PaintBackdrop(int width, int height, const Color& bottom, const Color& top) {
    DriverAllocationScope driver;
    Impl& g = *m_impl;
    if (!g.backdropVao) {
        // Straight to clip space: the program's matrices are set to identity below.
        const DynVertex quad[6] = {
            {{-1, -1, 0}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}}, {{1, -1, 0}, {0, 0, 1}, {1, 0}, {1, 1, 1, 1}},
            {{1, 1, 0}, {0, 0, 1}, {1, 1}, {1, 1, 1, 1}},   {{-1, -1, 0}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}},
            {{1, 1, 0}, {0, 0, 1}, {1, 1}, {1, 1, 1, 1}},   {{-1, 1, 0}, {0, 0, 1}, {0, 1}, {1, 1, 1, 1}}};
        glGenVertexArrays(1, &g.backdropVao);
        glGenBuffers(1, &g.backdropVbo);
        glBindVertexArray(g.backdropVao);
        glBindBuffer(GL_ARRAY_BUFFER, g.backdropVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DynVertex),
                              reinterpret_cast<void*>(offsetof(DynVertex, position)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(DynVertex),
                              reinterpret_cast<void*>(offsetof(DynVertex, uv)));
    }
    glViewport(0, 0, std::max(width, 1), std::max(height, 1));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    Program& p = g.programs[static_cast<size_t>(ShaderKind::Backdrop)];
    glUseProgram(p.id);
    const Mat4 identity(1);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(identity));
    p.frameSet = 0; // the next frame loads its own matrices into this program again
    SetColor(p.color0, bottom);
    SetColor(p.color1, top);
    glBindVertexArray(g.backdropVao);
    Impl::IdentityPlacement();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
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
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * row),
                         rgba.begin() +
                             static_cast<std::ptrdiff_t>(static_cast<size_t>(height - 1 - y) * row));
    }
}
