/*
 * Keeps the documents that pass between reading a prefab file and building its tree.
 * ReadWithTemplates runs on a worker and returns a bundle of parsed files; Harvest moves finished
 * bundles into `ready`, from where a load takes them. Documents no longer needed come back through
 * Release, which frees them at once or queues them for ReleaseSome.
 */
#include "engine/data/PrefabCache.h"

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/data/Content.h"

#include <algorithm>
#include <chrono>

namespace {
using nlohmann::json;

void Add(const json& path, std::vector<std::string>& out) {
    if (!path.is_string()) return;
    const std::string& p = path.get_ref<const std::string&>();
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
}

/// Template paths among a component's values: the fields of template type (a path or a list).
void FieldTemplates(const json& typeName, const json& values, std::vector<std::string>& out) {
    // Values of an unknown type are passed over without a fault here; the build of the file
    // reports them.
    if (!typeName.is_string() || !values.is_object()) return;
    const TypeInfo* type = TypeRegistry::Find(typeName.get_ref<const std::string&>());
    if (!type) return;
    for (auto& [key, value] : values.items()) {
        const FieldInfo* field = type->FindField(key);
        if (!field || !field->namesTemplates) continue;
        if (value.is_array()) {
            for (const json& v : value)
                Add(v, out);
        } else {
            Add(value, out);
        }
    }
}

/// The templates a file's objects copy or name in their fields, each once.
void NamedPrefabs(const json& node, std::vector<std::string>& out) {
    // Runs before the document has been checked, so a part of the wrong shape is skipped. The
    // build names the fault later.
    if (!node.is_object()) return;
    if (auto p = node.find("prefab"); p != node.end()) Add(*p, out);
    if (auto c = node.find("components"); c != node.end() && c->is_array()) {
        for (const json& comp : *c) {
            if (comp.is_object() && comp.contains("type")) FieldTemplates(comp["type"], comp, out);
        }
    }
    if (auto o = node.find("overrides"); o != node.end() && o->is_array()) {
        for (const json& spec : *o) {
            if (spec.is_object() && spec.contains("type") && spec.contains("values"))
                FieldTemplates(spec["type"], spec["values"], out);
        }
    }
    if (auto c = node.find("children"); c != node.end() && c->is_array()) {
        for (const json& child : *c)
            NamedPrefabs(child, out);
    }
}
} // namespace

PrefabCache& PrefabCache::Get() {
    // Allocated once and never deleted, so it can still be used by destructors that run at program
    // exit.
    static PrefabCache* cache = new PrefabCache;
    return *cache;
}

Scene& PrefabCache::TemplateScene() {
    static Scene* scene = new Scene(false);
    return *scene;
}

ReadFile PrefabCache::ReadOne(const std::string& path) {
    ReadFile r;
    r.ok = Content::ReadJson(path, r.doc, r.error);
    if (r.ok) NamedPrefabs(r.doc, r.prefabs);
    return r;
}

ReadBundle PrefabCache::ReadWithTemplates(const std::string& path, const std::vector<std::string>& built) {
    ReadBundle bundle;
    bundle.emplace_back(path, ReadOne(path));
    // The bundle grows while it is walked, which makes this a breadth-first search. If A names B
    // and C, and B names C, the rounds give A, then A B C, and C is not read again. Files that
    // name each other end the same way.
    for (size_t i = 0; i < bundle.size(); ++i) {
        // A copy, not a reference: emplace_back below may move the bundle's entries to new memory.
        const std::vector<std::string> named = bundle[i].second.prefabs;
        for (const std::string& p : named) {
            if (std::find(built.begin(), built.end(), p) != built.end()) continue;
            if (std::none_of(bundle.begin(), bundle.end(), [&](const auto& f) { return f.first == p; }))
                bundle.emplace_back(p, ReadOne(p));
        }
    }
    return bundle;
}

void PrefabCache::Harvest(std::string_view waitFor) {
    for (auto it = readAhead.begin(); it != readAhead.end();) {
        // For the wanted bundle the zero-time poll is skipped, so get() below blocks until its
        // worker is done. Other bundles are taken only if they have finished.
        const bool wanted = !waitFor.empty() && it->first == waitFor;
        if (!wanted && it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        for (auto& [path, file] : it->second.get()) {
            // Two bundles may both hold a file they name. The first one harvested stays and the
            // second copy is released.
            if (!loaded.contains(path) && !ready.contains(path)) {
                ready.emplace(path, std::move(file));
            } else {
                Release(std::move(file.doc)); // built meanwhile
            }
        }
        it = readAhead.erase(it);
    }
}

void PrefabCache::Release(nlohmann::json&& doc) {
    if (releaseLater && (doc.is_object() || doc.is_array())) {
        released.push_back(std::move(doc));
    } else {
        // Moving into a local frees the memory when the scope ends and leaves the caller's value
        // null.
        nlohmann::json gone = std::move(doc);
    }
}

bool PrefabCache::ReleaseSome(size_t values) {
    constexpr size_t kWhole = 16; ///< smaller containers are freed in one go
    // The last value in goes first, so the members of a hollowed container are freed before older
    // documents.
    for (size_t freed = 0; freed < values && !released.empty();) {
        nlohmann::json value = std::move(released.back());
        released.pop_back();
        if (value.size() > kWhole) {
            // Hollowed out: its members are freed in later rounds, then the rest of it goes here.
            if (value.is_array()) {
                for (nlohmann::json& v : value)
                    released.push_back(std::move(v));
            } else {
                for (auto& [key, v] : value.items())
                    released.push_back(std::move(v));
            }
        }
        // Moved-out members still count in size(): an array of 100 numbers adds 101 here, and each
        // number adds 2 when its own turn comes. The sum rises by at least 1 per round, and one
        // large container can overshoot `values`.
        freed += 1 + value.size();
    }
    return released.empty();
}
