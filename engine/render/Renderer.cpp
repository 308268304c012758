/*
 * Lets a renderer draw with a shared material until GetMaterial gives it a private one.
 */
#include "engine/render/Renderer.h"

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    m_material = std::move(material);
    m_ownMaterial = false;
}

Material& Renderer::GetMaterial() {
    // The flag makes later calls return the same copy.
    if (!m_ownMaterial) {
        m_material =
            m_material ? m_material->Clone() : std::make_shared<Material>(Shader::Get(DefaultShader()));
        m_ownMaterial = true;
    }
    return *m_material;
}

void Renderer::Reflect(TypeBuilder<Renderer>& t) {
    t.Field("material", &Renderer::m_material);
}

REGISTER_TYPE(Renderer);
