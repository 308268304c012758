/*
 * Swaps the model mounted on the car and pulses its scale after parking. `Init` passes the saved
 * skin number to `SetSkin`, which stores the new model's SkinHero in `m_car`. The pulse and the
 * colour query both read `m_car`, so they follow whichever model is mounted.
 */
#include "car/SkinChange.h"

#include "car/CarAssets.h"
#include "car/Hero.h"
#include "effects/EffectProc.h"
#include "effects/FxScale.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefab.h"
#include "engine/render/Animator.h"
#include "persistence/Stats.h"

REGISTER_TYPE(SkinChange);

void SkinChange::Reflect(TypeBuilder<SkinChange>& t) {
    t.Field("m_root", &SkinChange::m_root).Method("StartFx", &SkinChange::StartFx);
}

void SkinChange::Init() {
    SetSkin(Stats::Instance().Skin());
}

void SkinChange::SetSkin(int skinNum) {
    Quat r = Math::Identity();
    // The new model takes over the old one's world rotation; without an old one it starts at
    // identity.
    if (m_car) {
        r = m_car->GetTransform().Rotation();
        // Destroy only takes effect at the end of the frame: take the old model off the mount
        // now, so that the mount holds a single model from here on.
        SceneObject& old = m_car->GetSceneObject();
        old.SetActive(false);
        old.GetTransform().SetParent(nullptr);
        GetScene().Destroy(&old);
        m_car = nullptr;
    }
    const CarAssets* assets = CarAssets::Current();
    // The old model is already gone here, so a bad index, such as 5 with five skins, leaves the
    // mount empty.
    if (!assets || !m_root || skinNum < 0 || static_cast<size_t>(skinNum) >= assets->Skins().size()) return;
    const auto& prefab = assets->Skins()[static_cast<size_t>(skinNum)].skinPrefab;
    if (!prefab) return;
    Transform& mount = m_root->GetTransform();
    SceneObject* model = prefab->Instantiate(mount.Position(), r, &mount);
    if (!model) return;
    model->GetTransform().SetLocalPosition(Vec3(0));
    model->GetTransform().SetLocalScale(Vec3(1));
    m_car = model->GetComponent<SkinHero>();
    if (Hero* hero = GetComponent<Hero>()) hero->SetSkin(model->GetComponentInChildren<Animator>(true));
}

void SkinChange::FinishParkingFx(bool isLastPart) {
    Invoke("StartFx", isLastPart ? 0.0f : 0.6f);
}

void SkinChange::StartFx() {
    // The model is looked up when the pulse starts, since a swap may happen during the 0.6 delay.
    if (!m_car) return;
    EffectProc* proc = EffectProc::GetProc(&m_car->GetSceneObject());
    proc->AddEffect(std::make_unique<FxScale>(1.0f, 1.25f, 0.2f, false));
    proc->AddEffect(std::make_unique<FxScale>(1.25f, 1.0f, 0.2f, false));
}

Color SkinChange::GetCarColor() const {
    return m_car ? m_car->m_carColor : Color::White();
}
