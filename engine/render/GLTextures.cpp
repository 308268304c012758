/*
 * Gives each engine texture a GL texture on first use and uploads its pixels again when its
 * version changes. The handle, its context and the uploaded version are kept in the Texture
 * itself, while m_bound remembers the current binding so that Bind can skip repeats. Handle may
 * create, upload and so rebind, which is why every bind made there or in Upload is recorded in
 * m_bound.
 */
#include "engine/render/GLTextures.h"

#include "engine/platform/DriverAllocationScope.h"
#include "engine/platform/GLDialect.h"
#include "engine/render/Texture.h"

namespace {

/// Glyph coverage as white RGBA with the coverage as alpha, for contexts without swizzles.
void ExpandAlpha(const std::vector<uint8_t>& coverage, std::vector<uint8_t>& rgba) {
    // A coverage of 128 becomes 255, 255, 255, 128.
    rgba.resize(coverage.size() * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
}

} // namespace

GLTextures::~GLTextures() {
    if (!m_white) return; // no Init, no context: GL may not be called
    DriverAllocationScope driver;
    glDeleteTextures(1, &m_white);
}

void GLTextures::Init(uint32_t context) {
    m_context = context;
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    // White leaves the colour it is multiplied with unchanged, so untextured draws can use the
    // same shader.
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // GL's default minifying filter needs mipmaps, and without them the texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GLuint GLTextures::Handle(const Texture* t) {
    if (!t) return m_white;
    // A handle from another context means nothing here, so the texture gets a new one; its old
    // handle is overwritten, not deleted.
    if (t->m_gpuContext != m_context || t->m_gpuHandle == 0) {
        GLuint h = 0;
        glGenTextures(1, &h);
        t->m_gpuHandle = h;
        t->m_gpuContext = m_context;
        t->m_gpuVersion = 0;
        glBindTexture(GL_TEXTURE_2D, h);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        m_bound = h;
    }
    if (t->m_gpuVersion != t->Version()) Upload(*t);
    return t->m_gpuHandle;
}

void GLTextures::Upload(const Texture& t) {
    glBindTexture(GL_TEXTURE_2D, t.m_gpuHandle);
    m_bound = t.m_gpuHandle;
    // Rows of Alpha8 are one byte per pixel. With GL's default alignment of 4, a row 5 wide would
    // be read as 8 bytes and the glyphs would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Given null, GL allocates the storage and leaves its contents undefined.
    const void* px = t.Pixels().empty() ? nullptr : t.Pixels().data();
    if (t.PixelFormat() == Texture::Format::Alpha8) {
        // Glyph coverage: white with the coverage as alpha, tinted by the quad's colour.
        if (GLDialect::HasTextureSwizzle()) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.Width(), t.Height(), 0, GL_RED, GL_UNSIGNED_BYTE, px);
            // Red, green and blue read as 1 and alpha reads the stored red channel, the same
            // result as ExpandAlpha at a quarter of the memory.
            GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        } else {
            ExpandAlpha(t.Pixels(), m_expanded);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         m_expanded.empty() ? nullptr : m_expanded.data());
        }
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
    t.m_gpuVersion = t.Version();
}

void GLTextures::Bind(const Texture* t) {
    // Has to come before the comparison: it may itself bind the texture, and then nothing is left
    // to do.
    GLuint h = Handle(t);
    if (h != m_bound) {
        glBindTexture(GL_TEXTURE_2D, h);
        m_bound = h;
    }
}
