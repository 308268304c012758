/*
 * Lists the `.json` files under the content root, loads each with the loader its top folder picks,
 * and gathers the faults in one report. Run drives it: JsonFiles finds and sorts the files, KindOf
 * classes them, and DropRepeats thins the finished list. A fault doesn't stop the run, so one pass
 * covers the remaining files too. While it runs, SceneLoader holds a pointer to a local list,
 * which has to be detached before Run returns.
 */
#include "engine/app/ContentCheck.h"

#include "engine/data/Content.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Material.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

enum class Kind { Scene, Template, Material, Json };

struct File {
    std::string path; ///< under the content folder, with '/'
    Kind kind;
};

// A file directly in the root has no '/', so `find` gives npos and the whole name is compared:
// `game.json` matches no folder and is only parsed as JSON.
Kind KindOf(const std::string& path) {
    auto top = path.substr(0, path.find('/'));
    if (top == "scenes") return Kind::Scene;
    if (top == "prefabs" || top == "levels") return Kind::Template;
    if (top == "materials") return Kind::Material;
    return Kind::Json;
}

std::vector<File> JsonFiles(std::vector<std::string>& problems) {
    std::vector<File> files;
    std::error_code ec;
    const fs::path& root = Content::Root();
    // The error_code forms don't throw: a listing error ends the loop, and the files found so far
    // are still checked.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        std::string rel = it->path().lexically_relative(root).generic_string();
        files.push_back({rel, KindOf(rel)});
    }
    if (ec) problems.push_back(root.string() + ": cannot be listed (" + ec.message() + ")");
    // Directory order is unspecified; sorting keeps reports the same between machines.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    return files;
}

/// A fault inside a template shows again in every file that uses it: keep the innermost one.
void DropRepeats(std::vector<std::string>& problems) {
    std::vector<std::string> kept;
    for (const std::string& p : problems) {
        // `a.json:/x: bad` drops `b.json:/y: a.json:/x: bad`, which contains it. Only strictly
        // shorter texts count, or each message would drop itself; equal ones are left to the
        // search in `kept`.
        bool repeats = std::any_of(problems.begin(), problems.end(), [&](const std::string& other) {
            return other.size() < p.size() && p.find(other) != std::string::npos;
        });
        if (!repeats && std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
    }
    problems = std::move(kept);
}

} // namespace

ContentCheck::Report ContentCheck::Run(const Options& options) {
    Report report;
    std::vector<File> files = JsonFiles(report.problems);
    // Templates first, so that a scene's fault inside one is already known by its own file.
    std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) {
        return (a.kind == Kind::Scene) < (b.kind == Kind::Scene);
    });
    bool sceneSeen = false;
    // Each fault a failed file holds, not only its first.
    std::vector<std::string> found;
    SceneLoader::CollectEveryProblem(&found);
    auto failed = [&](const std::string& error) {
        // A loader may fail without adding to the list; its single error then stands in.
        if (found.empty()) found.push_back(error);
        for (const std::string& p : found)
            report.problems.push_back(Content::OneLine(p));
        found.clear();
    };
    for (const File& f : files) {
        std::string error;
        // Anything left by the previous file would otherwise be reported under this one.
        found.clear();
        ++report.filesChecked;
        switch (f.kind) {
        case Kind::Template:
            if (!Prefab::Load(f.path, error)) failed(error);
            break;
        case Kind::Material:
            if (!Material::Load(f.path, error)) report.problems.push_back(error);
            break;
        case Kind::Json: {
            nlohmann::json doc;
            if (!Content::ReadJson(f.path, doc, error)) report.problems.push_back(error);
            break;
        }
        case Kind::Scene: {
            Scene scene(false);
            if (!SceneLoader::LoadScene(f.path, scene, error)) {
                failed(error);
            } else if (f.path == options.scene && options.gameChecks) {
                options.gameChecks(scene, report.problems);
            }
            // Set even when the load failed, so a broken scene isn't also reported as missing.
            sceneSeen = sceneSeen || f.path == options.scene;
            break;
        }
        }
    }
    if (!options.sceneFile.empty()) {
        found.clear();
        ++report.filesChecked;
        nlohmann::json doc;
        Scene scene(false);
        std::string error;
        // A parse failure skips the load, and either failure leaves its message in `error`.
        if (!Content::ReadJsonFile(options.sceneFile, doc, error) ||
            !SceneLoader::LoadSceneJson(options.sceneFile.string(), doc, scene, error))
            failed(error);
        else if (options.gameChecks)
            options.gameChecks(scene, report.problems);
    } else if (!options.scene.empty() && !sceneSeen) {
        report.problems.push_back(options.scene + ": cannot be read (no such file in the content folder)");
    }
    // `found` dies with this call, so the loader must let go of it first.
    SceneLoader::CollectEveryProblem(nullptr);
    DropRepeats(report.problems);
    return report;
}
