// What the world knows about each component type: its name, how to make one, its listed
// fields and operations, which phases it takes part in and where it runs in them. The
// modules fill the registry at start-up (assets/registry.h adds a type with its fields).
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"

namespace quill {

using Json = nlohmann::json;
struct LoadContext;

// Maps originals to copies while a tree is cloned, so references inside it follow.
struct CloneContext {
    std::unordered_map<const Object*, Object*> map;
    template <class T> T* Remap(T* original) const {
        auto it = map.find(original);
        return it == map.end() ? original : static_cast<T*>(it->second);
    }
};

// Limits of a listed number: a value outside a hard range is a content error, outside a
// soft one a warning.
struct FieldRange {
    double min = -1e300, max = 1e300;
    bool minOpen = false;  // min itself is outside ("> 0")
    bool soft = false;
    bool maxOpen = false;  // max itself is outside ("< 1")
    bool limited() const { return min > -1e300 || max < 1e300; }
};

struct FieldInfo {
    std::string name;
    std::function<bool(void* owner, const Json& value, LoadContext& ctx)> load;
    std::function<Json(const void* owner)> save;
    std::function<void(void* dst, const void* src, const CloneContext& ctx)> clone;
    // Writes an animated value (values[0..width)) straight into the member, for the
    // number, flag and vector types; false when the value needs the loader's checks
    // (not finite, out of the type's range). Empty for the other types.
    std::function<bool(void* owner, const float* values)> animate;
    FieldRange range;
};

struct OperationInfo {
    std::string name;
    bool takesArgument = false;
    // A receiver that takes no argument accepts a call that passes one.
    std::function<bool(void* owner, const std::any* argument)> call;
};

struct ComponentType {
    std::string name;
    std::type_index typeId = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Which per-phase callbacks the type overrides, so the world only calls those.
    bool hasUpdate = false, hasLateUpdate = false, hasFixedUpdate = false;

    const FieldInfo* Field(const std::string& n) const;
    const OperationInfo* Operation(const std::string& n) const;
};

class ComponentRegistry {
public:
    static ComponentRegistry& Get();

    // Adds T under name with its listed fields; adding the same type again returns the
    // first entry. Defined in engine/assets/registry.h.
    template <class T> const ComponentType& Register(const std::string& name);

    const ComponentType* Find(const std::string& name) const;
    const ComponentType* Find(std::type_index type) const;
    std::vector<const ComponentType*> All() const;

    // The order in which component classes run within each phase, declared once by the
    // game: lower runs first; classes not listed run at 0, in creation order.
    void SetExecutionOrder(const std::string& typeName, int order) { order_[typeName] = order; }
    int ExecutionOrder(const ComponentType& type) const;

    const ComponentType& Add(std::unique_ptr<ComponentType> type);

private:
    std::map<std::string, std::unique_ptr<ComponentType>> byName_;
    std::map<std::type_index, ComponentType*> byType_;
    std::map<std::string, int> order_;
};

// A C++ type's class name without namespaces: "quill::Rigidbody" is "Rigidbody".
std::string ComponentTypeName(std::type_index t);

}  // namespace quill
