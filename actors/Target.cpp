#include "actors/Target.h"

#include "game/Game.h"
#include "game/LevelController.h"

REGISTER_TYPE(Target);

void Target::Reflect(TypeBuilder<Target>& t) {
    t.Field("m_people", &Target::m_people).Field("m_rotateSpeed", &Target::m_rotateSpeed);
}

bool Target::CheckTargets(float accuracy, bool) const {
    Game* game = Game::Instance();
    LevelController* level = game ? game->m_levelController.Get() : nullptr;
    if (!level) return false;
    return glm::distance(level->GetCarPosition(), GetTransform().Position()) < accuracy;
}

// The passenger figures come with their own component; until then every group is variant 0.
int Target::GetCharIndex() const {
    return 0;
}

void Target::FinishParkingFx(const std::vector<int>&) {}

void Target::GameoverParkingFx() {}

void Target::Crash(const Vec3&, int, const std::vector<int>&, const Vec3&) {}
