#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"

#include <vector>

/// A car preview whose body fills up from the bottom with the fill shader, between two height
/// markers; used by the win window and by the shop's slots.
class CarUIFill : public Component {
public:
    std::vector<Ref<MeshRenderer>> m_mesh; ///< every mesh below the preview, found at run time
    Ref<SceneObject> m_fillMin;            ///< bottom of the car
    Ref<SceneObject> m_fillMax;            ///< top of the car
    float m_fillFactor = 0;
    bool m_forced = false;
    bool m_isOpened = false;

    /// fillFactor is the visible fraction (above 1 is full). Forced: the preview is shown wholly
    /// full (isOpened) or wholly empty, wherever it stands.
    void SetCarFill(float fillFactor, bool forced, bool isOpened);
    void GetPosition(bool forced, bool isOpened);
    void SetMinMax(float min, float max);
    void UseStandardMaterial();

    void Start() override;
    static void Reflect(TypeBuilder<CarUIFill>& t);

    /// Fill bounds far beyond any preview, for forced fills.
    static constexpr float kForcedHeight = 1e8f;

private:
    void FindMeshes();
};
