// Baking a triangle soup into Detour mesh data with Recast, and the on-disk cache of baked
// meshes keyed by the geometry's hash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh.h"

namespace quill {

// Polygon flags and Detour area ids the baker writes.
inline constexpr unsigned short kNavFlagWalk = 1;          // area 0 ("Walkable")
inline constexpr unsigned short kNavFlagBlocked = 0x8000;  // a closed door's polygons
inline constexpr unsigned char kNavAreaGround = 0;
inline constexpr unsigned char kNavAreaVolume = 1;         // inside a NavGeometry volume

struct NavBakeStats {
    int polygons = 0;
    int gridWidth = 0, gridHeight = 0;
};

// Detour single-tile data for the geometry; false with error when nothing walkable results.
bool BakeNavData(const NavGeometry& geometry, const NavSettings& settings, std::vector<unsigned char>& data,
                 NavBakeStats& stats, std::string& error);

// Checks single-tile Detour data the way Detour reads it (sizes, counts, every index and
// neighbour, the bounding-volume tree), so inconsistent data never reaches Detour, which
// trusts it. Empty when sound, else what is wrong.
std::string CheckNavData(const unsigned char* data, size_t size);

class NavCache {
public:
    // $XDG_CACHE_HOME/quillomar/nav, else ~/.cache/quillomar/nav, unless overridden.
    static std::string Directory();
    // "" goes back to the default.
    static void SetDirectory(const std::string& dir);
    static std::string PathFor(uint64_t hash);
    // The cached data for hash; false, with why, when absent, broken or for other geometry.
    static bool Read(const std::string& path, uint64_t hash, std::vector<unsigned char>& data, std::string& why);
    static bool Write(const std::string& path, uint64_t hash, const std::vector<unsigned char>& data,
                      std::string& error);
};

uint64_t Fnv1a(const void* data, size_t size, uint64_t seed = 1469598103934665603ull);

}  // namespace quill
