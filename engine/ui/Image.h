#pragma once

#include "engine/ui/Graphic.h"

/// A filled rectangle: flat colour with optionally rounded corners.
class Image : public Graphic {
public:
    /// Canvas units; 0 for sharp corners.
    float CornerRadius() const { return m_cornerRadius; }
    void SetCornerRadius(float radius) { m_cornerRadius = radius; }

    void Emit(const UIElementFrame& frame, UIDrawList& out) const override;

    static void Reflect(TypeBuilder<Image>& t);

private:
    float m_cornerRadius = 0; ///< canvas units
};
