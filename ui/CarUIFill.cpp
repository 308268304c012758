/*
 * Drives the fill shader on the meshes of a car preview. SetCarFill stores the request, has
 * GetPosition collect the meshes and set shader and height bounds, then writes the fraction.
 * UseStandardMaterial swaps in the day shader until the next SetCarFill.
 */
#include "ui/CarUIFill.h"

#include "engine/render/Material.h"
#include "game/AssetContainer.h"

REGISTER_TYPE(CarUIFill);

void CarUIFill::Reflect(TypeBuilder<CarUIFill>& t) {
    t.Field("m_fillMin", &CarUIFill::m_fillMin)
        .Field("m_fillMax", &CarUIFill::m_fillMax)
        .Field("m_fillFactor", &CarUIFill::m_fillFactor)
        .Field("m_forced", &CarUIFill::m_forced)
        .Field("m_isOpened", &CarUIFill::m_isOpened);
}

void CarUIFill::Start() {
    // If SetCarFill ran before Start, the fields already hold its values and this repeats the same
    // state.
    SetCarFill(m_fillFactor, m_forced, m_isOpened);
}

void CarUIFill::FindMeshes() {
    m_mesh.clear();
    for (MeshRenderer* r : GetSceneObject().GetComponentsInChildren<MeshRenderer>(true))
        m_mesh.emplace_back(r);
}

void CarUIFill::GetPosition(bool forced, bool isOpened) {
    FindMeshes();
    AssetContainer* assets = AssetContainer::Instance();
    // Bounds are world heights read at this moment, so a preview that moves later needs another
    // call. Missing markers give 0 and 1.
    float minY = m_fillMin ? m_fillMin->GetTransform().Position().y : 0;
    float maxY = m_fillMax ? m_fillMax->GetTransform().Position().y : 1;
    if (forced) {
        // Previews stand anywhere on the canvas, so a fixed height cannot mean "above the car":
        // the bounds go far above every preview (full) or far below it (empty).
        minY = maxY = isOpened ? kForcedHeight : -kForcedHeight;
    }
    for (auto& r : m_mesh) {
        if (!r) continue;
        Material& m = r->GetMaterial();
        if (assets && assets->m_filledShader) m.SetShader(assets->m_filledShader);
        m.SetFloat("_MinY", minY);
        m.SetFloat("_MaxY", maxY);
    }
}

void CarUIFill::SetCarFill(float fillFactor, bool forced, bool isOpened) {
    m_fillFactor = fillFactor;
    m_forced = forced;
    m_isOpened = isOpened;
    // This must come before the loop, because it rebuilds m_mesh and sets the shader that reads
    // the fraction.
    GetPosition(forced, isOpened);
    for (auto& r : m_mesh) {
        if (r) r->GetMaterial().SetFloat("_Fill", fillFactor);
    }
}

void CarUIFill::SetMinMax(float min, float max) {
    // Works on meshes found earlier, so it does nothing before the first search, and the next
    // SetCarFill overwrites these bounds.
    for (auto& r : m_mesh) {
        if (!r) continue;
        r->GetMaterial().SetFloat("_MinY", min);
        r->GetMaterial().SetFloat("_MaxY", max);
    }
}

void CarUIFill::UseStandardMaterial() {
    FindMeshes();
    AssetContainer* assets = AssetContainer::Instance();
    if (!assets || !assets->m_dayShader) return;
    for (auto& r : m_mesh) {
        if (r) r->GetMaterial().SetShader(assets->m_dayShader);
    }
}
