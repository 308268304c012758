#pragma once

#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

/// A prefab file loaded a share per step, so that a large template (a level) costs no frame more
/// than a small part of its time: the file and the templates it names are read and parsed on a
/// worker thread, best started well before (Prefab::ReadAhead; where there are no threads, one
/// file per step), each named template not built
/// yet is built in a step of its own, then the file's own tree a few objects per step and its
/// field values a few at a time; last the parsed documents are freed a share per step. The
/// result, faults included, is Prefab::Load's, and it lands in the same cache.
class PrefabLoad {
public:
    explicit PrefabLoad(std::string path);
    ~PrefabLoad();
    PrefabLoad(const PrefabLoad&) = delete;
    PrefabLoad& operator=(const PrefabLoad&) = delete;

    const std::string& Path() const { return m_path; }
    /// Does about `objects` objects' worth of work; true once the template is there or has
    /// failed. The first step waits for the worker reading the file ahead, if it is not done.
    bool Step(size_t objects);
    /// Builds the rest at once, waiting for a worker if one still reads, and frees what was read.
    void Finish();
    /// The template is there, or has failed.
    bool Done() const { return m_stage == Stage::Release || m_stage == Stage::Done; }
    /// Done, and the documents it read are freed too: nothing is left to step.
    bool Idle() const { return m_stage == Stage::Done; }
    /// Once done: the template, or null with Error() naming the file, the JSON pointer and the fault.
    std::shared_ptr<const Prefab> Result() const { return m_result; }
    const std::string& Error() const { return m_error; }

private:
    enum class Stage { Read, Templates, Build, Release, Done };
    bool StepStage(size_t objects);
    bool Read(bool wait);
    void Complete(std::shared_ptr<const Prefab> result, std::string error);

    std::string m_path;
    Stage m_stage = Stage::Read;
    std::vector<std::string> m_toRead;    ///< files still to read (no threads), the next one last
    std::vector<std::string> m_seen;      ///< files read or found read
    std::vector<std::string> m_templates; ///< named templates to build first, in build order
    size_t m_nextTemplate = 0;
    std::shared_ptr<SceneLoader::TemplateBuild> m_build; ///< the file's own template being built
    std::shared_ptr<const Prefab> m_result;
    std::string m_error;
};
