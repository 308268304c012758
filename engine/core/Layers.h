#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The 32 named layers. Unnamed layers have an empty name.
class Layers {
public:
    /// -1 when no layer has the name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer);
    static void SetName(int layer, std::string name);
    /// Moves on whenever a layer is renamed (a scene file names its layers as it loads).
    static uint64_t Naming();
    /// A mask with the bits of the named layers; unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    static constexpr uint32_t kAll = 0xFFFFFFFFu;
};
