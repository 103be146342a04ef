// The component registry: every component type by name, with its factory, its listed
// fields and operations, and its place in the frame's execution order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/fields.h"

namespace quill {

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

    template <class T> const ComponentType& Register(const std::string& name);
    // The registered type of T, registering it under its C++ name when nobody did.
    template <class T> const ComponentType& Ensure();

    const ComponentType* Find(const std::string& name) const;
    const ComponentType* Find(std::type_index type) const;
    std::vector<const ComponentType*> All() const;

    // The order in which component classes run within each phase, declared once by the
    // game: lower runs first; classes not listed run at 0, in creation order.
    void SetExecutionOrder(const std::string& typeName, int order) { order_[typeName] = order; }
    int ExecutionOrder(const ComponentType& type) const;

private:
    const ComponentType& Add(std::unique_ptr<ComponentType> type);
    std::map<std::string, std::unique_ptr<ComponentType>> byName_;
    std::map<std::type_index, ComponentType*> byType_;
    std::map<std::string, int> order_;
};

template <class T> const ComponentType& ComponentRegistry::Register(const std::string& name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto type = std::make_unique<ComponentType>();
    type->name = name;
    type->typeId = typeid(T);
    type->create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (Describable<T>) {
        Fields<T> f;
        T::Describe(f);
        type->fields = std::move(f.fields);
        type->operations = std::move(f.operations);
    }
    // A type overrides a phase when &T::Update no longer names Component's own.
    type->hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    type->hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    type->hasFixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
    return Add(std::move(type));
}

template <class T> const ComponentType& ComponentRegistry::Ensure() {
    if (const ComponentType* t = Find(typeid(T))) return *t;
    return Register<T>(ComponentTypeName(typeid(T)));
}

}  // namespace quill

// Registers a component type under its class name, from a static initialiser.
#define QUILL_COMPONENT(Type) \
    static const bool quill_registered_##Type [[maybe_unused]] = \
        (::quill::ComponentRegistry::Get().Register<Type>(#Type), true)
