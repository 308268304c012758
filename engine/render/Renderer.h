#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Material.h"

#include <memory>

/// Base of everything drawn with a material. Disabling the component hides it.
class Renderer : public Component {
public:
    /// The material as set, shared with every other holder; may be null (the kind's default).
    const std::shared_ptr<Material>& SharedMaterial() const { return m_material; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    /// This renderer's own material: on first use a copy of the shared one is made, so that
    /// changes to it show on this renderer only. Never null.
    Material& GetMaterial();
    /// True once GetMaterial made the copy (and no shared material was set since).
    bool HasOwnMaterial() const { return m_ownMaterial; }

    /// The shader a renderer of this kind uses when it has no material.
    virtual ShaderKind DefaultShader() const = 0;

    static void Reflect(TypeBuilder<Renderer>& t);

protected:
    std::shared_ptr<Material> m_material;
    bool m_ownMaterial = false;
};
