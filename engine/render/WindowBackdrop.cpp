/*
 * Fills the window with a vertical gradient by drawing one quad that covers clip space. Paint
 * makes the quad on its first call, so the object itself can exist before there is a GL context.
 * The viewport and the disabled tests stay as Paint leaves them, for the next pass to set again.
 */
#include "engine/render/WindowBackdrop.h"

#include "engine/platform/DriverAllocationScope.h"
#include "engine/render/DynamicGeometry.h"
#include "engine/render/GLPrograms.h"
#include "engine/render/MeshInstances.h"

#include <algorithm>

WindowBackdrop::~WindowBackdrop() {
    if (!m_vao) return; // never painted: nothing to free
    DriverAllocationScope driver;
    glDeleteVertexArrays(1, &m_vao);
    glDeleteBuffers(1, &m_vbo);
}

void WindowBackdrop::Paint(GLPrograms& programs, int width, int height, const Color& bottom,
                           const Color& top) {
    if (!m_vao) MakeQuad();
    // A window size of zero still gets a viewport of one pixel.
    glViewport(0, 0, std::max(width, 1), std::max(height, 1));
    // A scissor box left on from a smaller viewport would cut off the margins.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    programs.UseForBackdrop(bottom, top);
    glBindVertexArray(m_vao);
    MeshInstances::IdentityPlacement();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

void WindowBackdrop::MakeQuad() {
    // Straight to clip space: the program's matrices are identity.
    const DynamicVertex quad[6] = {
        {{-1, -1, 0}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}}, {{1, -1, 0}, {0, 0, 1}, {1, 0}, {1, 1, 1, 1}},
        {{1, 1, 0}, {0, 0, 1}, {1, 1}, {1, 1, 1, 1}},   {{-1, -1, 0}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}},
        {{1, 1, 0}, {0, 0, 1}, {1, 1}, {1, 1, 1, 1}},   {{-1, 1, 0}, {0, 0, 1}, {0, 1}, {1, 1, 1, 1}}};
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    DynamicGeometry::PointAttribute(0, 3, offsetof(DynamicVertex, position));
    // Only locations 0 and 2 read from the buffer; the vertex's other fields are stored but unused
    // here.
    DynamicGeometry::PointAttribute(2, 2, offsetof(DynamicVertex, uv));
}
