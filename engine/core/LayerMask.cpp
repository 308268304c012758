/*
 * Turns layer names into a bit mask and looks them up again only when Layers::Naming() has moved
 * on, so a layer named after the mask was built still counts.
 */
#include "engine/core/LayerMask.h"

#include "engine/core/Layers.h"

LayerMask::LayerMask(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        m_names.emplace_back(n);
}

uint32_t LayerMask::Bits() const {
    // m_naming starts at UINT64_MAX, which differs from the counter's start at 0 and so forces the
    // first lookup.
    if (m_naming != Layers::Naming()) {
        m_bits = 0;
        for (const std::string& name : m_names) {
            const int layer = Layers::NameToLayer(name);
            if (layer >= 0) m_bits |= 1u << layer;
        }
        m_naming = Layers::Naming();
    }
    return m_bits;
}
