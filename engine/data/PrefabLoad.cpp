#include "engine/data/PrefabLoad.h"

#include "engine/data/Content.h"
#include "engine/data/PrefabCache.h"

#include <algorithm>
#include <cstdint>
#include <functional>

PrefabLoad::PrefabLoad(std::string path) : m_path(std::move(path)) {
    m_toRead.push_back(m_path);
}

PrefabLoad::~PrefabLoad() {
    // A load given up part way leaves its document to be freed a share at a time by later loads.
    PrefabCache& cache = PrefabCache::Get();
    const bool was = cache.releaseLater;
    cache.releaseLater = true;
    m_build.reset();
    cache.releaseLater = was;
}

void PrefabLoad::Complete(std::shared_ptr<const Prefab> result, std::string error) {
    m_result = std::move(result);
    m_error = Content::OneLine(error);
    m_build.reset();
    m_stage = Stage::Release;
}

bool PrefabLoad::Read(bool wait) {
    PrefabCache& cache = PrefabCache::Get();
    if (cache.readAheadThreads) {
        // The worker began with the level before, seconds ago, so this hardly ever waits; that it
        // does wait keeps the frames a load takes the same on every run, however fast the worker.
        Prefab::ReadAhead(m_path);
        cache.Harvest(m_path);
    }
    // What is not read yet (no threads, or none could start): a file per step, the templates it
    // names after it.
    while (!m_toRead.empty()) {
        const std::string next = m_toRead.back();
        m_toRead.pop_back();
        if (cache.loaded.contains(next) || std::find(m_seen.begin(), m_seen.end(), next) != m_seen.end())
            continue;
        m_seen.push_back(next);
        auto it = cache.ready.find(next);
        const bool read = it == cache.ready.end();
        if (read) it = cache.ready.emplace(next, PrefabCache::ReadOne(next)).first;
        for (const std::string& p : it->second.prefabs)
            m_toRead.push_back(p);
        if (read && !wait) return false;
    }
    // The templates named, each after those it names itself, so that each builds in a step of
    // its own from copies of templates already built.
    std::vector<std::string> seen{m_path};
    std::function<void(const std::string&)> visit = [&](const std::string& path) {
        auto it = cache.ready.find(path);
        if (it == cache.ready.end()) return;
        for (const std::string& p : it->second.prefabs) {
            if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
            seen.push_back(p);
            visit(p);
            if (!cache.loaded.contains(p)) m_templates.push_back(p);
        }
    };
    visit(m_path);
    return true;
}

bool PrefabLoad::Step(size_t objects) {
    PrefabCache& cache = PrefabCache::Get();
    const bool was = cache.releaseLater;
    cache.releaseLater = true;
    const bool done = StepStage(objects);
    cache.releaseLater = was;
    return done;
}

bool PrefabLoad::StepStage(size_t objects) {
    PrefabCache& cache = PrefabCache::Get();
    if (m_stage < Stage::Release && !m_build) {
        if (auto it = cache.loaded.find(m_path); it != cache.loaded.end()) {
            Complete(it->second, {}); // loaded meanwhile by someone else
            return true;
        }
    }
    switch (m_stage) {
    case Stage::Read:
        if (Read(objects == SIZE_MAX)) m_stage = Stage::Templates;
        return false;
    case Stage::Templates:
        if (m_nextTemplate < m_templates.size()) {
            // As the file's own build would load it, inside it: a cycle reads as it would there.
            // Its faults are the file's to report, when its own build comes to them.
            std::vector<std::string>* sink = SceneLoader::s_problemSink;
            SceneLoader::s_problemSink = nullptr;
            cache.loading.push_back(m_path);
            std::string ignored;
            Prefab::Load(m_templates[m_nextTemplate++], ignored);
            cache.loading.pop_back();
            SceneLoader::s_problemSink = sink;
            return false;
        }
        {
            std::string error;
            m_build = SceneLoader::BeginTemplate(m_path, error);
            if (!m_build) {
                Complete(nullptr, error);
                return true;
            }
        }
        m_stage = Stage::Build;
        return false;
    case Stage::Build: {
        if (!SceneLoader::StepTemplate(*m_build, objects)) return false;
        std::string error;
        std::shared_ptr<Prefab> built = SceneLoader::TakeTemplate(*m_build, error);
        if (!built) {
            Complete(nullptr, error);
            return true;
        }
        // A load of the same file at once meanwhile won: keep that one, this one goes.
        auto [it, added] = cache.loaded.emplace(m_path, built);
        if (!added && built->m_root) {
            PrefabCache::TemplateScene().DestroyImmediate(built->m_root);
            built->m_root = nullptr;
        }
        Complete(it->second, {});
        return true;
    }
    case Stage::Release:
        // A small block takes about what an object's copy takes: some per object of the budget.
        if (cache.ReleaseSome(objects == SIZE_MAX ? SIZE_MAX : objects * 16)) m_stage = Stage::Done;
        return true;
    case Stage::Done:
        return true;
    }
    return true;
}

void PrefabLoad::Finish() {
    while (!Idle())
        Step(SIZE_MAX);
}
