/*
 * Gives each Object a slot in one table and turns ids back into pointers. Slots are reused, the
 * last freed first, and the generation kept in the slot tells its present object from earlier
 * ones.
 */
#include "engine/core/Object.h"

#include <cassert>

namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct ObjectTable {
    std::vector<Slot> slots{Slot{}}; // slot 0 is the null id
    std::vector<uint32_t> freeSlots;
};
ObjectTable& Table() {
    // Never destroyed: objects held by other statics may outlive any destructor order.
    static ObjectTable* table = new ObjectTable;
    return *table;
}
} // namespace

Object::Object() {
    ObjectTable& t = Table();
    uint32_t index;
    if (!t.freeSlots.empty()) {
        index = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].object = this;
    m_id = {index, t.slots[index].generation};
}

Object::~Object() {
    ObjectTable& t = Table();
    Slot& s = t.slots[m_id.index];
    assert(s.object == this);
    s.object = nullptr;
    // An object in slot 5 at generation 1 has the id {5, 1}. Now the slot is at 2, so that id
    // finds nothing, even after a new object moves in as {5, 2}.
    ++s.generation;
    t.freeSlots.push_back(m_id.index);
}

Object* Object::Find(ObjectId id) {
    if (id.index == 0) return nullptr;
    const ObjectTable& t = Table();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}
