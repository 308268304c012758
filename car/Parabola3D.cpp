#include "car/Parabola3D.h"

#include <cmath>

namespace {
float HorizontalDistance(const Vec3& p, const Vec3& q) {
    return glm::length(Vec2(p.x - q.x, p.z - q.z));
}
} // namespace

Parabola3D::Parabola2D::Parabola2D(float coeffA, float coeffB, float coeffC, float length)
    : a(coeffA), b(coeffB), c(coeffC), Length(length) {
    setMetadata();
}

Parabola3D::Parabola2D::Parabola2D(Vec2 A, Vec2 B, Vec2 C) {
    float den = (C.x - B.x) * ((A.x - B.x) * (A.x - C.x));
    if (den == 0.0f) {
        // Two points share an x: pull them apart once so the division is defined. The profile
        // that results is steep, but finite.
        A.x += 0.00001f;
        B.x += 0.00002f;
        C.x += 0.00003f;
        den = (C.x - B.x) * ((A.x - B.x) * (A.x - C.x));
    }
    a = ((A.y - B.y) * C.x + (C.y - A.y) * B.x + (B.y - C.y) * A.x) / den;
    b = -((A.y - B.y) * C.x * C.x + (C.y - A.y) * B.x * B.x + (B.y - C.y) * A.x * A.x) / den;
    // With den ordered as above, the constant term needs the minus sign for f to pass through A.
    c = -((B.x - C.x) * C.x * B.x * A.y + A.x * A.x * (C.y * B.x - B.y * C.x) +
          (C.x * C.x * B.y - B.x * B.x * C.y) * A.x) /
        den;
    setMetadata();
    Length = glm::length(C - A);
}

void Parabola3D::Parabola2D::setMetadata() {
    float xv = b / (a * -2.0f);
    E = Vec2(xv, c + (b * xv + xv * (a * xv)));
}

void Parabola3D::Set(const Vec3& a, const Vec3& b, const Vec3& c) {
    A = a;
    B = b;
    C = c;
    refreshCurve();
}

void Parabola3D::refreshCurve() {
    tooClose = HorizontalDistance(A, B) < 0.1f && HorizontalDistance(B, C) < 0.1f;
    Length = glm::length(A - B) + glm::length(B - C);
    if (tooClose) {
        refreshCurveClose();
    } else {
        refreshCurveNormal();
    }
}

void Parabola3D::refreshCurveNormal() {
    float L = glm::length(A - C);
    Vec3 u = (C - A) / L;
    Vec3 P = ClosestPointInLine(A, u, B);
    float dA = glm::length(A - P);
    float dB = glm::length(B - P);
    parabola2D = Parabola2D(Vec2(0, 0), Vec2(dA, dB), Vec2(L, 0));
    // B on the chord gives 0/0 here; sampling treats a non-finite h as "no raise".
    h = ((B - P) / dB) * parabola2D.E.y;
}

void Parabola3D::refreshCurveClose() {
    // Points stacked on one vertical line: the profile runs over x = 0, 1, 2 and carries the
    // heights of B and C above A, so the samples pass through all three heights and the arc ends
    // on C's height (joining the next arc without a jump).
    parabola2D = Parabola2D(Vec2(0, 0), Vec2(1, B.y - A.y), Vec2(2, C.y - A.y));
    h = Math::kUp;
}

Vec3 Parabola3D::GetPositionAtLength(float length) const {
    // A zero-length arc (all three points together) stays on A instead of dividing 0 by 0.
    float t = Length > 0.0f ? length / Length : 0.0f;
    if (tooClose) {
        return Vec3(A.x, A.y + parabola2D.f(t * 2.0f), A.z);
    }
    Vec3 base = A * (1.0f - t) + C * t;
    float hLength = glm::length(h);
    if (!(hLength > 0.00001f) || !std::isfinite(hLength)) return base; // flat: the straight chord
    float x = t * glm::length(C - A);
    float y = parabola2D.f(x);
    return base + (h / hLength) * y;
}

Vec3 Parabola3D::ClosestPointInLine(const Vec3& origin, const Vec3& direction, const Vec3& point) {
    return origin + direction * glm::dot(direction, point - origin);
}
