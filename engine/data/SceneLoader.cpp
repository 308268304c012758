/*
 * Turns parsed JSON into object trees, for scenes and for prefab templates. A FileBuilder first
 * creates the objects with their components, then applies field values and overrides, so that a
 * value may refer to an object further down the document. A scene is built in one call and
 * activated at the end; a template goes through a TemplateBuild in steps, without a limit from
 * Prefab::Load or a share at a time from PrefabLoad. Templates use the PrefabCache: documents read
 * ahead are taken before a file is read, and its `loading` list catches files that copy each
 * other.
 */
#include "engine/data/SceneLoader.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/data/Content.h"
#include "engine/data/Prefab.h"
#include "engine/data/PrefabCache.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <future>
#include <map>
#include <system_error>

using nlohmann::json;

namespace {

// An empty pointer means the whole document. Otherwise the pointer brings its own leading slash,
// as in "a.json:/children/0".
std::string Where(const std::string& file, const std::string& pointer) {
    return pointer.empty() ? file : file + ":" + pointer;
}

/// Deepest tree of objects a file may build, counting the copied templates inside it.
constexpr int kMaxTreeDepth = 64;
/// Templates loading templates (not copies of them) may chain this many files.
constexpr size_t kMaxTemplateChain = 32;
constexpr size_t kMaxNameBytes = 256;

// Counts levels, not objects: a lone object gives 1, and a root with a child that has a child
// gives 3.
int TreeHeight(const SceneObject& obj) {
    int below = 0;
    for (Transform* child : obj.GetTransform().Children())
        below = std::max(below, TreeHeight(child->GetSceneObject()));
    return below + 1;
}

// A key missing from this list makes BuildObject reject the object, so a new key has to be added
// here as well as read there or in ReadHeader.
const char* const kNodeKeys[] = {"name",  "active",     "tag",      "layer",  "position", "rotation",
                                 "scale", "components", "children", "prefab", "overrides"};

// Works in two phases: BuildSome until it returns true, then ApplySome. The queues hold raw
// pointers into the JSON document and to the objects made, so the document must stay in place,
// unchanged, until both phases are over.
class FileBuilder : public LoadContext {
public:
    FileBuilder(std::string file, Scene& scene) : m_file(std::move(file)), m_scene(scene) {}

    SceneObject* m_singleRoot = nullptr; ///< prefab files: paths start here
    std::vector<SceneObject*> m_roots;   ///< scene files: paths start with a root's name
    std::string m_error;

    // Finds the object a field value refers to. In a scene, "Player/Gun" splits into the root name
    // "Player" and the child path "Gun". When several roots share a name, the search goes on to
    // the next one if the child is not found under the first.
    SceneObject* ResolveObject(std::string_view path, std::string& error) override {
        SceneObject* found = nullptr;
        if (m_singleRoot) {
            found = (path.empty() || path == ".") ? m_singleRoot : m_singleRoot->FindChild(path);
        } else {
            size_t slash = path.find('/');
            std::string_view head = path.substr(0, slash);
            for (SceneObject* r : m_roots) {
                if (r->Name() != head) continue;
                found = slash == std::string_view::npos ? r : r->FindChild(path.substr(slash + 1));
                if (found) break;
            }
        }
        if (!found) error = "no object at '" + std::string(path) + "'";
        return found;
    }

    std::shared_ptr<const Prefab> LoadPrefab(std::string_view path, std::string& error) override {
        return Prefab::Load(path, error);
    }

    std::vector<std::string> m_problems; ///< every fault, the first of them in m_error
    bool m_rootFailed = false;           ///< a fault stopped the reading of a root object

    // Always returns false, so that a caller can record a fault and leave in one statement.
    // Reading often goes on after a fault, hence the list of problems beside the first message.
    bool Fail(const std::string& pointer, const std::string& message) {
        m_problems.push_back(Where(m_file, pointer) + ": " + message);
        if (m_error.empty()) m_error = m_problems.back();
        return false;
    }

    /// An object of the file to build, with the objects below it. `depth`: 1 for a root object.
    void Push(const json& node, std::string ptr, Transform* parent, int depth = 1) {
        // Keeps the node's address, not a copy of it.
        m_nodes.push_back({&node, std::move(ptr), parent, depth});
    }
    /// Builds the objects pushed, in file order, until about `objects` objects are made (a copied
    /// template counts all of its own); true once none is left.
    bool BuildSome(size_t objects) {
        // The budget is checked between objects, never inside one: with a budget of 10, a copied
        // template of 50 objects is still made whole and then ends the step. A node rejected
        // before its object exists counts 0.
        size_t made = 0;
        while (!m_nodes.empty() && made < objects) {
            // Taken off the list before it is built, because BuildOne pushes the children onto the
            // same vector and may move its storage.
            PendingNode next = std::move(m_nodes.back());
            m_nodes.pop_back();
            made += BuildOne(next);
        }
        return m_nodes.empty();
    }
    /// Applies the field values and overrides read, about `count` at a time; true once all are.
    bool ApplySome(size_t count) {
        // One index runs over both lists, component values first and overrides after them. With 3
        // component entries and 2 overrides, index 4 is the second override. Being a member, it
        // lets the next call go on where this one stopped.
        for (size_t done = 0; done < count && m_applied < m_pending.size() + m_overrides.size(); ++done) {
            const size_t i = m_applied++;
            if (i < m_pending.size()) {
                const Pending& p = m_pending[i];
                // The call stands to the left of && so that it still runs after an earlier
                // failure; the other way round, later faults would go unreported.
                m_applyOk = ApplyValues(*p.component, *p.values, p.pointer, true) && m_applyOk;
            } else {
                m_applyOk = ApplyOverride(m_overrides[i - m_pending.size()]) && m_applyOk;
            }
        }
        return m_applied == m_pending.size() + m_overrides.size();
    }
    bool ApplyFields() {
        ApplySome(SIZE_MAX);
        return m_applyOk;
    }

private:
    struct PendingNode {
        const json* node;
        std::string ptr;
        Transform* parent;
        int depth;
    };
    struct Pending {
        Component* component;
        const json* values;
        std::string pointer;
    };
    struct Override {
        SceneObject* instance;
        const json* spec;
        std::string pointer;
    };

    /// One object: its template copy or a new object, its header and components; its children
    /// are pushed to come next. The objects made.
    size_t BuildOne(const PendingNode& n) {
        bool whole = true;
        const size_t made = BuildObject(n, whole);
        // Only a half-read root sets this. When a child is half-read, the values of the other
        // objects are still applied, so that their faults are collected too.
        if (!n.parent && !whole) m_rootFailed = true;
        return made;
    }
    /// BuildOne's work; `whole` false when the object is left half-read (a fault stopped it).
    size_t BuildObject(const PendingNode& n, bool& whole) {
        // Stays false on each early return and turns true only at the end. A faulty component does
        // not end the reading, so it leaves `whole` alone; its fault is in m_problems.
        whole = false;
        const json& node = *n.node;
        const std::string& ptr = n.ptr;
        // The comma operator records the fault and then returns 0, the number of objects made.
        // Returns further down, once the object exists, give `made` instead.
        if (!node.is_object()) return Fail(ptr, "expected an object"), 0;
        for (auto& [key, value] : node.items()) {
            if (std::find(std::begin(kNodeKeys), std::end(kNodeKeys), key) == std::end(kNodeKeys)) {
                return Fail(ptr + "/" + key, "unknown key of an object"), 0;
            }
        }
        SceneObject* obj = nullptr;
        size_t made = 1;
        if (node.contains("prefab")) {
            const json& p = node["prefab"];
            if (!p.is_string()) return Fail(ptr + "/prefab", "expected the path of a prefab file"), 0;
            std::string err;
            auto prefab = Prefab::Load(p.get<std::string>(), err);
            if (!prefab) return Fail(ptr + "/prefab", err), 0;
            // The template's root takes the place of this object, so its own level is not counted
            // twice. At depth 3 a template 62 levels high gives 3 - 1 + 62 = 64 and fits; one of
            // 63 levels is refused.
            if (n.depth - 1 + TreeHeight(prefab->Root()) > kMaxTreeDepth)
                return Fail(ptr + "/prefab", TooDeep()), 0;
            obj = CloneTree(prefab->Root(), m_scene, n.parent);
            made = prefab->ObjectCount();
        } else {
            if (node.contains("overrides")) return Fail(ptr + "/overrides", "overrides need a prefab"), 0;
            obj = m_scene.CreateObject("Object", n.parent);
        }
        // Noted before the header is read, so that a root whose reading fails further down is
        // still found and destroyed by the clean-up.
        if (!n.parent) m_roots.push_back(obj);
        if (!ReadHeader(*obj, node, ptr)) return made;
        if (node.contains("components")) {
            const json& comps = node["components"];
            if (!comps.is_array()) return Fail(ptr + "/components", "expected an array"), made;
            for (size_t i = 0; i < comps.size(); ++i) {
                // The rest are still read, so that a check of the file finds each fault at once.
                AddComponent(*obj, comps[i], ptr + "/components/" + std::to_string(i));
            }
        }
        if (node.contains("overrides")) {
            const json& ov = node["overrides"];
            if (!ov.is_array()) return Fail(ptr + "/overrides", "expected an array"), made;
            for (size_t i = 0; i < ov.size(); ++i)
                m_overrides.push_back({obj, &ov[i], ptr + "/overrides/" + std::to_string(i)});
        }
        if (node.contains("children")) {
            const json& children = node["children"];
            if (!children.is_array()) return Fail(ptr + "/children", "expected an array"), made;
            // An object on level 64 is allowed, but it may have no children. An empty array passes
            // at any level.
            if (!children.empty() && n.depth >= kMaxTreeDepth)
                return Fail(ptr + "/children", TooDeep()), made;
            // Last first: the first child is built next, as a walk of the file would.
            for (size_t i = children.size(); i-- > 0;)
                Push(children[i], ptr + "/children/" + std::to_string(i), &obj->GetTransform(), n.depth + 1);
        }
        whole = true;
        return made;
    }

    static std::string TooDeep() {
        return "objects nested deeper than " + std::to_string(kMaxTreeDepth) + " levels";
    }

    // ReadVecN gets the address of x and a count of 3, so Vec3 must keep its three components side
    // by side in that order. The pointer in `e` is added to the key, to name the place inside the
    // value.
    bool ReadVec(const json& node, const char* key, const std::string& ptr, Vec3& out) {
        FieldError e;
        if (!detail::ReadVecN(node[key], &out.x, 3, e)) return Fail(ptr + "/" + key + e.pointer, e.message);
        return true;
    }

    // Sets only what the document gives. For a template copy, a missing key therefore keeps the
    // value copied from the template; for a new object it keeps the default. The first fault ends
    // the reading, and the object's components and children are then not read.
    bool ReadHeader(SceneObject& obj, const json& node, const std::string& ptr) {
        if (node.contains("name")) {
            if (!node["name"].is_string()) return Fail(ptr + "/name", "expected a string");
            std::string name = node["name"].get<std::string>();
            if (name.size() > kMaxNameBytes)
                return Fail(ptr + "/name",
                            "a name may be at most " + std::to_string(kMaxNameBytes) + " bytes");
            // The slash separates names in object paths, so a name holding one could not be
            // reached by ResolveObject.
            if (name.find('/') != std::string::npos) return Fail(ptr + "/name", "a name may not contain '/'");
            obj.SetName(name);
        }
        if (node.contains("active")) {
            if (!node["active"].is_boolean()) return Fail(ptr + "/active", "expected true or false");
            obj.SetActive(node["active"].get<bool>());
        }
        if (node.contains("tag")) {
            if (!node["tag"].is_string()) return Fail(ptr + "/tag", "expected a string");
            if (node["tag"].get_ref<const std::string&>().size() > kMaxNameBytes)
                return Fail(ptr + "/tag", "a tag may be at most " + std::to_string(kMaxNameBytes) + " bytes");
            obj.SetTag(node["tag"].get<std::string>());
        }
        if (node.contains("layer")) {
            const json& l = node["layer"];
            // Stays -1 unless a case below sets it, so a number such as 40 or 2.5, or a value of
            // another type, ends in the same fault. The range is tested as long long, before the
            // value is narrowed to int.
            int layer = -1;
            if (l.is_number_integer() && l.get<long long>() >= 0 && l.get<long long>() <= 31)
                layer = l.get<int>();
            if (l.is_string()) layer = Layers::NameToLayer(l.get<std::string>());
            if (layer < 0 || layer > 31)
                return Fail(ptr + "/layer", "expected a layer name or a number 0..31");
            obj.SetLayer(layer);
        }
        Transform& t = obj.GetTransform();
        Vec3 v;
        if (node.contains("position")) {
            if (!ReadVec(node, "position", ptr, v)) return false;
            t.SetLocalPosition(v);
        }
        if (node.contains("rotation")) {
            if (!ReadVec(node, "rotation", ptr, v)) return false;
            // Content gives the rotation as three angles, which are turned into a quaternion here.
            t.SetLocalRotation(Math::Euler(v));
        }
        if (node.contains("scale")) {
            if (!ReadVec(node, "scale", ptr, v)) return false;
            t.SetLocalScale(v);
        }
        return true;
    }

    // Creates the component but only queues its values, since they may refer to objects not built
    // yet. The entry keeps the address of the whole JSON object, "type" included, which is why
    // ApplyValues is later told to skip that key.
    bool AddComponent(SceneObject& obj, const json& comp, const std::string& ptr) {
        if (!comp.is_object()) return Fail(ptr, "expected an object with a \"type\"");
        if (!comp.contains("type") || !comp["type"].is_string())
            return Fail(ptr + "/type", "expected a component type name");
        std::string typeName = comp["type"].get<std::string>();
        if (typeName == "Transform")
            return Fail(ptr + "/type", "the transform is set with position, rotation and scale");
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type || !type->IsComponent()) return Fail(ptr + "/type", "unknown component '" + typeName + "'");
        Component* c = obj.AddComponent(*type);
        m_pending.push_back({c, &comp, ptr});
        return true;
    }

    // Sets the fields that the JSON names and leaves the others as they are. An unknown field or a
    // bad value is recorded and the loop goes on with the next key. With `skipType` false, as for
    // overrides, "type" is looked up like any other field name.
    bool ApplyValues(Component& c, const json& values, const std::string& ptr, bool skipType) {
        if (!values.is_object()) return Fail(ptr, "expected an object of field values");
        const TypeInfo& type = *c.Type();
        bool ok = true;
        for (auto& [key, value] : values.items()) {
            if (skipType && key == "type") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) return Fail(ptr + "/enabled", "expected true or false");
                c.SetEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = type.FindField(key);
            if (!f) {
                ok = Fail(ptr + "/" + key, "unknown field of " + type.Name());
                continue;
            }
            FieldError e;
            // This builder is passed as the load context, so a field can resolve object paths and
            // load prefabs through it.
            if (!f->Read(static_cast<Component*>(&c), value, *this, e))
                ok = Fail(ptr + "/" + key + e.pointer, e.message);
        }
        // Comes after the whole loop, so that the component checks its values together, whatever
        // their order in the document. It runs once for each set of values, and so again after an
        // override.
        c.OnValidate();
        return ok;
    }

    // Changes one component inside a template copy. The path starts at the copy's root, and an
    // empty path or "." means that root. By now the objects have been built, so the path can also
    // reach children the file itself added below the copy.
    bool ApplyOverride(const Override& o) {
        const json& spec = *o.spec;
        if (!spec.is_object()) return Fail(o.pointer, "expected {\"path\", \"type\", \"values\"}");
        std::string path;
        if (spec.contains("path")) {
            if (!spec["path"].is_string())
                return Fail(o.pointer + "/path", "expected a path of names inside the prefab");
            path = spec["path"].get<std::string>();
        }
        SceneObject* target = (path.empty() || path == ".") ? o.instance : o.instance->FindChild(path);
        if (!target) return Fail(o.pointer + "/path", "no object at '" + path + "' in the prefab");
        if (!spec.contains("type") || !spec["type"].is_string())
            return Fail(o.pointer + "/type", "expected a component type name");
        const TypeInfo* type = TypeRegistry::Find(spec["type"].get<std::string>());
        if (!type)
            return Fail(o.pointer + "/type", "unknown component '" + spec["type"].get<std::string>() + "'");
        Component* found = nullptr;
        for (const auto& c : target->Components()) {
            // IsA also accepts derived types, so naming a base type picks the first component
            // derived from it. Of two components that match, only the first in the object's order
            // is reached.
            if (c->Type() && c->Type()->IsA(*type)) {
                found = c.get();
                break;
            }
        }
        if (!found) return Fail(o.pointer + "/type", "'" + target->Name() + "' has no " + type->Name());
        if (!spec.contains("values")) return Fail(o.pointer, "expected \"values\"");
        return ApplyValues(*found, spec["values"], o.pointer + "/values", false);
    }

    std::string m_file;
    Scene& m_scene;
    std::vector<PendingNode> m_nodes; ///< still to build, the next one last
    std::vector<Pending> m_pending;
    std::vector<Override> m_overrides;
    size_t m_applied = 0; ///< of m_pending, then of m_overrides
    bool m_applyOk = true;
};

} // namespace

// Reads with the JSON size limit, lower than ReadText's default. The path also serves as the name
// at the front of messages.
bool SceneLoader::LoadScene(std::string_view path, Scene& scene, std::string& error) {
    auto text = Content::ReadText(path, error, Content::kMaxJsonBytes);
    if (!text) return false;
    return LoadSceneText(path, *text, scene, error);
}

bool SceneLoader::LoadSceneText(std::string_view name, std::string_view text, Scene& scene,
                                std::string& error) {
    json doc;
    if (!Content::ParseJson(name, text, doc, error)) return false;
    return LoadSceneJson(name, doc, scene, error);
}

// The one place where a scene's message is made a single line, since BuildScene puts keys and
// names from content into it unchanged.
bool SceneLoader::LoadSceneJson(std::string_view name, const json& doc, Scene& scene, std::string& error) {
    if (BuildScene(name, doc, scene, error)) return true;
    error = Content::OneLine(error);
    return false;
}

// Checks the document's outer shape, sets the layer names, then builds the objects. Layers come
// first because an object's header may give its layer by name.
bool SceneLoader::BuildScene(std::string_view name, const json& doc, Scene& scene, std::string& error) {
    std::string file(name);
    if (!doc.is_object()) return error = file + ": expected an object with \"objects\"", false;
    for (auto& [key, value] : doc.items()) {
        if (key != "objects" && key != "layers")
            return error = Where(file, "/" + key) + ": unknown key of a scene", false;
    }
    if (doc.contains("layers")) {
        const json& layers = doc["layers"];
        if (!layers.is_object())
            return error = file + ":/layers: expected an object of layer numbers to names", false;
        for (auto& [key, value] : layers.items()) {
            int layer = -1;
            // The number must fill the whole key: "12" gives 12, while "12a" stops at the letter
            // and is set back to -1. An empty key fails with an error code, and "-1" is parsed but
            // falls outside the range.
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
            if (ec != std::errc() || end != key.data() + key.size()) layer = -1;
            if (layer < 0 || layer > 31 || !value.is_string()) {
                return error = file + ":/layers/" + key + ": expected a layer number 0..31 and a name", false;
            }
            Layers::SetName(layer, value.get<std::string>());
        }
    }
    if (!doc.contains("objects") || !doc["objects"].is_array()) {
        return error = file + ":/objects: expected an array of objects", false;
    }
    FileBuilder builder(file, scene);
    // Paired with EndBuild below. The try block sits between the two, so that a JSON exception
    // still reaches EndBuild.
    scene.BeginBuild();
    const json& objects = doc["objects"];
    bool ok = true;
    try {
        // BuildSome takes the last node pushed, so pushing from the end makes objects[0] the first
        // to be built.
        for (size_t i = objects.size(); i-- > 0;)
            builder.Push(objects[i], "/objects/" + std::to_string(i), nullptr);
        builder.BuildSome(SIZE_MAX);
        // Runs only after every object has been built, which lets a field refer to one that comes
        // later in the document.
        builder.ApplyFields();
        ok = builder.m_problems.empty();
    } catch (const json::exception& e) {
        // A read the checks above missed: still one error naming the file, and no crash.
        ok = builder.Fail("", e.what());
    }
    scene.EndBuild();
    if (!ok) {
        // Roots go newest first, the reverse of the order they were made in. None has been
        // activated at this point.
        for (auto it = builder.m_roots.rbegin(); it != builder.m_roots.rend(); ++it)
            scene.DestroyImmediate(*it);
        error = builder.m_error;
        // The caller's `error` gets the first fault alone; the sink, when set, gets the complete
        // list.
        if (s_problemSink)
            s_problemSink->insert(s_problemSink->end(), builder.m_problems.begin(), builder.m_problems.end());
        return false;
    }
    // Activation waits until the whole scene is built and its values are set, and then follows the
    // order of the roots in the document.
    for (SceneObject* root : builder.m_roots)
        scene.Activate(*root);
    return true;
}

std::vector<std::string>* SceneLoader::s_problemSink = nullptr;

// The list stays the caller's and is appended to, never emptied here. It must live until this is
// called again with null or another list.
void SceneLoader::CollectEveryProblem(std::vector<std::string>* sink) {
    s_problemSink = sink;
}

/// A template being built from its parsed file: its objects, then their field values, each step
/// doing a share of the work.
class SceneLoader::TemplateBuild {
public:
    // The builder is given the member m_file, since the parameter has been moved from by then;
    // m_file must therefore stay declared before m_builder. A template has one node without a
    // parent, so at most one root.
    TemplateBuild(std::string file, json doc)
        : m_file(std::move(file)), m_doc(std::move(doc)), m_builder(m_file, PrefabCache::TemplateScene()) {
        m_builder.Push(m_doc, "", nullptr);
    }
    // Until Take hands the tree over, it belongs to this object, and a failed or abandoned build
    // removes it here. The document goes through Release, so a load in steps does not pay for
    // freeing it at once.
    ~TemplateBuild() {
        if (!m_taken && !m_builder.m_roots.empty())
            PrefabCache::TemplateScene().DestroyImmediate(m_builder.m_roots.front());
        PrefabCache::Get().Release(std::move(m_doc));
    }
    // Must stay where it was made: the builder holds the address of m_doc, which is part of this
    // object. With copying deleted, no move is generated either.
    TemplateBuild(const TemplateBuild&) = delete;
    TemplateBuild& operator=(const TemplateBuild&) = delete;

    /// True once the tree is built and its values set (or a fault ended it).
    bool Step(size_t objects) {
        PrefabCache& cache = PrefabCache::Get();
        Scene& scene = PrefabCache::TemplateScene();
        // The file is listed as loading only while a step runs, so that the templates it loads see
        // it, but other loads between two steps do not. BeginBuild and EndBuild enclose each step
        // in the same way.
        cache.loading.push_back(m_file);
        scene.BeginBuild();
        try {
            // One call does either objects or values. The call that finishes the objects leaves
            // the values to the next, unless there is nothing to apply.
            if (!m_built) {
                m_built = m_builder.BuildSome(objects);
                if (m_built) {
                    // Set only when the objects are complete, this makes ResolveObject read paths
                    // from the root instead of starting with a root's name. It is null when the
                    // document was rejected before an object was made.
                    m_builder.m_singleRoot = m_builder.m_roots.empty() ? nullptr : m_builder.m_roots.front();
                    // A root that a fault stopped has no values to set.
                    m_applied = !m_builder.m_singleRoot || m_builder.m_rootFailed;
                }
            } else if (!m_applied) {
                m_applied = m_builder.ApplySome(objects);
            }
        } catch (const json::exception& e) {
            m_builder.Fail("", e.what());
            // Both flags are set so that loops waiting for Step to return true come to an end; the
            // recorded fault then makes Take return null.
            m_built = m_applied = true;
        }
        scene.EndBuild();
        cache.loading.pop_back();
        return m_built && m_applied;
    }

    /// The template once Step said done; null with the first fault.
    std::shared_ptr<Prefab> Take(std::string& error) {
        // To be called after Step has returned true. On a fault the tree is not handed out, and
        // the destructor destroys it.
        if (!m_builder.m_problems.empty() || !m_builder.m_singleRoot || m_builder.m_rootFailed) {
            error = m_builder.m_error;
            if (s_problemSink)
                s_problemSink->insert(s_problemSink->end(), m_builder.m_problems.begin(),
                                      m_builder.m_problems.end());
            return nullptr;
        }
        // From here on the Prefab holds the root, and the destructor must leave it alone.
        m_taken = true;
        auto prefab = std::make_shared<Prefab>();
        prefab->m_path = m_file;
        prefab->m_root = m_builder.m_singleRoot;
        prefab->m_objectCount = CountObjects(*prefab->m_root);
        return prefab;
    }

private:
    // Includes the objects of templates copied into the tree, so that BuildSome can charge a copy
    // at its full size.
    static size_t CountObjects(const SceneObject& o) {
        size_t n = 1;
        for (const Transform* c : o.GetTransform().Children())
            n += CountObjects(c->GetSceneObject());
        return n;
    }

    std::string m_file;
    json m_doc; ///< the builder points into it: released after it
    FileBuilder m_builder;
    bool m_built = false;
    bool m_applied = false;
    bool m_taken = false;
};

// Gets the parsed document for a template, from what was read ahead or from the file, and starts
// its build; no object is made yet. The checks on `loading` come first, so a cycle is refused
// before anything is read.
std::shared_ptr<SceneLoader::TemplateBuild> SceneLoader::BeginTemplate(std::string_view path,
                                                                       std::string& error) {
    PrefabCache& cache = PrefabCache::Get();
    std::string file(path);
    // If A copies B and B copies A, the list holds A and B when A is asked for again, and the
    // message reads "A: cycle of prefabs: A -> B -> A".
    if (std::find(cache.loading.begin(), cache.loading.end(), file) != cache.loading.end()) {
        std::string chain;
        for (const auto& f : cache.loading)
            chain += f + " -> ";
        error = file + ": cycle of prefabs: " + chain + file;
        return nullptr;
    }
    // With 32 files being loaded inside one another, a 33rd is refused. This bounds the recursion
    // through Prefab::Load even where no file repeats.
    if (cache.loading.size() >= kMaxTemplateChain) {
        error =
            file + ": prefabs load prefabs more than " + std::to_string(kMaxTemplateChain) + " files deep";
        return nullptr;
    }
    json doc;
    // Waits if a worker is still reading the bundle that starts with this file; otherwise the same
    // file would be read a second time below.
    cache.Harvest(path);
    if (auto ahead = cache.ready.find(path); ahead != cache.ready.end()) {
        // Moved out before the erase, which destroys the entry. A read-ahead result serves one
        // load: after a failure reported here, the next load reads the file again.
        ReadFile read = std::move(ahead->second);
        cache.ready.erase(ahead);
        if (!read.ok) return error = std::move(read.error), nullptr;
        doc = std::move(read.doc);
    } else if (!Content::ReadJson(path, doc, error)) {
        return nullptr;
    }
    return std::make_shared<TemplateBuild>(std::move(file), std::move(doc));
}

// TemplateBuild is defined in this source only, so PrefabLoad drives a build through this function
// and TakeTemplate.
bool SceneLoader::StepTemplate(TemplateBuild& build, size_t objects) {
    return build.Step(objects);
}

std::shared_ptr<Prefab> SceneLoader::TakeTemplate(TemplateBuild& build, std::string& error) {
    return build.Take(error);
}

// Takes the same steps as a PrefabLoad, but without a budget: one call builds the objects and the
// next applies the values. The build is destroyed on return, and its document released.
std::shared_ptr<Prefab> SceneLoader::LoadPrefabFile(std::string_view path, std::string& error) {
    auto build = BeginTemplate(path, error);
    if (!build) return nullptr;
    while (!build->Step(SIZE_MAX)) {
    }
    return build->Take(error);
}

// Returns the cached template or builds it now. Templates it copies are loaded by nested calls and
// enter the cache before it does. A failure is not cached, so the next call tries again.
std::shared_ptr<const Prefab> Prefab::Load(std::string_view path, std::string& error) {
    PrefabCache& cache = PrefabCache::Get();
    auto it = cache.loaded.find(path);
    if (it != cache.loaded.end()) return it->second;
    auto prefab = SceneLoader::LoadPrefabFile(path, error);
    if (!prefab) {
        error = Content::OneLine(error);
        return nullptr;
    }
    cache.loaded.emplace(std::string(path), prefab);
    return prefab;
}

std::shared_ptr<const Prefab> Prefab::LoadAsset(const json& value, LoadContext& ctx, std::string& error) {
    if (!value.is_string()) {
        error = "expected the path of a prefab file";
        return nullptr;
    }
    // Goes through the context instead of calling Load directly, which leaves the choice of how to
    // load to the reader in charge.
    return ctx.LoadPrefab(value.get<std::string>(), error);
}

bool Prefab::IsLoaded(std::string_view path) {
    return PrefabCache::Get().loaded.contains(path);
}

void Prefab::ReadAhead(std::string_view path) {
    PrefabCache& cache = PrefabCache::Get();
    if (!cache.readAheadThreads) return;
    // Bundles are known by their first file only, so a file that another bundle is already reading
    // as a named template may be read twice. Harvest keeps one of the two.
    if (cache.loaded.contains(path) || cache.readAhead.contains(path) || cache.ready.contains(path)) return;
    std::string file(path);
    std::vector<std::string> built;
    for (const auto& [p, prefab] : cache.loaded)
        built.push_back(p);
    // The worker only reads and parses, the file and the templates it names that are not built
    // yet: trees are built on the main thread, where objects live.
    std::future<ReadBundle> read;
    try {
        // The worker gets its own copies of the path and of the list of built templates, so it
        // needs neither the caller's string nor the cache while the main thread goes on using
        // them.
        read = std::async(std::launch::async, [file, built = std::move(built)] {
            return PrefabCache::ReadWithTemplates(file, built);
        });
    } catch (const std::system_error&) {
        return; // no threads on this platform: the load reads the file itself
    }
    cache.readAhead.emplace(std::move(file), std::move(read));
}

// Relies on a rule of std::async: the last future of a task started with launch::async blocks in
// its destructor until the task ends. Futures made in another way would not wait.
void Prefab::DropReadAhead() {
    PrefabCache& cache = PrefabCache::Get();
    cache.readAhead.clear(); // waits for the workers
    cache.ready.clear();
}

bool Prefab::ReadAheadThreads() {
    return PrefabCache::Get().readAheadThreads;
}

// Turning this off starts no new worker but does not stop those running; Harvest still collects
// their bundles.
void Prefab::SetReadAheadThreads(bool allowed) {
    PrefabCache::Get().readAheadThreads = allowed;
}

// Callers may still hold shared pointers to these prefabs, so each root is set to null once its
// tree is destroyed, and HasTree then returns false.
void Prefab::ClearCache() {
    PrefabCache& cache = PrefabCache::Get();
    cache.readAhead.clear(); // waits for the workers
    cache.ready.clear();
    cache.released.clear();
    for (auto& [path, prefab] : cache.loaded) {
        if (prefab->m_root) PrefabCache::TemplateScene().DestroyImmediate(prefab->m_root);
        prefab->m_root = nullptr;
    }
    cache.loaded.clear();
}
