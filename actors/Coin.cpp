/*
 * Spins the coin model and, when the first collider tagged Player enters, swaps model and glow for
 * the splash and announces the pickup through the static Collected signal.
 */
#include "actors/Coin.h"

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "services/SoundsMan.h"

REGISTER_TYPE(Coin);

void Coin::Reflect(TypeBuilder<Coin>& t) {
    t.Field("m_coinObject", &Coin::m_coinObject)
        .Field("m_coinFx", &Coin::m_coinFx)
        .Field("m_splashFx", &Coin::m_splashFx)
        .Field("RotateX", &Coin::RotateX)
        .Field("RotateY", &Coin::RotateY)
        .Field("RotateZ", &Coin::RotateZ);
}

void Coin::Start() {
    m_isUsed = false;
}

void Coin::Update() {
    if (m_coinObject) m_coinObject->GetTransform().Rotate(Vec3(RotateX, RotateY, RotateZ), Space::Self);
}

void Coin::OnTriggerEnter(Collider& other) {
    if (m_isUsed || !other.GetSceneObject().CompareTag("Player")) return;
    // Set before the signal goes out, so a second Player collider entering later is turned away
    // above and the coin counts once.
    m_isUsed = true;
    if (m_splashFx) m_splashFx->SetActive(true);
    if (m_coinObject) m_coinObject->SetActive(false);
    if (m_coinFx) m_coinFx->SetActive(false);
    Collected.Raise(*this);
    SoundsMan::Play("coin");
}
