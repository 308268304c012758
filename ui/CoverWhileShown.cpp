#include "ui/CoverWhileShown.h"

#include "engine/core/Scene.h"

REGISTER_TYPE(CoverWhileShown);

void CoverWhileShown::Reflect(TypeBuilder<CoverWhileShown>& t) {
    t.Field("m_covered", &CoverWhileShown::m_covered);
}

void CoverWhileShown::OnEnable() {
    if (m_covered) m_covered->SetAlpha(0);
}

void CoverWhileShown::OnDisable() {
    if (!m_covered) return;
    // Another window still shown over the same display keeps it hidden.
    for (const CoverWhileShown* other : GetScene().FindObjectsOfType<CoverWhileShown>()) {
        if (other != this && other->m_covered == m_covered && other->IsActiveAndEnabled()) return;
    }
    m_covered->SetAlpha(1);
}
