#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Identity of a live engine object: an index into the object table and the generation the slot
/// had when the object was made. A destroyed object's id never resolves again.
struct ObjectId {
    uint32_t index = 0; ///< 0 is never used: a default id is null
    uint32_t generation = 0;

    bool IsNull() const { return index == 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

/// Base of scene objects and components: owns an id in the object table for as long as it lives.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return m_id; }

    /// The live object with this id, or null once it is gone.
    static Object* Find(ObjectId id);

private:
    ObjectId m_id;
};

/// A reference that outlives the current call: reads as null once the target is destroyed.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) : m_id(target ? target->Id() : ObjectId{}) {}
    Ref(const T& target) : m_id(target.Id()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : m_id(other.Get() ? other.Id() : ObjectId{}) {}

    static Ref FromId(ObjectId id) {
        Ref r;
        r.m_id = id;
        return r;
    }

    T* Get() const {
        // Ids only ever come from T (or a subclass), so the cast is safe when the id resolves.
        return static_cast<T*>(Object::Find(m_id));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }

    ObjectId Id() const { return m_id; }
    void SetId(ObjectId id) { m_id = id; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    ObjectId m_id;
};
