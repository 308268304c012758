/*
 * Holds retired GPU handles in one shared list until a caller swaps the whole list out.
 */
#include "engine/render/GpuResources.h"

namespace {
// Never freed, so owners destroyed during static destruction can still retire handles.
std::vector<GpuResources::Retired>& Pending() {
    static auto* pending = new std::vector<GpuResources::Retired>;
    return *pending;
}
uint32_t s_lastContext = 0;
} // namespace

void GpuResources::Retire(Kind kind, unsigned handle, uint32_t context) {
    if (handle != 0 && context != 0) Pending().push_back({kind, handle, context});
}

void GpuResources::TakeRetired(std::vector<Retired>& out) {
    out.clear();
    out.swap(Pending());
}

uint32_t GpuResources::NewContextId() {
    return ++s_lastContext;
}
