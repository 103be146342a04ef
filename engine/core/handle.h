// Generation-checked handles: a handle to a destroyed object reads as gone, even when
// its storage slot has been reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace quill {

// Everything a handle can point at: game objects and components.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t handleSlot() const { return slot_; }
    uint32_t handleGeneration() const { return generation_; }

private:
    uint32_t slot_;
    uint32_t generation_;
};

// One table for the whole process: the engine runs on one thread.
class HandleTable {
public:
    static Object* Resolve(uint32_t slot, uint32_t generation);
    static void Acquire(Object* object, uint32_t& slot, uint32_t& generation);
    static void Release(uint32_t slot);
    static size_t LiveCount();
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            slot_ = object->handleSlot();
            generation_ = object->handleGeneration();
        }
    }
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return generation_ ? static_cast<T*>(HandleTable::Resolve(slot_, generation_)) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when the handle once pointed at something (alive or not).
    bool assigned() const { return generation_ != 0; }
    void reset() { slot_ = generation_ = 0; }

    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace quill
