#pragma once

#include "engine/core/Scene.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

class Prefab;

/// Builds object trees from JSON content files. Every error names the file, the JSON pointer of
/// the offending value and the fault; nothing is half-built into a scene on failure.
class SceneLoader {
public:
    /// A scene file: {"objects": [node, ...]} (optionally "layers": {"8": "Raycast"}).
    static bool LoadScene(std::string_view path, Scene& scene, std::string& error);
    /// The same from text already read (tests, tools); `name` is used in messages.
    static bool LoadSceneText(std::string_view name, std::string_view text, Scene& scene, std::string& error);
    /// The same from a document already parsed.
    static bool LoadSceneJson(std::string_view name, const nlohmann::json& doc, Scene& scene,
                              std::string& error);

    /// While set, a file that fails to load adds each of its faults to `sink`, not only the first
    /// that `error` names (the loader reads on past a fault where it can). Null stops it.
    static void CollectEveryProblem(std::vector<std::string>* sink);

private:
    friend class Prefab;
    friend class PrefabLoad;
    /// A prefab file's template being built from its parsed document a share at a time.
    class TemplateBuild;
    static std::vector<std::string>* s_problemSink;
    static std::shared_ptr<Prefab> LoadPrefabFile(std::string_view path, std::string& error);
    /// The build of a prefab file's template from its document (read ahead, or read now); null
    /// with the fault when it cannot be read or would close a cycle of templates.
    static std::shared_ptr<TemplateBuild> BeginTemplate(std::string_view path, std::string& error);
    /// Up to about `objects` objects (or field values) more; true once the build is over.
    static bool StepTemplate(TemplateBuild& build, size_t objects);
    /// The template of a build that is over, or null with its first fault.
    static std::shared_ptr<Prefab> TakeTemplate(TemplateBuild& build, std::string& error);
    static bool BuildScene(std::string_view name, const nlohmann::json& doc, Scene& scene,
                           std::string& error);
};
