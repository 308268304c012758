#pragma once

#include "car/ParabolaController.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

#include <string>
#include <vector>

class Target;
class Hero;
class Police;
class MoveBetweenPoints;
class LineHeight;
class LevelController;

/// One shot of a level: a launch point, a parking target, three path markers for the car's arc, a
/// camera pose and the aiming preview. While the finger is down the horizontal drag bends the arc.
class LevelPart : public Component {
public:
    Ref<ParabolaController> m_parabola;
    Ref<Target> m_target;
    Ref<Transform> m_ballPoint; ///< the launch point
    Ref<Camera> m_camera;       ///< only its pose is used
    Ref<Police> m_police;       ///< started by a crash; may be empty
    Ref<Transform> m_finishPoint;
    float m_wayLimitLeft = 1.0f;
    float m_wayLimitRight = 1.0f;
    Ref<Hero> m_hero;
    std::vector<Ref<SceneObject>> m_wayPoints;              ///< start, middle and end marker under one root
    std::vector<Ref<MoveBetweenPoints>> m_movedObjectStart; ///< switched on when the stage is shown
    float m_movedObjectStartDelay = 0;                      ///< seconds
    std::vector<Ref<MoveBetweenPoints>> m_movedObjectStop;  ///< switched off in the parking zone
    std::vector<Ref<LineHeight>> m_shotWay;
    Ref<SceneObject> m_confetti;
    int m_partIndex = 0;
    bool m_isReady = false;
    float m_levelWidth = 11.0f;
    float m_targetWidth = 1.0f;
    bool m_isPartActive = false;
    int m_shotPoints = 25;
    static inline float m_touchPos = 0; ///< pixels, the latest press
    float m_sensitivity = 0;
    float m_sensitivityFactor = 9.0f;
    float deadZone = 0.9f;
    float m_shotAngle = 0;
    float m_heroStartYPos = 0;
    float m_carRotOffset = 0;
    bool m_isLast = false;
    bool m_isTramplin = false;
    /// The lesson this stage teaches once per install, by name ("bend", "traffic"); empty for none.
    std::string m_hint;

    void SpawnHero();
    void SetPos();
    void SetSkin(int skinNum);
    void ShowPart(bool isShow, bool isTargetShow);
    void StartMovedObjects();
    void StopMovedObjects();
    void SetPartActive();
    void SetPartNotActive();
    void SetReady();
    void SetShotWay(bool useLerp);
    /// Where the arc's middle and end markers head for with the pointer at `x` (pixels), and the
    /// aim that gives.
    void AimGoals(float x, Vec3& middle, Vec3& end, float& shotAngle) const;
    void HeroShot(bool isLastPart);
    void Crash() { StartPolice(); }
    void StartPolice();
    void ShowConfetti(bool isLong);
    void DestroyShotWay();
    /// Makes the preview markers unless they are made: on creation, or ahead while the level is
    /// copied and waits out of play.
    void MakeShotWay();
    void SetIsLastPart(bool isLast);
    void SetFinishPoint(Transform* point) { m_finishPoint = point; }
    void SetTouchPos(float pos) { m_touchPos = pos; }
    Vec3 GetPartCentre() const;
    Vec3 GetPartDirection() const;
    float GetRotationOffset() const;
    Vec3 GetCamPosition() const;
    Quat GetCamRotation() const;
    Transform* GetNextStartPoint() const { return m_ballPoint.Get(); }
    Vec3 GetCarPosition() const;
    Quat GetCarRotation() const;
    Vec3 GetCarVelocity() const;
    bool IsCarCrashed() const;
    bool IsReady() const { return m_isReady; }

    void Awake() override;
    void Update() override;
    static void Reflect(TypeBuilder<LevelPart>& t);

private:
    Transform* WayPoint(size_t i) const;
    Vec3 TargetPosition() const;
};
