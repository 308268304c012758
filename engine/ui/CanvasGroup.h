#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

/// Fades everything on its object and below: the alpha multiplies into their colours.
class CanvasGroup : public Component {
public:
    float Alpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }

    static void Reflect(TypeBuilder<CanvasGroup>& t);

private:
    float m_alpha = 1; ///< 0..1
};
