/*
 * Keeps one table of 32 layer names and maps between names, indices and mask bits. A rename
 * through SetName moves a counter on, and LayerMask compares that counter to learn that its cached
 * bits are stale.
 */
#include "engine/core/Layers.h"

#include <array>

namespace {
std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[8] = "Raycast";
        return n;
    }();
    return names;
}
} // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold an empty string, so an empty search would otherwise match the first of
    // them, layer 3 in the starting table.
    if (name.empty()) return -1;
    auto& n = Names();
    for (int i = 0; i < 32; ++i) {
        if (n[i] == name) return i;
    }
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string empty;
    return layer >= 0 && layer < 32 ? Names()[layer] : empty;
}

namespace {
uint64_t s_naming = 0;
}

void Layers::SetName(int layer, std::string name) {
    // An unchanged name returns before the counter moves, which keeps cached masks valid.
    if (layer < 0 || layer >= 32 || Names()[layer] == name) return;
    Names()[layer] = std::move(name);
    ++s_naming;
}

uint64_t Layers::Naming() {
    return s_naming;
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto name : names) {
        int l = NameToLayer(name);
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}
