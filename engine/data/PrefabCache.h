#pragma once

// The prefab cache, shared by the sources of engine/data only: the templates built, the files
// read ahead of their load and the files being loaded.

#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Prefab;
class Scene;

/// A file read and parsed ahead of its load, with the templates it names.
struct ReadFile {
    nlohmann::json doc;
    std::string error;
    bool ok = false;
    std::vector<std::string> prefabs; ///< the templates its objects copy or name in fields, each once
};

/// A file and every template it names, directly or through another, each once, the file first.
using ReadBundle = std::vector<std::pair<std::string, ReadFile>>;

struct PrefabCache {
    std::map<std::string, std::shared_ptr<Prefab>, std::less<>> loaded;
    std::vector<std::string> loading; ///< files being built, for cycle detection
    /// Bundles being read on a worker, by their first file.
    std::map<std::string, std::future<ReadBundle>, std::less<>> readAhead;
    /// Files read and parsed, waiting for their load.
    std::map<std::string, ReadFile, std::less<>> ready;
    bool readAheadThreads = true;
    /// While set (a load in steps), documents done with go to `released` instead of being freed
    /// at once: a level's document is thousands of small blocks.
    bool releaseLater = false;
    std::vector<nlohmann::json> released;

    static PrefabCache& Get();
    /// Templates live here: a scene that never runs hooks or ticks.
    static Scene& TemplateScene();

    /// Reads and parses one file and lists the templates it names.
    static ReadFile ReadOne(const std::string& path);
    /// The file and what it names but `built` (templates built already), for a worker: it does
    /// not look at the cache.
    static ReadBundle ReadWithTemplates(const std::string& path, const std::vector<std::string>& built);
    /// Moves what the workers finished into the ready files; with `waitFor`, first waits for the
    /// bundle of that file when one is on its way.
    void Harvest(std::string_view waitFor = {});
    /// A document done with: freed at once, or later with `releaseLater`.
    void Release(nlohmann::json&& doc);
    /// Frees about `values` JSON values of the released documents; true once none is left.
    bool ReleaseSome(size_t values);
};
