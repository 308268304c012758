#pragma once

#include <cstdint>
#include <vector>

/// GPU objects whose CPU owner went away while a GL context may still hold them. Owners retire
/// handles from anywhere; the GL backend deletes them at the start of its next frame, so no GL
/// call happens outside rendering. A handle is tagged with the context that made it: handles of
/// a context that is gone are dropped unused.
class GpuResources {
public:
    enum class Kind { Texture, Buffer, VertexArray };
    struct Retired {
        Kind kind;
        unsigned handle;
        uint32_t context;
    };

    static void Retire(Kind kind, unsigned handle, uint32_t context);
    /// Moves everything retired so far into `out` (cleared first; its capacity is reused).
    static void TakeRetired(std::vector<Retired>& out);
    /// A fresh context id for a new GL context; 0 is never given out.
    static uint32_t NewContextId();
};
