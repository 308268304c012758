#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/CarRunPrediction.h"

#include <memory>
#include <vector>

class LevelPart;
class Hero;

/// The car's footprint along the aimed arc, laid on the road under the preview markers while the
/// stage is aimed: the run the car would drive if let go now, as wide as the car. It is clear
/// where the car gets through, red where its box meets something that crashes it, orange while
/// it is in the air after a ramp. Traffic is not predicted. On the stage's object, beside its
/// `LevelPart`.
class AimBand : public Component {
public:
    std::shared_ptr<Material> m_clearMaterial;
    std::shared_ptr<Material> m_hopMaterial;
    std::shared_ptr<Material> m_blockedMaterial;
    float m_lift = 0.03f;         ///< above the road, world units
    float m_roomToSpare = 0.015f; ///< of the screen width: how far off a release may be and still get through

    bool IsShown() const { return m_shown; }
    /// The band shows a crash somewhere on the way.
    bool IsBlocked() const { return m_shown && m_prediction.FirstCrash() >= 0; }
    const CarRunPrediction& Prediction() const { return m_prediction; }
    /// The shot just let go was clear with room to spare: released `m_roomToSpare` further either
    /// way it would have got through as well. Judged at the release.
    bool HadRoomToSpare() const { return m_hadRoom; }
    /// Lays the band along the stage's markers as they stand now.
    void Trace();

    void Start() override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<AimBand>& t);

private:
    bool IsAiming() const;
    void Hide();
    void JudgeRoom();
    void Place(size_t piece, const Vec3& from, const Vec3& to, const std::shared_ptr<Material>& look);

    Ref<LevelPart> m_part;
    CarRunPrediction m_prediction;
    CarRunPrediction m_neighbour;            ///< for the releases beside the real one
    std::vector<Ref<MeshRenderer>> m_pieces; ///< made on the first aim, reused after
    size_t m_used = 0;
    bool m_shown = false;
    bool m_hadRoom = false;
    float m_width = 0;      ///< the car's, world units
    float m_roadHeight = 0; ///< where the car waits
    Vec3 m_finish{0};
    // What the shown band was traced from: the same markers and car need no new trace.
    Ref<Hero> m_tracedCar;
    Vec3 m_tracedStart{0}, m_tracedMiddle{0}, m_tracedEnd{0};
};
