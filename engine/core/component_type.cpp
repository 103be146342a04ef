// Component types by name and by C++ type.
#include "engine/core/component_type.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

namespace quill {

const FieldInfo* ComponentType::Field(const std::string& n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* ComponentType::Operation(const std::string& n) const {
    for (const OperationInfo& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry registry;
    return registry;
}

const ComponentType& ComponentRegistry::Add(std::unique_ptr<ComponentType> type) {
    // Modules may be registered by more than one caller (the game and a test); live
    // components point at their type, so the first entry stays.
    if (const ComponentType* known = Find(type->name)) {
        if (known->typeId == type->typeId) return *known;
        std::fprintf(stderr, "two component types are both called '%s'\n", type->name.c_str());
        std::abort();
    }
    ComponentType* raw = type.get();
    byType_[raw->typeId] = raw;
    byName_[raw->name] = std::move(type);
    return *raw;
}

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::All() const {
    std::vector<const ComponentType*> out;
    for (const auto& [name, type] : byName_) out.push_back(type.get());
    return out;
}

int ComponentRegistry::ExecutionOrder(const ComponentType& type) const {
    auto it = order_.find(type.name);
    return it == order_.end() ? 0 : it->second;
}

std::string ComponentTypeName(std::type_index t) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : t.name();
    std::free(demangled);
    // Drop namespaces: component types are known by their class name.
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace quill
