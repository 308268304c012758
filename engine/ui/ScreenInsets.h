#pragma once

/// The edges of the game's screen that the system draws over or takes touches from (a notch,
/// rounded corners, a home bar), in screen pixels. The window sets them; the interface keeps what
/// a player must press inside them (SafeAreaPanel).
struct ScreenEdges {
    float top = 0, right = 0, bottom = 0, left = 0;
    friend bool operator==(const ScreenEdges&, const ScreenEdges&) = default;
};

class ScreenInsets {
public:
    using Edges = ScreenEdges;

    static const Edges& Get() { return s_edges; }
    /// Negative or non-finite values count as 0.
    static void Set(const Edges& edges);

private:
    static inline Edges s_edges;
};
