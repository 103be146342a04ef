// The asset loaders and their cache.
#include "engine/assets/asset.h"

namespace quill {
namespace {
// Ordered by type, then directory, then name, so one name under two types or two content
// directories makes two entries.
struct CacheKey {
    std::type_index type;
    std::string dir, name;
    bool operator<(const CacheKey& o) const {
        if (type != o.type) return type < o.type;
        if (dir != o.dir) return dir < o.dir;
        return name < o.name;
    }
};
// Each entry shares ownership, so a cached asset stays alive until ClearCache even when no field
// uses it.
std::map<CacheKey, std::shared_ptr<const void>>& Cache() {
    static std::map<CacheKey, std::shared_ptr<const void>> cache;
    return cache;
}
}  // namespace

std::map<std::type_index, AssetLibrary::AnyLoader>& AssetLibrary::Loaders() {
    static std::map<std::type_index, AnyLoader> loaders;
    return loaders;
}

std::shared_ptr<const void> AssetLibrary::LoadAny(std::type_index type, const std::string& name,
                                                  const std::string& contentDir, std::string& error) {
    CacheKey key{type, contentDir, name};
    auto hit = Cache().find(key);
    // A hit leaves error untouched.
    if (hit != Cache().end()) return hit->second;
    auto loader = Loaders().find(type);
    if (loader == Loaders().end()) {
        error = "no loader for assets of this type (asset '" + name + "')";
        return nullptr;
    }
    std::shared_ptr<const void> asset = loader->second(name, contentDir, error);
    // Failures are not stored, so the next request runs the loader again.
    if (asset) Cache()[key] = asset;
    return asset;
}

// Assets still held elsewhere survive this, and the loaders stay registered.
void AssetLibrary::ClearCache() { Cache().clear(); }

}  // namespace quill
