/*
 * Compiles the scene shader in five variants and the interface shader once, and makes the right
 * program current with its uniforms loaded. The scene variants share one source and differ by a
 * single define put in front of it. Init must succeed first, then BeginFrame must come before the
 * first Use of a frame, because a frame counter decides whether a program still needs the view's
 * uniforms. The interface and backdrop paths overwrite some of those uniforms and reset the
 * program's mark, so that its next Use loads them again. SetMaterial then adds what differs from
 * draw to draw.
 */
#include "engine/render/GLPrograms.h"

#include "engine/platform/DriverAllocationScope.h"
#include "engine/platform/GLDialect.h"
#include "engine/render/GLTextures.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderView.h"

#include <glm/gtc/type_ptr.hpp>

namespace {

// The matrices are attributes, not uniforms, so that one draw can cover many instances. A mat4
// takes four locations (4 to 7) and a mat3 three (8 to 10), which is why the normal matrix starts
// at 8.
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

// Sample flips v because vertices have v up, while texture coordinate 0 is the first row uploaded.
// Diffuse turns the normal round on back faces, so both sides are lit, and negates uLightDir
// because it points the way the light travels. Fog returns the share of the own colour: with start
// 10 and end 50, a point 20 away keeps (50 - 20) / 40 = 0.75 of it. In the fill variant, minY 1,
// maxY 3 and fill 0.25 put the level at world height 1.5. KIND_DAY is tested nowhere and takes the
// last branch. Only the tint variant writes an alpha other than 1.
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

// Pixels count from the top-left corner, while clip space has y up, hence the reversed sign for y.
// On an 800 by 600 screen, pixel (400, 150) becomes (0, 0.5).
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

// Corners are cut by the signed distance d to the rounded outline, negative inside, with alpha
// fading over one pixel around it. For a 100 by 40 quad with radius 10, the point (50, 0) on the
// top edge gives q = (-40, 10), d = 0 and half alpha; the corner (0, 0) gives d of about 4.1 and
// alpha 0. The radius is held to half the shorter side, beyond which the shape would break.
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

// Returns 0 with the log in `error` on failure, having deleted the shader, so the caller has
// nothing to release.
GLuint Compile(GLenum type, const char* defines, const char* body, std::string& error) {
    GLuint s = glCreateShader(type);
    // GL joins the three strings into one source. The define must precede the body, whose #if
    // lines test it.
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
        // The vertex shader has already compiled and belongs to no program yet, so it has to be
        // released here.
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks attached shaders for deletion; they live on until the program goes, so nothing
    // else has to keep their handles.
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

// A location of -1 means that the variant doesn't use the uniform. The program that `loc` came
// from must be current.
void SetColor(GLint loc, const Color& c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}

} // namespace

// Call it on the program that Use or UseForInterface has just returned, since glUniform writes to
// the current program. Each variant takes only the properties it has uniforms for; a material
// without a main texture gets the white one, which leaves its colours unchanged.
void SceneProgram::SetMaterial(const Material& m, GLTextures& textures) const {
    using P = MaterialProperty;
    SetColor(color, m.GetColor(P::kColor));
    SetColor(tintColor, m.GetColor(P::kTintColor));
    SetColor(emission, m.GetColor(P::kEmissionColor));
    SetColor(emptyColor, m.GetColor(P::kEmptyColor));
    SetColor(color0, m.GetColor(P::kColor0));
    SetColor(color1, m.GetColor(P::kColor1));
    if (fill >= 0) glUniform1f(fill, m.GetFloat(P::kFill));
    if (minY >= 0) glUniform1f(minY, m.GetFloat(P::kMinY));
    if (maxY >= 0) glUniform1f(maxY, m.GetFloat(P::kMaxY));
    textures.Bind(m.MainTexture().get());
}

GLPrograms::~GLPrograms() {
    // Only what was made is deleted: without a context (no Init) GL may not be called at all.
    DriverAllocationScope driver;
    for (SceneProgram& p : m_scene) {
        if (p.id) glDeleteProgram(p.id);
    }
    if (m_ui) glDeleteProgram(m_ui);
}

bool GLPrograms::Init(std::string& error) {
    // The order has to follow the values of ShaderKind, which index m_scene in Use. Each define
    // ends in a newline because a preprocessor directive takes up its whole line.
    const char* defines[kSceneKinds] = {"#define KIND_DAY\n", "#define KIND_NIGHT\n", "#define KIND_FILL\n",
                                        "#define KIND_BACKDROP\n", "#define KIND_TINT\n"};
    for (size_t k = 0; k < kSceneKinds; ++k) {
        // Programs linked before a failure stay in m_scene and are deleted by the destructor.
        if (!LinkScene(m_scene[k], defines[k], error)) return false;
    }
    m_ui = Link("", kUiVertex, kUiFragment, error);
    if (!m_ui) return false;
    m_uiScreen = glGetUniformLocation(m_ui, "uScreen");
    m_uiTex = glGetUniformLocation(m_ui, "uTex");
    return true;
}

// Uniforms that a variant's branches never read are dropped by the linker and come back as -1, so
// the tint program, for one, has no place for uFill.
bool GLPrograms::LinkScene(SceneProgram& p, const char* defines, std::string& error) {
    p.id = Link(defines, kSceneVertex, kSceneFragment, error);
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
    return true;
}

SceneProgram& GLPrograms::Use(ShaderKind kind, const RenderView& view) {
    SceneProgram& p = m_scene[static_cast<size_t>(kind)];
    glUseProgram(p.id);
    // Uniform values stay with their program when another is made current, so the view's values
    // need loading just once a frame, however often the kinds alternate. Within one frame a
    // different `view` would therefore not be noticed.
    if (p.frameSet != m_frame) {
        p.frameSet = m_frame;
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
        Color amb = RenderSettings::AmbientLight();
        glUniform3f(p.ambient, amb.r, amb.g, amb.b);
        glUniform3f(p.lightDir, view.lightDir.x, view.lightDir.y, view.lightDir.z);
        glUniform3f(p.lightColor, view.lightColor.r, view.lightColor.g, view.lightColor.b);
        glUniform3f(p.cameraPos, view.cameraPos.x, view.cameraPos.y, view.cameraPos.z);
        Color fog = RenderSettings::FogColor();
        glUniform3f(p.fogColor, fog.r, fog.g, fog.b);
        glUniform3f(p.fog, RenderSettings::FogStartDistance(), RenderSettings::FogEndDistance(),
                    RenderSettings::Fog() ? 1.0f : 0.0f);
        // The sampler reads texture unit 0, the unit left active when the viewport is cleared.
        glUniform1i(p.mainTex, 0);
    }
    return p;
}

SceneProgram& GLPrograms::UseForInterface(ShaderKind kind, const Mat4& viewProjection, const Vec3& lightDir,
                                          const Color& lightColor) {
    SceneProgram& p = m_scene[static_cast<size_t>(kind)];
    glUseProgram(p.id);
    // Frame numbers start at 1 after the first BeginFrame, so 0 never matches and the next Use
    // reloads what is overwritten here.
    p.frameSet = 0;
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    Color amb = RenderSettings::AmbientLight();
    glUniform3f(p.ambient, amb.r, amb.g, amb.b);
    glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(p.lightColor, lightColor.r, lightColor.g, lightColor.b);
    // The zero in the third component turns fog off in the shader, so the camera position and fog
    // colour can keep their old values.
    glUniform3f(p.fog, 0, 0, 0);
    glUniform1i(p.mainTex, 0);
    return p;
}

void GLPrograms::UseForBackdrop(const Color& bottom, const Color& top) {
    SceneProgram& p = m_scene[static_cast<size_t>(ShaderKind::Backdrop)];
    glUseProgram(p.id);
    // With the identity here, the positions that the vertex shader gets after aModel are already
    // clip coordinates.
    const Mat4 identity(1);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(identity));
    p.frameSet = 0; // the next frame loads its own matrices into this program again
    // uColor0 shows where the vertices' v is 0 and uColor1 where it is 1, so the quad needs v = 0
    // at its bottom edge.
    SetColor(p.color0, bottom);
    SetColor(p.color1, top);
}

const Material& GLPrograms::DefaultMaterial(ShaderKind kind) {
    // Made on first request and kept, so the reference stays good as long as this object lives.
    auto& m = m_defaults[static_cast<size_t>(kind)];
    if (!m) m = std::make_shared<Material>(Shader::Get(kind));
    return *m;
}
