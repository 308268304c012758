/*
 * Writes one Euler angle per tick from the eased progress kept by Effect.
 */
#include "effects/FxRotate.h"

#include "engine/core/SceneObject.h"

FxRotate::FxRotate(Axis axis, float from, float to, bool localPos, float fxTime, bool _next)
    : Effect(fxTime, _next), m_axis(axis), m_from(from), m_to(to), m_localPos(localPos) {}

void FxRotate::Update() {
    SceneObject* o = GetTargetObj();
    if (!o) return;
    // From 0 to 90, half the time gives sin(45°) * 90, about 63.6; the end uses m_to itself, free
    // of rounding.
    const float angle = IsEnd() ? m_to : m_from + GetCoeff() * (m_to - m_from);
    SetEulerAxis(o->GetTransform(), m_axis, angle, m_localPos);
}
