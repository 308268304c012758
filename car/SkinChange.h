#pragma once

#include "car/SkinHero.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"

/// Builds the model of the chosen skin under a mount point of the car and swaps it when the
/// skin changes.
class SkinChange : public Component {
public:
    Ref<SceneObject> m_root; ///< the mount point; the model sits at its origin
    Ref<SkinHero> m_car;     ///< the current model

    /// Builds the model of the player's stored skin.
    void Init();
    /// skinNum must name one of the asset container's skins.
    void SetSkin(int skinNum);
    /// The parking pop: at once on the last stage, 0.6 s later otherwise.
    void FinishParkingFx(bool isLastPart);
    void StartFx();
    Color GetCarColor() const;

    static void Reflect(TypeBuilder<SkinChange>& t);
};
