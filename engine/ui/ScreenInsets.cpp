/*
 * Keeps the screen's edge insets, turning every negative, infinite or NaN value into 0.
 */
#include "engine/ui/ScreenInsets.h"

#include <cmath>

namespace {
float Clean(float v) {
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}
} // namespace

void ScreenInsets::Set(const Edges& edges) {
    s_edges = {Clean(edges.top), Clean(edges.right), Clean(edges.bottom), Clean(edges.left)};
}
