// The process-wide slot table behind Ref<T>.
#include "engine/core/handle.h"

namespace quill {
namespace {

// Hands out numbered slots so that a Ref can tell whether its object still exists. Constructing an
// Object acquires a slot and stores the slot number and generation in it; destroying it releases
// the slot. Resolve returns the pointer only while both generations match, so reuse never revives
// an old Ref.
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};

struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used
    std::vector<uint32_t> free;
    size_t live = 0;
};

Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

Object::Object() { HandleTable::Acquire(this, slot_, generation_); }
Object::~Object() { HandleTable::Release(slot_); }

Object* HandleTable::Resolve(uint32_t slot, uint32_t generation) {
    Table& t = TheTable();
    if (slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

void HandleTable::Acquire(Object* object, uint32_t& slot, uint32_t& generation) {
    Table& t = TheTable();
    if (!t.free.empty()) {
        slot = t.free.back();
        t.free.pop_back();
    } else {
        slot = uint32_t(t.slots.size());
        t.slots.push_back({});
    }
    Slot& s = t.slots[slot];
    // Zero is skipped on wrap because Ref reads generation 0 as unassigned. A new slot goes 0 to 1
    // here, 2 on Release, 3 on reuse.
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    s.object = object;
    generation = s.generation;
    ++t.live;
}

void HandleTable::Release(uint32_t slot) {
    Table& t = TheTable();
    Slot& s = t.slots[slot];
    s.object = nullptr;
    ++s.generation;  // every outstanding handle now reads as gone
    if (s.generation == 0) s.generation = 1;
    t.free.push_back(slot);
    --t.live;
}

size_t HandleTable::LiveCount() { return TheTable().live; }

}  // namespace quill
