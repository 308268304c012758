/*
 * Registers the group's stored alpha with reflection under the name "alpha".
 */
#include "engine/ui/CanvasGroup.h"

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::m_alpha);
}

REGISTER_TYPE(CanvasGroup);
