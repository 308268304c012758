/*
 * Keeps copies of levels on their way over many frames and hands one over on request. A copy
 * passes through loading its template, copying the tree and making the stages' preview markers;
 * Prepare pushes it on by a budget per call, and Take finishes loading and copying at once. Levels
 * no longer wanted move to a removal queue, which is worked off before any copy advances.
 */
#include "game/LevelPreloader.h"

#include "engine/core/Scene.h"
#include "game/AssetContainer.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <algorithm>
#include <cstdint>

LevelPreloader::~LevelPreloader() {
    Clear();
}

void LevelPreloader::Clear() {
    for (Copy& c : m_copies) {
        if (SceneObject* root = c.tree ? c.tree->Root() : nullptr) root->GetScene().Destroy(root);
    }
    m_copies.clear();
    for (TreeRemoval& r : m_removals) {
        if (SceneObject* root = r.Root()) root->GetScene().Destroy(root);
    }
    m_removals.clear();
}

void LevelPreloader::Retire(SceneObject& level) {
    m_removals.emplace_back(level);
}

void LevelPreloader::HoldStagesBack(SceneObject& level) {
    const LevelController* controller = level.GetComponent<LevelController>();
    if (!controller) return;
    for (const Ref<LevelPart>& part : controller->m_levelParts) {
        // A stage that sits on the level's own object is left alone, since switching it off would
        // switch off the whole level.
        if (part && &part->GetSceneObject() != &level) part->GetSceneObject().SetActive(false);
    }
}

// The order of the tests matters: `level` and `tree` are null until the load is done, so a copy
// still loading is answered before they are touched.
bool LevelPreloader::Usable(const Copy& copy) {
    if (copy.broken) return false;
    if (copy.load && !copy.load->Done()) return true;
    return copy.level->HasTree() && (!copy.tree->Started() || copy.tree->Root());
}

void LevelPreloader::Loaded(Copy& copy, Scene& scene) {
    copy.level = copy.load->Result();
    copy.broken = !copy.level;
    if (copy.level) copy.tree = std::make_unique<TreeCopy>(copy.level->Root(), scene);
}

void LevelPreloader::FinishLoad(Copy& copy, Scene& scene) {
    // Read before Finish, so that Loaded runs once: if the load was already done, Advance has
    // called it and the tree exists.
    const bool loaded = copy.load->Done();
    copy.load->Finish();
    if (!loaded) Loaded(copy, scene);
    copy.load.reset();
}

// Does one kind of work per call. False tells Prepare that this copy needs nothing, so the next
// one may use the frame.
bool LevelPreloader::Advance(Copy& copy, Scene& scene, size_t objects) {
    if (copy.broken) return false;
    if (copy.load) {
        // The template, then the freeing of what it was read from, then the copy.
        const bool loaded = copy.load->Done();
        copy.load->Step(objects);
        if (!loaded && copy.load->Done()) Loaded(copy, scene);
        if (copy.load->Idle()) copy.load.reset();
        return true;
    }
    if (!copy.tree->Done()) {
        if (copy.tree->Step(objects) && copy.tree->Root()) HoldStagesBack(*copy.tree->Root());
        return true;
    }
    // Then the stages' preview markers, which their creation would otherwise make.
    SceneObject* root = copy.tree->Root();
    const LevelController* controller = root ? root->GetComponent<LevelController>() : nullptr;
    const size_t stages = controller ? controller->m_levelParts.size() : 0;
    if (copy.stagesWithMarkers >= stages) return false;
    // The budget is checked between stages, not within one. With 20 objects allowed and 25 markers
    // in a stage, that stage counts 26 and ends the call. Null stages cost nothing.
    for (size_t made = 0; made < objects && copy.stagesWithMarkers < stages; ++copy.stagesWithMarkers) {
        LevelPart* part = controller->m_levelParts[copy.stagesWithMarkers].Get();
        if (!part) continue;
        part->MakeShotWay();
        made += part->m_shotWay.size() + 1;
    }
    return true;
}

void LevelPreloader::Prepare(const std::vector<int>& indices, Scene& scene, size_t objects) {
    std::erase_if(m_copies, [&](Copy& c) {
        const bool keep = std::find(indices.begin(), indices.end(), c.index) != indices.end() && Usable(c);
        // A template that failed is left to its load, which reports it.
        if (c.broken) m_unreadable.push_back(c.index);
        if (!keep && c.tree && c.tree->Root()) Retire(*c.tree->Root());
        return !keep;
    });
    // Only the front removal advances, and the call ends here even if that finished it, so
    // deleting and copying do not share a frame.
    if (!m_removals.empty()) {
        if (m_removals.front().Step(objects)) m_removals.erase(m_removals.begin());
        return;
    }
    const AssetContainer* assets = AssetContainer::Instance();
    for (int index : indices) {
        if (std::any_of(m_copies.begin(), m_copies.end(), [&](const Copy& c) { return c.index == index; }))
            continue;
        if (!assets || std::find(m_unreadable.begin(), m_unreadable.end(), index) != m_unreadable.end())
            continue;
        std::string error;
        Copy copy;
        copy.index = index;
        copy.load = assets->LoadLevelInSteps(index, error);
        if (!copy.load) {
            // Remembered so that later calls do not start this load again.
            m_unreadable.push_back(index);
            continue;
        }
        m_copies.push_back(std::move(copy));
        break; // one new template per frame
    }
    // Copies advance in list order, and the first with work left takes the whole budget.
    for (Copy& c : m_copies) {
        if (Advance(c, scene, objects)) break;
    }
}

// The copy leaves the list, so a later Prepare can start a fresh one for the same index.
SceneObject* LevelPreloader::Take(int index, Scene& scene, bool& rootActive) {
    auto it = std::find_if(m_copies.begin(), m_copies.end(), [&](const Copy& c) { return c.index == index; });
    if (it == m_copies.end()) return nullptr;
    Copy copy = std::move(*it);
    m_copies.erase(it);
    // Must come before the lines below, which need the tree that only a finished load creates.
    if (copy.load) FinishLoad(copy, scene);
    if (!Usable(copy)) return nullptr;
    // Markers not made yet are made by their stages when they wake.
    if (!copy.tree->Done() && copy.tree->Step(SIZE_MAX)) HoldStagesBack(*copy.tree->Root());
    rootActive = copy.tree->SourceActive();
    return copy.tree->Root();
}
