/*
 * Holds the run-time descriptions through which content names component types, fields and methods,
 * and the readers that turn JSON into field values. TypeRegistry::Insert makes a description,
 * AddField and AddMethod fill it, and lookups walk from a type up through its bases. Readers
 * return false with a message in FieldError when a value does not fit. The registry has no lock,
 * so registration must not overlap with lookups on other threads.
 */
#include "engine/core/Reflection.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

void RemapTable::Seal() {
    // Find's binary search needs the entries in order of `from`; until this has run, it answers
    // null for every id.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.from < b.from; });
    m_sealed = true;
}

const ObjectId* RemapTable::Find(ObjectId from) const {
    if (!m_sealed) return nullptr;
    const uint64_t key = Key(from);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& e, uint64_t k) { return e.from < k; });
    // lower_bound stops at the first entry not below the key, which may be a larger one: with keys
    // 3 and 7, a search for 5 lands on 7 and must give null.
    return it != m_entries.end() && it->from == key ? &it->to : nullptr;
}

namespace {
// byName owns the descriptions; the other two maps hold plain pointers to them.
struct Registry {
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::map<std::string, const TypeInfo*, std::less<>> byOldName;
};
Registry& Types() {
    static Registry r;
    return r;
}
const char* ArgKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None:
        return "no argument";
    case ArgKind::Bool:
        return "a bool";
    case ArgKind::Int:
        return "an int";
    case ArgKind::Float:
        return "a float";
    case ArgKind::String:
        return "a string";
    }
    return "?";
}
} // namespace

const TypeInfo* TypeInfo::Base() const {
    const TypeInfo* base = m_base.load(std::memory_order_relaxed);
    // The base is looked up on first need, so it may be registered after the derived type.
    // typeid(void) marks a type without a base. A lookup that fails stores null and is tried again
    // on the next call.
    if (!base && m_baseType != std::type_index(typeid(void))) {
        base = TypeRegistry::Find(m_baseType);
        m_base.store(base, std::memory_order_relaxed);
    }
    return base;
}

std::unique_ptr<Component> TypeInfo::Create() const {
    return m_create ? m_create() : nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    // The walk starts at the most derived type, so its field hides one of the same name in a base.
    for (const TypeInfo* t = this; t; t = t->Base()) {
        for (const FieldInfo& f : t->m_fields) {
            if (f.name == name) return &f;
        }
    }
    // Old names are tried only after the whole chain has no current field of that name, so a new
    // field may reuse a retired name.
    for (const TypeInfo* t = this; t; t = t->Base()) {
        for (const auto& [oldName, current] : t->m_oldFieldNames) {
            // The search starts again from this type, so renames can chain: with a to b and b to c
            // recorded, a finds c. The recorded pairs must not lead back to themselves, or this
            // would never end.
            if (oldName == name) return FindField(current);
        }
    }
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->Base()) {
        for (const MethodInfo& m : t->m_methods) {
            if (m.name == name) return &m;
        }
    }
    return nullptr;
}

const std::vector<const FieldInfo*>& TypeInfo::AllFields() const {
    // Copies read every field of every component: the list is made once, not per call.
    if (!m_allFieldsListed) {
        m_allFields.clear();
        // Base fields come first, then this type's own. The base must be registered with all its
        // fields before the first call here, because only this type's own AddField makes the list
        // be built again.
        if (const TypeInfo* base = Base()) m_allFields = base->AllFields();
        for (const FieldInfo& f : m_fields)
            m_allFields.push_back(&f);
        m_allFieldsListed = true;
    }
    return m_allFields;
}

void TypeInfo::AddField(std::string_view name, const MemberBytes& member, FieldInfo::ReadFn read,
                        FieldInfo::CopyFn copy, FieldInfo::RemapFn remap, FieldInfo::WriteFn write,
                        bool namesTemplates) {
    FieldInfo& f = m_fields.emplace_back();
    f.name = name;
    f.m_member = member;
    f.m_read = read;
    f.m_copy = copy;
    f.m_remap = remap;
    f.m_write = write;
    f.namesTemplates = namesTemplates;
    m_allFieldsListed = false;
}

void TypeInfo::AddMethod(std::string_view name, ArgKind kind, const MemberBytes& method,
                         MethodInfo::CallFn call) {
    MethodInfo& m = m_methods.emplace_back();
    m.name = name;
    m.arg = kind;
    m.m_method = method;
    m.m_call = call;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->Base()) {
        if (t == &other) return true;
    }
    return false;
}

bool TypeInfo::Call(Component& target, std::string_view method, const MethodArg& arg) const {
    const MethodInfo* m = FindMethod(method);
    if (!m) {
        Log::Write(m_name + ": no method '" + std::string(method) + "'");
        return false;
    }
    // The index of the alternative held is read as an ArgKind, so MethodArg's alternatives and the
    // enum must keep the same order. Nothing is converted: an int given to a method that takes a
    // float is refused.
    ArgKind given = static_cast<ArgKind>(arg.index());
    if (given != m->arg) {
        Log::Write(m_name + "." + m->name + " takes " + ArgKindName(m->arg) + ", was given " +
                   ArgKindName(given));
        return false;
    }
    m->Call(target, arg);
    return true;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    Registry& r = Types();
    // Current names are tried first, so an old name never hides a type that bears that name now.
    if (auto it = r.byName.find(name); it != r.byName.end()) return it->second.get();
    auto old = r.byOldName.find(name);
    return old == r.byOldName.end() ? nullptr : old->second;
}

void TypeRegistry::AddOldName(std::string oldName, const TypeInfo& info) {
    // Registering the same old name again replaces the earlier target.
    Types().byOldName[std::move(oldName)] = &info;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto& r = Types().byType;
    auto it = r.find(type);
    return it == r.end() ? nullptr : it->second;
}

TypeInfo& TypeRegistry::Insert(std::string name, std::type_index type) {
    Registry& r = Types();
    auto info = std::make_unique<TypeInfo>();
    info->m_name = name;
    info->m_type = type;
    // Taken before the move below empties `info`. The description itself stays where it is on the
    // heap, so this pointer remains good once byName owns it.
    TypeInfo* raw = info.get();
    r.byName[name] = std::move(info);
    r.byType[type] = raw;
    return *raw;
}

namespace detail {

bool ReadFloat(const nlohmann::json& j, float& out, FieldError& e) {
    // The comma sets the message and then yields false as the result. JSON booleans and strings
    // are not numbers here, so true and "1" are both refused.
    if (!j.is_number()) return e.message = "expected a number", false;
    double d = j.get<double>();
    if (!std::isfinite(d)) return e.message = "expected a finite number", false;
    // 1e39 is a finite double but no float: converting it would give infinity.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return e.message = "number out of the range of a float", false;
    out = static_cast<float>(d);
    return true;
}

bool ReadVecN(const nlohmann::json& j, float* out, int n, FieldError& e) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n)) {
        e.message = "expected an array of " + std::to_string(n) + " numbers";
        return false;
    }
    for (int i = 0; i < n; ++i) {
        // Elements go straight into `out`, so a failure leaves the earlier ones written: [1, "x",
        // 3] sets out[0] to 1, then fails with index 1 put in the error.
        if (!ReadFloat(j[i], out[i], e)) {
            e.Prefix(static_cast<size_t>(i));
            return false;
        }
    }
    return true;
}

bool ReadObjectRef(const nlohmann::json& j, LoadContext& ctx, SceneObject*& out, FieldError& e) {
    // JSON null is a valid value that clears the reference; a path that does not resolve is an
    // error, though `out` ends up null both times.
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    if (!j.is_string()) return e.message = "expected a path to an object or null", false;
    std::string err;
    out = ctx.ResolveObject(j.get<std::string>(), err);
    if (!out) return e.message = err, false;
    return true;
}

Component* FindComponentOfType(SceneObject& obj, const std::type_info&, bool (*matches)(Component*)) {
    for (const auto& c : obj.Components()) {
        // The caller's function does the type test, and the first component it accepts, in the
        // object's order, is returned.
        if (matches(c.get())) return c.get();
    }
    return nullptr;
}

const char* ObjectNameOf(ObjectId id) {
    Object* o = Object::Find(id);
    // A dead id gives a null pointer, and dynamic_cast of null is null, so both tests fail and the
    // placeholder is returned. A component answers with its object's name.
    if (auto* so = dynamic_cast<SceneObject*>(o)) return so->Name().c_str();
    if (auto* c = dynamic_cast<Component*>(o)) return c->GetSceneObject().Name().c_str();
    return "<destroyed>";
}

ObjectId IdOf(const SceneObject* o) {
    return o ? o->Id() : ObjectId{};
}

} // namespace detail

bool FieldTraits<Color>::Read(Color& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
    if (j.is_string()) {
        auto c = Color::FromHex(j.get<std::string>());
        if (!c) return e.message = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"", false;
        v = *c;
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so [1, 0, 0] reads as opaque red. Reading into this array first
        // leaves `v` untouched when a later element is bad. No range is checked here: [2, 0, 0] is
        // accepted.
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!detail::ReadFloat(j[i], c[i], e)) {
                e.Prefix(static_cast<size_t>(i));
                return false;
            }
        }
        v = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    e.message = "expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\"";
    return false;
}
