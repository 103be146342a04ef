// Named assets (sounds, meshes, materials, animator controllers) referenced from fields.
// Each asset type's module registers a loader; loads are cached per content directory.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/assets/fields.h"

namespace quill {

class AssetLibrary {
public:
    using AnyLoader = std::function<std::shared_ptr<const void>(const std::string& name, const std::string& contentDir,
                                                                std::string& error)>;

    template <class T>
    static void RegisterLoader(std::function<std::shared_ptr<const T>(const std::string&, const std::string&, std::string&)> fn) {
        Loaders()[typeid(T)] = [fn](const std::string& n, const std::string& dir, std::string& err) {
            return std::static_pointer_cast<const void>(fn(n, dir, err));
        };
    }

    // The asset of type T called name, loaded once; null with error set when it cannot be.
    template <class T>
    static std::shared_ptr<const T> Load(const std::string& name, const std::string& contentDir, std::string& error) {
        return std::static_pointer_cast<const T>(LoadAny(typeid(T), name, contentDir, error));
    }

    static void ClearCache();

private:
    static std::map<std::type_index, AnyLoader>& Loaders();
    static std::shared_ptr<const void> LoadAny(std::type_index type, const std::string& name,
                                               const std::string& contentDir, std::string& error);
};

template <class T>
struct Asset {
    std::string name;
    std::shared_ptr<const T> ptr;
    const T* get() const { return ptr.get(); }
    const T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return ptr != nullptr; }
};

}  // namespace quill
