#pragma once

#include "engine/core/Scene.h"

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
    static std::vector<std::string>* s_problemSink;
    static std::shared_ptr<Prefab> LoadPrefabFile(std::string_view path, std::string& error);
    static bool BuildScene(std::string_view name, const nlohmann::json& doc, Scene& scene,
                           std::string& error);
};
