// Registering a component type with its listed fields and operations. Include this only
// in the files that register types (each module's register_<module>.cpp, the game's
// registration, tests' probes): it brings in the field codecs and the JSON library.
#pragma once

#include <string>

#include "engine/assets/field_codecs.h"
#include "engine/core/component_type.h"

namespace quill {

template <class T> const ComponentType& ComponentRegistry::Register(const std::string& name) {
    static_assert(std::is_base_of_v<Component, T>);
    if (const ComponentType* known = Find(typeid(T))) return *known;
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

// Registers T under its class name.
template <class T> const ComponentType& RegisterComponent() {
    return ComponentRegistry::Get().Register<T>(ComponentTypeName(typeid(T)));
}

}  // namespace quill
