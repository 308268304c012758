#pragma once

#include "engine/core/Scene.h"

#include <cstddef>
#include <vector>

class Camera;
class Light;
class MeshRenderer;
class SpriteRenderer;
class TrailRenderer;
class ParticleSystem;
class ContactShadow;

/// What a scene has to draw: the enabled renderers, cameras and lights of its active objects.
/// Components add themselves when enabled and leave when disabled, so a frame walks short lists
/// instead of the whole tree.
class RenderWorld : public SceneSystem {
public:
    explicit RenderWorld(Scene& scene) : m_scene(scene) {}

    template <class T> class List {
    public:
        const std::vector<T*>& Items() const { return m_items; }
        void Add(T* item, size_t& slot) {
            if (slot != kNoSlot) return;
            slot = m_items.size();
            m_items.push_back(item);
            m_slots.push_back(&slot);
        }
        void Remove(size_t& slot) {
            if (slot == kNoSlot) return;
            size_t last = m_items.size() - 1;
            m_items[slot] = m_items[last];
            m_slots[slot] = m_slots[last];
            *m_slots[slot] = slot;
            m_items.pop_back();
            m_slots.pop_back();
            slot = kNoSlot;
        }

    private:
        std::vector<T*> m_items;
        std::vector<size_t*> m_slots;
    };
    static constexpr size_t kNoSlot = static_cast<size_t>(-1);

    Scene& GetScene() const { return m_scene; }
    /// Cameras in the order they were enabled.
    std::vector<Camera*> m_cameras;
    List<Light> m_lights;
    List<MeshRenderer> m_meshes;
    List<SpriteRenderer> m_sprites;
    List<TrailRenderer> m_trails;
    List<ParticleSystem> m_particles;
    List<ContactShadow> m_shadows;

private:
    Scene& m_scene;
};
