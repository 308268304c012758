#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Math.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

class SceneObject;
class Prefab;

/// Where a field read failed: a JSON pointer below the field and what was wrong.
struct FieldError {
    // Stays empty when the field's own value is at fault and not something nested in it.
    std::string pointer;
    std::string message;
    /// Puts "/step" in front of the pointer, as the error travels out of a nested value.
    void Prefix(std::string_view step) {
        // Steps arrive from the inside out. A fault in field "x" of element 2 starts as "",
        // becomes "/x" and then "/2/x".
        std::string p;
        p.reserve(step.size() + 1 + pointer.size());
        p += '/';
        p += step;
        p += pointer;
        pointer = std::move(p);
    }
    void Prefix(size_t index) { Prefix(std::to_string(index)); }
    /// The fault of an asset read from `j`. One written in place names the fault's place inside
    /// it ("/curves/0: ..."): that place continues the field's JSON pointer.
    void AssetFault(const nlohmann::json& j, const std::string& error) {
        // With an object in `j`, "/curves/0: no keys" splits into the pointer "/curves/0" and the
        // message "no keys"; the + 2 skips the colon and the space. When `j` is anything else,
        // such as a path to an asset file, the whole text stays in the message, because the place
        // is not inside the field's JSON.
        const size_t colon = error.find(": ");
        if (j.is_object() && !error.empty() && error[0] == '/' && colon != std::string::npos) {
            pointer = error.substr(0, colon);
            message = error.substr(colon + 2);
        } else {
            message = error;
        }
    }
};

/// What a field reader needs from the loader: references by path inside the file being read,
/// and assets by path under the content folder.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// "" or "." is the file's root object; otherwise names separated by '/' below it.
    virtual SceneObject* ResolveObject(std::string_view path, std::string& error) = 0;
    virtual std::shared_ptr<const Prefab> LoadPrefab(std::string_view path, std::string& error) = 0;
};

/// Old id to new id, for references inside a cloned tree. One flat block rather than a node per
/// entry: a copy of thousands of objects leaves no thousands of small chunks to free after it.
class RemapTable {
public:
    void Add(ObjectId from, ObjectId to) {
        m_entries.push_back({Key(from), to});
        // The new entry sits at the end, out of key order, so the table has to be sealed again
        // before Find can use it.
        m_sealed = false;
    }
    /// Sorts what was added, for Find; once the table is filled.
    void Seal();
    /// The new id of `from`, or null when the tree held no such object (or before Seal).
    const ObjectId* Find(ObjectId from) const;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    void Clear() { std::vector<Entry>().swap(m_entries); }

private:
    struct Entry {
        uint64_t from;
        ObjectId to;
    };
    // The index fills the upper half and the generation the lower: {5, 2} becomes
    // 0x0000000500000002. Two different ids therefore have different keys. The widening comes
    // before the shift, since shifting a 32-bit value by 32 is undefined.
    static uint64_t Key(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }
    std::vector<Entry> m_entries;
    bool m_sealed = false;
};

using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;
// The order must stay that of the alternatives in MethodArg, because TypeInfo::Call casts the
// variant's index to this enum. A new kind goes to the same position in both.
enum class ArgKind { None, Bool, Int, Float, String };

/// A member pointer kept as bytes beside the plain function that knows its type. Fields and
/// methods are called through these rather than std::function: every std::function of a lambda
/// brings its own type name and vtable, and with four per field they were most of the browser
/// module's data.
struct MemberBytes {
    alignas(std::max_align_t) unsigned char bytes[2 * sizeof(void*) + sizeof(ptrdiff_t)];
    template <class P> static MemberBytes Of(P p) {
        static_assert(sizeof(P) <= sizeof(bytes) && std::is_trivially_copyable_v<P>);
        MemberBytes m{};
        std::memcpy(m.bytes, &p, sizeof(P));
        return m;
    }
    template <class P> P As() const {
        P p;
        std::memcpy(&p, bytes, sizeof(P));
        return p;
    }
};

struct FieldInfo {
    using ReadFn = bool (*)(const MemberBytes&, void*, const nlohmann::json&, LoadContext&, FieldError&);
    using CopyFn = void (*)(const MemberBytes&, void*, const void*);
    using RemapFn = void (*)(const MemberBytes&, void*, const RemapTable&);
    using WriteFn = nlohmann::json (*)(const MemberBytes&, const void*);

    std::string name;
    bool Read(void* obj, const nlohmann::json& value, LoadContext& ctx, FieldError& error) const {
        return m_read(m_member, obj, value, ctx, error);
    }
    void Copy(void* dst, const void* src) const { m_copy(m_member, dst, src); }
    void Remap(void* obj, const RemapTable& table) const { m_remap(m_member, obj, table); }
    nlohmann::json Write(const void* obj) const { return m_write(m_member, obj); }
    bool namesTemplates = false; ///< its value is the path of a prefab file, or a list of them

private:
    friend class TypeInfo;
    MemberBytes m_member{};
    ReadFn m_read = nullptr;
    CopyFn m_copy = nullptr;
    RemapFn m_remap = nullptr;
    WriteFn m_write = nullptr;
};

struct MethodInfo {
    using CallFn = void (*)(const MemberBytes&, Component&, const MethodArg&);

    std::string name;
    ArgKind arg = ArgKind::None;
    void Call(Component& target, const MethodArg& a) const { m_call(m_method, target, a); }

private:
    friend class TypeInfo;
    MemberBytes m_method{};
    CallFn m_call = nullptr;
};

/// Fields and methods of one registered type, by name.
class TypeInfo {
public:
    const std::string& Name() const { return m_name; }
    bool IsComponent() const { return m_create != nullptr; }
    /// Resolved on first use: the base may register after this type (static initialisation order).
    const TypeInfo* Base() const;
    std::unique_ptr<Component> Create() const;

    /// Looks through the base types too, and takes a field's old spelling for it.
    const FieldInfo* FindField(std::string_view name) const;
    const MethodInfo* FindMethod(std::string_view name) const;
    /// Own fields after the base type's; listed on the first call, once every type is registered.
    const std::vector<const FieldInfo*>& AllFields() const;
    bool IsA(const TypeInfo& other) const;

    /// Calls a method by name; false with a log line when it is unknown or the argument does not fit.
    bool Call(Component& target, std::string_view method, const MethodArg& arg = {}) const;

private:
    template <class T> friend class TypeBuilder;
    friend class TypeRegistry;
    // Out of line, so that each registered field and method adds only its accessors' code.
    void AddField(std::string_view name, const MemberBytes& member, FieldInfo::ReadFn read,
                  FieldInfo::CopyFn copy, FieldInfo::RemapFn remap, FieldInfo::WriteFn write,
                  bool namesTemplates);
    void AddMethod(std::string_view name, ArgKind kind, const MemberBytes& method, MethodInfo::CallFn call);
    std::string m_name;
    std::type_index m_type = typeid(void);
    std::type_index m_baseType = typeid(void);
    /// Atomic: the loader's reading worker looks fields up too.
    mutable std::atomic<const TypeInfo*> m_base = nullptr;
    mutable std::vector<const FieldInfo*> m_allFields;
    mutable bool m_allFieldsListed = false;
    std::unique_ptr<Component> (*m_create)() = nullptr;
    std::vector<FieldInfo> m_fields;
    std::vector<MethodInfo> m_methods;
    /// Old spelling → current name, so that level files written before a rename still load.
    std::vector<std::pair<std::string, std::string>> m_oldFieldNames;
};

class TypeRegistry {
public:
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    template <class T> static const TypeInfo* Of() { return Find(std::type_index(typeid(T))); }
    /// Content naming a type by an old spelling gets the type itself.
    static void AddOldName(std::string oldName, const TypeInfo& info);
    /// Registers T under the name and runs T::Reflect; used by REGISTER_TYPE.
    template <class T> static const TypeInfo& Register(std::string name);

private:
    static TypeInfo& Insert(std::string name, std::type_index type);
};

// Filled by REGISTER_ENUM. Without it the list is empty, so the enum reads from numbers only and
// is written as a number.
template <class E> struct EnumNames { static inline std::vector<std::pair<std::string, int>> names; };

// How each field type reads from JSON, is copied and has its references remapped.
template <class T, class Enable = void> struct FieldTraits;

namespace detail {
bool ReadFloat(const nlohmann::json& j, float& out, FieldError& e);
bool ReadVecN(const nlohmann::json& j, float* out, int n, FieldError& e);
bool ReadObjectRef(const nlohmann::json& j, LoadContext& ctx, SceneObject*& out, FieldError& e);
// The callback carries the test for T, so the search itself can live in the .cpp without being a
// template.
Component* FindComponentOfType(SceneObject& obj, const std::type_info& type, bool (*matches)(Component*));
const char* ObjectNameOf(ObjectId id);
ObjectId IdOf(const SceneObject* o);
// A dynamic_cast and not a comparison of types, so a component of a class derived from T matches
// too.
template <class T> bool IsComponentOf(Component* c) {
    return dynamic_cast<T*>(c) != nullptr;
}
// Chooses the record form of FieldTraits: the type has a Reflect and is no component. Components
// are left out because fields refer to them through Ref and do not contain them.
template <class T> constexpr bool kIsRecord = requires {
    T::Reflect;
}
&&!std::is_base_of_v<Component, T>;
} // namespace detail

template <> struct FieldTraits<bool> {
    static bool Read(bool& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
        // Strict on purpose of type: 0, 1 and "true" are refused, and v keeps its value.
        if (!j.is_boolean()) return e.message = "expected true or false", false;
        v = j.get<bool>();
        return true;
    }
    static void Remap(bool&, const RemapTable&) {}
    static nlohmann::json Write(const bool& v) { return v; }
};
template <> struct FieldTraits<int> {
    static bool Read(int& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
        // Goes by how the number is written: 3 passes, while 3.0 is a floating-point number in
        // JSON and is refused.
        if (!j.is_number_integer()) return e.message = "expected a whole number", false;
        // Has to come before the signed read. 18446744073709551615 would turn into -1 as a long
        // long and then pass the range test below.
        if (j.is_number_unsigned() && j.get<unsigned long long>() > INT32_MAX)
            return e.message = "number out of the 32-bit range", false;
        auto n = j.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) return e.message = "number out of the 32-bit range", false;
        v = static_cast<int>(n);
        return true;
    }
    static void Remap(int&, const RemapTable&) {}
    static nlohmann::json Write(const int& v) { return v; }
};
template <> struct FieldTraits<float> {
    static bool Read(float& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
        return detail::ReadFloat(j, v, e);
    }
    static void Remap(float&, const RemapTable&) {}
    static nlohmann::json Write(const float& v) { return v; }
};
template <> struct FieldTraits<std::string> {
    static bool Read(std::string& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
        if (!j.is_string()) return e.message = "expected a string", false;
        v = j.get<std::string>();
        return true;
    }
    static void Remap(std::string&, const RemapTable&) {}
    static nlohmann::json Write(const std::string& v) { return v; }
};
template <> struct FieldTraits<Vec2> {
    static bool Read(Vec2& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
        // Writes through a pointer to x, so x and y must be floats that follow each other in
        // memory; the Vec3 and Quat readers rely on the same layout.
        return detail::ReadVecN(j, &v.x, 2, e);
    }
    static void Remap(Vec2&, const RemapTable&) {}
    static nlohmann::json Write(const Vec2& v) { return {v.x, v.y}; }
};
template <> struct FieldTraits<Vec3> {
    static bool Read(Vec3& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
        return detail::ReadVecN(j, &v.x, 3, e);
    }
    static void Remap(Vec3&, const RemapTable&) {}
    static nlohmann::json Write(const Vec3& v) { return {v.x, v.y, v.z}; }
};
/// Rotations are Euler degrees in data.
template <> struct FieldTraits<Quat> {
    static bool Read(Quat& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
        // Read into a local first, so a bad element leaves the rotation as it was.
        Vec3 d;
        if (!detail::ReadVecN(j, &d.x, 3, e)) return false;
        v = Math::Euler(d);
        return true;
    }
    static void Remap(Quat&, const RemapTable&) {}
    static nlohmann::json Write(const Quat& v) {
        Vec3 d = Math::ToEuler(v);
        return {d.x, d.y, d.z};
    }
};
/// [r, g, b], [r, g, b, a] or "#RRGGBB[AA]".
template <> struct FieldTraits<Color> {
    static bool Read(Color& v, const nlohmann::json& j, LoadContext&, FieldError& e);
    static void Remap(Color&, const RemapTable&) {}
    // Written as hex whichever of the accepted forms it was read from.
    static nlohmann::json Write(const Color& v) { return v.ToHex(); }
};
template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(E& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
        if (j.is_number_integer()) {
            // Tests the unsigned form separately, so that 4294967295 is refused and does not
            // become -1. Only the range is checked: a number that has no registered name is
            // accepted.
            if (j.is_number_unsigned() ? j.get<unsigned long long>() > INT32_MAX
                                       : (j.get<long long>() < INT32_MIN || j.get<long long>() > INT32_MAX))
                return e.message = "number out of the 32-bit range", false;
            v = static_cast<E>(j.get<int>());
            return true;
        }
        if (j.is_string()) {
            for (auto& [name, value] : EnumNames<E>::names) {
                // Names must match exactly, including upper and lower case.
                if (name == j.get<std::string>()) {
                    v = static_cast<E>(value);
                    return true;
                }
            }
            e.message = "unknown value '" + j.get<std::string>() + "'";
            return false;
        }
        e.message = "expected a name or a number";
        return false;
    }
    static void Remap(E&, const RemapTable&) {}
    static nlohmann::json Write(const E& v) {
        // When two names share a value, the one listed first is written; a value without a name
        // falls through to its number.
        for (auto& [name, value] : EnumNames<E>::names) {
            if (value == static_cast<int>(v)) return name;
        }
        return static_cast<int>(v);
    }
};
template <class T> void RemapRef(Ref<T>& r, const RemapTable& table) {
    // An id that is not in the table is kept, so a reference to something outside the cloned tree
    // goes on pointing there.
    if (const ObjectId* to = table.Find(r.Id())) r.SetId(*to);
}
/// A path to an object inside the same file, or null.
template <> struct FieldTraits<Ref<SceneObject>> {
    static bool Read(Ref<SceneObject>& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e) {
        SceneObject* o = nullptr;
        if (!detail::ReadObjectRef(j, ctx, o, e)) return false;
        // SceneObject is only declared in this header, so its id comes from IdOf, which is defined
        // where the full class is known.
        v = Ref<SceneObject>::FromId(detail::IdOf(o));
        return true;
    }
    static void Remap(Ref<SceneObject>& v, const RemapTable& t) { RemapRef(v, t); }
    static nlohmann::json Write(const Ref<SceneObject>& v) {
        // Gives the object's bare name, where Read takes a path. A null id becomes JSON null, and
        // an id whose target is gone becomes "<destroyed>".
        return v.Id().IsNull() ? nlohmann::json() : nlohmann::json(detail::ObjectNameOf(v.Id()));
    }
};
/// A path to an object inside the same file that carries a component of the field's type.
template <class T> struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool Read(Ref<T>& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e) {
        SceneObject* o = nullptr;
        if (!detail::ReadObjectRef(j, ctx, o, e)) return false;
        // Null in the data clears the reference and counts as success.
        if (!o) {
            v = nullptr;
            return true;
        }
        // If the object carries several components that match, the reference goes to the first.
        Component* c = detail::FindComponentOfType(*o, typeid(T), &detail::IsComponentOf<T>);
        if (!c) {
            const TypeInfo* info = TypeRegistry::Of<T>();
            // `j` is surely a string here: ReadObjectRef lets only null and strings through, and
            // null has returned above.
            e.message = "'" + j.get<std::string>() + "' has no " +
                        (info ? info->Name() : "component of the wanted type");
            return false;
        }
        v = static_cast<T*>(c);
        return true;
    }
    static void Remap(Ref<T>& v, const RemapTable& t) { RemapRef(v, t); }
    static nlohmann::json Write(const Ref<T>& v) {
        return v.Id().IsNull() ? nlohmann::json() : nlohmann::json(detail::ObjectNameOf(v.Id()));
    }
};
/// An asset (template, material, clip...): the type says how it is read with T::LoadAsset.
template <class T> struct FieldTraits<std::shared_ptr<const T>> {
    static bool Read(std::shared_ptr<const T>& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        std::string err;
        // T must offer a static LoadAsset that gives a pointer, or null with the reason in err.
        // The old asset stays in v when it fails.
        auto asset = T::LoadAsset(j, ctx, err);
        if (!asset) return e.AssetFault(j, err), false;
        v = std::move(asset);
        return true;
    }
    // An asset holds nothing to remap for the clone: both copies share the one constant object.
    static void Remap(std::shared_ptr<const T>&, const RemapTable&) {}
    static nlohmann::json Write(const std::shared_ptr<const T>& v) {
        // Tells only whether an asset is set; the text is a marker and not a path that Read could
        // load.
        return v ? nlohmann::json("<asset>") : nlohmann::json();
    }
};
template <class T> struct FieldTraits<std::vector<T>> {
    static bool Read(std::vector<T>& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e) {
        if (!j.is_array()) return e.message = "expected an array", false;
        // Filled aside and moved into v at the end, so a bad element leaves the old contents alone
        // and a good read replaces them without appending. T needs a default constructor for this.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!FieldTraits<T>::Read(out[i], j[i], ctx, e)) {
                // Reading [1, "x"] into a vector of floats fails at the second element and gives
                // the pointer "/1".
                e.Prefix(i);
                return false;
            }
        }
        v = std::move(out);
        return true;
    }
    static void Remap(std::vector<T>& v, const RemapTable& t) {
        for (auto& x : v)
            FieldTraits<T>::Remap(x, t);
    }
    static nlohmann::json Write(const std::vector<T>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& x : v)
            a.push_back(FieldTraits<T>::Write(x));
        return a;
    }
};
/// A plain record with its own Reflect: an object of its fields.
template <class T> struct FieldTraits<T, std::enable_if_t<detail::kIsRecord<T>>> {
    static bool Read(T& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e);
    static void Remap(T& v, const RemapTable& t);
    static nlohmann::json Write(const T& v);
};

/// Registration of one type's fields and methods, called from T::Reflect.
template <class T> class TypeBuilder {
public:
    // Keeps a reference, so the TypeInfo has to outlive the builder.
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    template <class B> TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        m_info.m_baseType = std::type_index(typeid(B));
        // Null when B registers later than T; TypeInfo::Base() then finds it through m_baseType,
        // which is why both are stored.
        m_info.m_base = TypeRegistry::Of<B>();
        return *this;
    }

    /// A type's old spelling, still read from content.
    TypeBuilder& OldName(std::string oldName) {
        TypeRegistry::AddOldName(std::move(oldName), m_info);
        return *this;
    }
    /// A field's old spelling, still read from content (written under its current name).
    TypeBuilder& OldField(std::string oldName, std::string name) {
        m_info.m_oldFieldNames.emplace_back(std::move(oldName), std::move(name));
        return *this;
    }

    template <class M> TypeBuilder& Field(std::string_view name, M T::*member) {
        using P = M T::*;
        m_info.AddField(
            name, MemberBytes::Of(member),
            [](const MemberBytes& m, void* obj, const nlohmann::json& j, LoadContext& ctx, FieldError& e) {
                return FieldTraits<M>::Read(Self(obj)->*m.As<P>(), j, ctx, e);
            },
            [](const MemberBytes& m, void* dst, const void* src) {
                Self(dst)->*m.As<P>() = Self(const_cast<void*>(src))->*m.As<P>();
            },
            [](const MemberBytes& m, void* obj, const RemapTable& t) {
                FieldTraits<M>::Remap(Self(obj)->*m.As<P>(), t);
            },
            [](const MemberBytes& m, const void* obj) {
                return FieldTraits<M>::Write(Self(const_cast<void*>(obj))->*m.As<P>());
            },
            std::is_same_v<M, std::shared_ptr<const Prefab>> ||
                std::is_same_v<M, std::vector<std::shared_ptr<const Prefab>>>);
        return *this;
    }

    template <class R> TypeBuilder& Method(std::string_view name, R (T::*fn)()) {
        return AddMethod(name, ArgKind::None, fn, [](const MemberBytes& m, Component& c, const MethodArg&) {
            (Cast(c).*m.As<decltype(fn)>())();
        });
    }
    template <class R> TypeBuilder& Method(std::string_view name, R (T::*fn)(bool)) {
        return AddMethod(name, ArgKind::Bool, fn, [](const MemberBytes& m, Component& c, const MethodArg& a) {
            (Cast(c).*m.As<decltype(fn)>())(std::get<bool>(a));
        });
    }
    template <class R> TypeBuilder& Method(std::string_view name, R (T::*fn)(int)) {
        return AddMethod(name, ArgKind::Int, fn, [](const MemberBytes& m, Component& c, const MethodArg& a) {
            (Cast(c).*m.As<decltype(fn)>())(std::get<int>(a));
        });
    }
    template <class R> TypeBuilder& Method(std::string_view name, R (T::*fn)(float)) {
        return AddMethod(name, ArgKind::Float, fn,
                         [](const MemberBytes& m, Component& c, const MethodArg& a) {
                             (Cast(c).*m.As<decltype(fn)>())(std::get<float>(a));
                         });
    }
    template <class R, class S>
    requires std::is_convertible_v<std::string, S> TypeBuilder& Method(std::string_view name, R (T::*fn)(S)) {
        return AddMethod(name, ArgKind::String, fn,
                         [](const MemberBytes& m, Component& c, const MethodArg& a) {
                             (Cast(c).*m.As<decltype(fn)>())(std::get<std::string>(a));
                         });
    }

    /// Pointers handed to field accessors: a Component* for components, the record itself otherwise.
    static T* Self(void* p) {
        if constexpr (std::is_base_of_v<Component, T>) {
            // Cast in two steps because a void* may only go back to the type it came from. The
            // second step then adjusts the address where Component is not the first base of T; a
            // direct cast to T* would miss that.
            return static_cast<T*>(static_cast<Component*>(p));
        } else {
            return static_cast<T*>(p);
        }
    }

private:
    static T& Cast(Component& c) {
        if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T&>(c);
        } else {
            static_assert(std::is_base_of_v<Component, T>, "methods are for components");
        }
    }
    template <class F>
    TypeBuilder& AddMethod(std::string_view name, ArgKind kind, F fn, MethodInfo::CallFn call) {
        m_info.AddMethod(name, kind, MemberBytes::Of(fn), call);
        return *this;
    }
    TypeInfo& m_info;
};

template <class T> const TypeInfo& TypeRegistry::Register(std::string name) {
    TypeInfo& info = Insert(std::move(name), std::type_index(typeid(T)));
    // A factory is set only where `new T()` can compile; records, abstract components and those
    // that need constructor arguments are registered without one.
    if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                  std::is_default_constructible_v<T>) {
        info.m_create = [] {
            auto component = std::unique_ptr<Component>(new T());
            // The real type is known here and no longer once the pointer is a Component. A type
            // that overrides only Update gets kHookUpdate, 2; without this line the default would
            // keep it on the lists of all three hooks.
            component->m_hooks = HooksOf<T>();
            return component;
        };
    }
    // A type without a Reflect that accepts the builder is still registered, with a name and no
    // fields or methods.
    if constexpr (requires(TypeBuilder<T> & b) { T::Reflect(b); }) {
        TypeBuilder<T> builder(info);
        T::Reflect(builder);
    }
    return info;
}

template <class T>
bool FieldTraits<T, std::enable_if_t<detail::kIsRecord<T>>>::Read(T& v, const nlohmann::json& j,
                                                                  LoadContext& ctx, FieldError& e) {
    const TypeInfo* info = TypeRegistry::Of<T>();
    if (!info) return e.message = "record type is not registered", false;
    if (!j.is_object()) return e.message = "expected an object with the fields of " + info->Name(), false;
    for (auto& [key, value] : j.items()) {
        const FieldInfo* f = info->FindField(key);
        if (!f) {
            e.pointer.clear();
            e.Prefix(key);
            e.message = "unknown field of " + info->Name();
            return false;
        }
        if (!f->Read(&v, value, ctx, e)) {
            e.Prefix(key);
            return false;
        }
    }
    return true;
}
template <class T>
void FieldTraits<T, std::enable_if_t<detail::kIsRecord<T>>>::Remap(T& v, const RemapTable& t) {
    if (const TypeInfo* info = TypeRegistry::Of<T>()) {
        for (const FieldInfo* f : info->AllFields())
            f->Remap(&v, t);
    }
}
template <class T> nlohmann::json FieldTraits<T, std::enable_if_t<detail::kIsRecord<T>>>::Write(const T& v) {
    nlohmann::json o = nlohmann::json::object();
    if (const TypeInfo* info = TypeRegistry::Of<T>()) {
        for (const FieldInfo* f : info->AllFields())
            o[f->name] = f->Write(&v);
    }
    return o;
}

/// Registers a component or record type under its C++ name, beside its definition in the .cpp.
#define REGISTER_TYPE(T)                                                                                     \
    [[maybe_unused]] static const TypeInfo& arc_registered_##T = TypeRegistry::Register<T>(#T)
/// Registers an enum's value names for content.
#define REGISTER_ENUM(E, ...)                                                                                \
    [[maybe_unused]] static const bool arc_registered_enum_##E = [] {                                        \
        EnumNames<E>::names = __VA_ARGS__;                                                                   \
        return true;                                                                                         \
    }()
