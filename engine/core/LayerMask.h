#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

/// A mask of named layers looked up once, and again only after a layer is renamed: cheap to ask
/// for every frame, where Layers::GetMask compares names on each call.
class LayerMask {
public:
    LayerMask(std::initializer_list<std::string_view> names);
    /// The bits of the named layers as the layers are named now; unknown names add nothing.
    uint32_t Bits() const;

private:
    std::vector<std::string> m_names;
    mutable uint32_t m_bits = 0;
    mutable uint64_t m_naming = UINT64_MAX; ///< Layers::Naming() when m_bits was looked up
};
