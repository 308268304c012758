#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

#include <vector>

class Rigidbody;

/// One passenger figure: shows one of its interchangeable variants and can turn into a ragdoll
/// (for good: a figure thrown out of a crashed car never stands up again).
class Character : public Component {
public:
    std::vector<Ref<SceneObject>> m_objects; ///< the figure variants; exactly one is shown
    bool m_useOnStart = true;                ///< pick and show a random variant at start-up
    int m_indexRandom = 0;
    bool m_isRagdoll = false;

    void RandomIndex();
    void EnableObject(int index);
    void RagdollEnable(bool isEnable);
    void EnableColliders();
    void AddVelocity(const Vec3& moveWay, const Vec3& rotate);
    void DisableAnimator();
    int GetCharIndex() const { return m_indexRandom; }

    void Start() override;
    static void Reflect(TypeBuilder<Character>& t);

private:
    /// The bodies on this object and its active children.
    std::vector<Rigidbody*> RagdollBodies() const;
};
