#pragma once

#include "engine/math/Math.h"

/// One arc of a path: a parabola through a start point A, a middle point B and an end point C.
/// The profile lives in the plane spanned by the chord A-C and the direction towards B, so three
/// points at one height bend sideways and a raised B makes a hop. A plain value, cheap to rebuild.
class Parabola3D {
public:
    /// The profile y = a*x^2 + b*x + c in a plane of its own.
    class Parabola2D {
    public:
        Parabola2D() = default;
        Parabola2D(float coeffA, float coeffB, float coeffC, float length);
        /// The interpolating parabola through three points; x values that coincide are nudged apart.
        Parabola2D(Vec2 A, Vec2 B, Vec2 C);

        float f(float x) const { return c + (a * x * x + b * x); }
        /// Recomputes the vertex E from a, b and c.
        void setMetadata();

        float a = 0;
        float b = 0;
        float c = 0;
        Vec2 E{0};        ///< vertex of the profile
        float Length = 0; ///< straight distance between the first and last defining points
    };

    /// An empty arc: all points zero. Set it before sampling.
    Parabola3D() = default;
    Parabola3D(const Vec3& a, const Vec3& b, const Vec3& c) { Set(a, b, c); }

    /// The points only change here, so the profile always matches them.
    void Set(const Vec3& a, const Vec3& b, const Vec3& c);
    void refreshCurve();
    void refreshCurveNormal();
    void refreshCurveClose();

    /// The point reached after `length` along the arc: A at 0, C at Length. Lengths map linearly
    /// onto the chord A-C; values outside [0, Length] extrapolate.
    Vec3 GetPositionAtLength(float length) const;

    /// Foot of the perpendicular from `point` onto the line through `origin` along the unit `direction`.
    static Vec3 ClosestPointInLine(const Vec3& origin, const Vec3& direction, const Vec3& point);

    float Length = 0; ///< |A - B| + |B - C|: the broken line, not the curve
    Vec3 A{0};
    Vec3 B{0};
    Vec3 C{0};
    Parabola2D parabola2D;
    Vec3 h{0};             ///< direction the profile is raised in, scaled by the vertex height
    bool tooClose = false; ///< the three points stand on (nearly) one vertical line
};
