#pragma once

/// What one frame of the renderer drew, for tests and benchmarks.
struct RenderStats {
    int drawCalls = 0;
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int transparentItems = 0;
    int uiQuads = 0;
};
