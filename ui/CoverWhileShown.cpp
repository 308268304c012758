#include "ui/CoverWhileShown.h"

#include <algorithm>

REGISTER_TYPE(CoverWhileShown);

std::vector<CoverWhileShown*> CoverWhileShown::s_shown;

void CoverWhileShown::Reflect(TypeBuilder<CoverWhileShown>& t) {
    t.Field("m_covered", &CoverWhileShown::m_covered);
}

// A scene torn down without disabling its windows leaves none behind.
CoverWhileShown::~CoverWhileShown() {
    std::erase(s_shown, this);
}

void CoverWhileShown::OnEnable() {
    s_shown.push_back(this);
    if (m_covered) m_covered->SetAlpha(0);
}

void CoverWhileShown::OnDisable() {
    std::erase(s_shown, this);
    if (!m_covered) return;
    // Another window still shown over the same display keeps it hidden.
    for (const CoverWhileShown* other : s_shown)
        if (other->m_covered == m_covered) return;
    m_covered->SetAlpha(1);
}
