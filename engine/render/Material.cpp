/*
 * Builds materials from JSON, looks up their shader, colour, float and texture values, and shares
 * the results. A file path goes through a cache that keeps its material alive; an inline object
 * goes through a second cache that holds it only weakly, keyed by its JSON text. Both end in
 * FromJson, which hands each key to the reader helpers and stops at the first fault. Changing the
 * shader or a property raises the revision, and the inline cache compares revisions so that an
 * edited material is not handed out for its old description.
 */
#include "engine/render/Material.h"

#include "engine/data/Content.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {
// Allocated once and never deleted, so no material is destroyed through this map at program exit.
// std::less<> lets Load search by string_view without building a string.
std::map<std::string, std::shared_ptr<Material>, std::less<>>& Cache() {
    static auto* cache = new std::map<std::string, std::shared_ptr<Material>, std::less<>>;
    return *cache;
}

/// Inline descriptions by their JSON text, with the material's revision when it was made: a
/// material changed since no longer stands for its description.
struct Described {
    // Weak, so the cache never keeps an inline material alive; once its last user lets go, the
    // entry expires and waits for pruning.
    std::weak_ptr<Material> material;
    uint64_t revision = 0;
};
struct DescribedCache {
    std::unordered_map<std::string, Described> entries;
    // Entry count at which LoadAsset next sweeps out expired entries.
    size_t pruneAt = 64;
};
DescribedCache& Descriptions() {
    static auto* cache = new DescribedCache;
    return *cache;
}

// Linear search over the property list. V is named by the caller while P is deduced, so these
// helpers need not name Material's private Prop type. The pointer is into the vector and holds
// only until the next push_back.
template <class V, class P> V* FindProp(std::vector<P>& props, int id) {
    for (P& p : props) {
        if (p.id == id) return &p.value;
    }
    return nullptr;
}
template <class V, class P> const V* FindProp(const std::vector<P>& props, int id) {
    for (const P& p : props) {
        if (p.id == id) return &p.value;
    }
    return nullptr;
}

/// A material names shaders and textures, nothing of a scene.
struct NoRefs : LoadContext {
    // Asset readers need a LoadContext; this one answers every scene or prefab lookup with an
    // error, so such a reference fails the load.
    SceneObject* ResolveObject(std::string_view, std::string& e) override {
        e = "a material cannot refer to scene objects";
        return nullptr;
    }
    std::shared_ptr<const Prefab> LoadPrefab(std::string_view, std::string& e) override {
        e = "a material cannot refer to prefabs";
        return nullptr;
    }
};

/// Where content is wrong and how.
struct Fault {
    std::string where, what;
};

bool ReadColor(Material& mat, const nlohmann::json& j, const std::string& where, int id, LoadContext& ctx,
               Fault& fault) {
    Color c;
    FieldError e;
    // The comma expression stores the fault and then yields false; the other readers do the same.
    // The pointer from the trait is appended to `where`, so the message can name a spot inside the
    // colour value.
    if (!FieldTraits<Color>::Read(c, j, ctx, e)) return fault = {where + e.pointer, e.message}, false;
    mat.SetColor(id, c);
    return true;
}

bool ReadTexture(Material& mat, const nlohmann::json& j, const std::string& where, int id, LoadContext& ctx,
                 Fault& fault) {
    std::string err;
    auto tex = Texture::LoadAsset(j, ctx, err);
    if (!tex) return fault = {where, err}, false;
    mat.SetTexture(id, std::move(tex));
    return true;
}

/// "colors", "floats" or "textures": property names and their values.
bool ReadProperties(Material& mat, const std::string& key, const nlohmann::json& v, const std::string& where,
                    LoadContext& ctx, Fault& fault) {
    if (!v.is_object()) return fault = {where, "expected an object of property names and values"}, false;
    for (auto& [prop, pv] : v.items()) {
        const std::string at = where + "/" + prop;
        int id = MaterialProperty::Id(prop);
        // The caller passes just three keys, so whatever is neither "colors" nor "textures" is
        // "floats".
        if (key == "colors") {
            if (!ReadColor(mat, pv, at, id, ctx, fault)) return false;
        } else if (key == "textures") {
            if (!ReadTexture(mat, pv, at, id, ctx, fault)) return false;
        } else {
            float f = 0;
            FieldError e;
            if (!detail::ReadFloat(pv, f, e)) return fault = {at, e.message}, false;
            mat.SetFloat(id, f);
        }
    }
    return true;
}

// Applies one top-level key. "color" and "texture" are shorthands for the "_Color" and "_MainTex"
// entries of "colors" and "textures". JSON objects iterate in sorted key order, so "color" is
// applied before "colors", and a "_Color" given there wins.
bool ReadKey(Material& mat, const std::string& key, const nlohmann::json& v, LoadContext& ctx, Fault& fault) {
    const std::string where = "/" + key;
    if (key == "shader") {
        std::string err;
        auto shader = Shader::LoadAsset(v, ctx, err);
        if (!shader) return fault = {where, err}, false;
        mat.SetShader(std::move(shader));
    } else if (key == "color") {
        return ReadColor(mat, v, where, MaterialProperty::kColor, ctx, fault);
    } else if (key == "texture") {
        return ReadTexture(mat, v, where, MaterialProperty::kMainTex, ctx, fault);
    } else if (key == "colors" || key == "floats" || key == "textures") {
        return ReadProperties(mat, key, v, where, ctx, fault);
    } else if (key != "name") {
        return fault = {where,
                        "unknown key of a material (shader, color, texture, colors, floats, textures)"},
               false;
    }
    return true;
}
} // namespace

Material::Material(std::shared_ptr<const Shader> shader) {
    SetShader(std::move(shader));
}

void Material::SetShader(std::shared_ptr<const Shader> shader) {
    ++m_revision;
    // The fallback keeps m_shader non-null, which the getters rely on when they ask it for
    // defaults.
    m_shader = shader ? std::move(shader) : Shader::Get(ShaderKind::Day);
}

Color Material::GetColor(int property) const {
    if (const Color* c = FindProp<Color>(m_colors, property)) return *c;
    if (const Color* d = m_shader->DefaultColorOf(property)) return *d;
    return Color::Clear();
}

// Overwrites the property in place or appends it, so each id occurs at most once in the list. The
// revision rises even when the value is the same.
void Material::SetColor(int property, const Color& value) {
    ++m_revision;
    if (Color* c = FindProp<Color>(m_colors, property)) {
        *c = value;
    } else {
        m_colors.push_back({property, value});
    }
}

float Material::GetFloat(int property) const {
    if (const float* f = FindProp<float>(m_floats, property)) return *f;
    if (const float* d = m_shader->DefaultFloatOf(property)) return *d;
    return 0;
}

void Material::SetFloat(int property, float value) {
    ++m_revision;
    if (float* f = FindProp<float>(m_floats, property)) {
        *f = value;
    } else {
        m_floats.push_back({property, value});
    }
}

const std::shared_ptr<const Texture>& Material::GetTexture(int property) const {
    // Lives for the whole program, so the function can return a reference when the property is
    // unset. For a property that is set, the reference points into m_textures, and adding another
    // texture property may invalidate it.
    static const std::shared_ptr<const Texture> none;
    const auto* t = FindProp<std::shared_ptr<const Texture>>(m_textures, property);
    return t ? *t : none;
}

void Material::SetTexture(int property, std::shared_ptr<const Texture> texture) {
    ++m_revision;
    if (auto* t = FindProp<std::shared_ptr<const Texture>>(m_textures, property)) {
        *t = std::move(texture);
    } else {
        m_textures.push_back({property, std::move(texture)});
    }
}

// "_MainTex" counts as present on every material, whether or not a texture is set. A texture set
// to null also counts, because its entry exists.
bool Material::HasProperty(std::string_view name) const {
    int id = MaterialProperty::Id(name);
    return FindProp<Color>(m_colors, id) || FindProp<float>(m_floats, id) ||
           FindProp<std::shared_ptr<const Texture>>(m_textures, id) || m_shader->DefaultColorOf(id) ||
           m_shader->DefaultFloatOf(id) || id == MaterialProperty::kMainTex;
}

std::shared_ptr<Material> Material::Clone() const {
    // Copies the property lists by value, while shader and textures stay shared through their
    // pointers. Later changes to either material do not show on the other.
    auto copy = std::make_shared<Material>(*this);
    copy->m_name = m_name + " (copy)";
    return copy;
}

std::shared_ptr<Material> Material::FromJson(std::string_view name, const nlohmann::json& value,
                                             std::string& error) {
    // Puts the name and the place in front of the message. A file gives
    // "materials/red.json:/floats/_Fill: ..." and an inline description gives "/floats/_Fill:
    // ...".
    auto fail = [&](const std::string& where, const std::string& what) {
        // Inline materials have no name: the loader puts the field's place in front.
        if (name.empty()) {
            error = where.empty() ? what : where + ": " + what;
        } else {
            error = std::string(name) + (where.empty() ? "" : ":" + where) + ": " + what;
        }
        return nullptr;
    };
    if (!value.is_object()) return fail("", "expected a material object");
    auto mat = std::make_shared<Material>();
    mat->m_name = std::string(name);
    NoRefs ctx;
    Fault fault;
    for (auto& [key, v] : value.items()) {
        // A fault drops the half-built material, so callers get a complete one or null.
        if (!ReadKey(*mat, key, v, ctx, fault)) return fail(fault.where, fault.what);
    }
    return mat;
}

std::shared_ptr<Material> Material::Load(std::string_view path, std::string& error) {
    auto& cache = Cache();
    // The key is the path text as given, so two spellings of one file would load two materials.
    // Failures are not stored, and the next call reads the file again.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    nlohmann::json j;
    if (!Content::ReadJson(path, j, error)) return nullptr;
    auto mat = FromJson(path, j, error);
    if (mat) cache.emplace(std::string(path), mat);
    return mat;
}

std::shared_ptr<Material> Material::LoadAsset(const nlohmann::json& value, LoadContext&, std::string& error) {
    if (value.is_string()) return Load(value.get<std::string>(), error);
    if (value.is_object()) {
        DescribedCache& cache = Descriptions();
        // Object keys dump sorted, so the same description written in another order matches.
        std::string key = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        auto it = cache.entries.find(key);
        if (it != cache.entries.end()) {
            std::shared_ptr<Material> kept = it->second.material.lock();
            // For {"color": [1, 0, 0]} the constructor leaves revision 1 and the colour makes it
            // 2, which is stored. After a later SetColor it is 3, so this test fails; a new
            // material is built and takes over the entry, while current holders keep the changed
            // one.
            if (kept && kept->m_revision == it->second.revision) return kept;
        }
        auto mat = FromJson("", value, error);
        if (!mat) return nullptr;
        cache.entries[std::move(key)] = {mat, mat->m_revision};
        // Sweeping only at a threshold keeps the cost per load low. If 40 of 64 entries are still
        // alive, the next sweep comes at 80; if 10 are, it comes at 64 again.
        if (cache.entries.size() >= cache.pruneAt) {
            std::erase_if(cache.entries, [](const auto& e) { return e.second.material.expired(); });
            cache.pruneAt = std::max<size_t>(64, 2 * cache.entries.size());
        }
        return mat;
    }
    error = "expected a material file path or a material object";
    return nullptr;
}

// Materials still held elsewhere live on, but the next load of the same path or description makes
// a separate object.
void Material::ClearCache() {
    Cache().clear();
    Descriptions().entries.clear();
}
