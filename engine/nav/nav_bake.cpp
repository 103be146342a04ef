// Recast pipeline (solo mesh) and the baked-mesh cache files.
#include "engine/nav/nav_bake.h"

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace quill {

namespace {

struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

}  // namespace

uint64_t Fnv1a(const void* data, size_t size, uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

bool BakeNavData(const NavGeometry& geometry, const NavSettings& s, std::vector<unsigned char>& data,
                 NavBakeStats& stats, std::string& error) {
    data.clear();
    stats = {};
    if (std::string why = s.Check(); !why.empty()) {
        error = why;
        return false;
    }
    const int nverts = int(geometry.vertices.size());
    const int ntris = int(geometry.triangleCount());
    if (ntris == 0) {
        error = "there is no static geometry to bake";
        return false;
    }
    const float* verts = &geometry.vertices[0].x;
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    std::vector<int> tris(geometry.indices.begin(), geometry.indices.end());
    for (int i : tris)
        if (i < 0 || i >= nverts) {
            error = "a triangle index is out of range";
            return false;
        }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = 1 * cfg.ch;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    stats.gridWidth = cfg.width;
    stats.gridHeight = cfg.height;
    if (int64_t(cfg.width) * cfg.height > 40'000'000) {
        error = "the level is too large for cell size " + FormatNumber(s.cellSize) + " (" + std::to_string(cfg.width) +
                " x " + std::to_string(cfg.height) + " cells)";
        return false;
    }

    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = "out of memory for the heightfield";
        return false;
    }
    std::vector<unsigned char> areas(size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb)) {
        error = "rasterising the triangles failed";
        return false;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        error = "building the compact heightfield failed";
        return false;
    }
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        error = "eroding the walkable area failed";
        return false;
    }
    for (const NavGeometry::Volume& v : geometry.volumes) {
        std::vector<float> outline;
        for (const Vector2& p : v.footprint) outline.insert(outline.end(), {p.x, v.minY, p.y});
        if (v.footprint.size() >= 3)
            rcMarkConvexPolyArea(&ctx, outline.data(), int(v.footprint.size()), v.minY - 2 * cfg.ch,
                                 v.maxY, kNavAreaVolume, *chf);
    }
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "building the regions failed";
        return false;
    }
    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        error = "building the contours failed";
        return false;
    }
    std::unique_ptr<rcPolyMesh, PolyDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        error = "building the polygon mesh failed";
        return false;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        error = "building the detail mesh failed";
        return false;
    }
    if (pmesh->npolys == 0) {
        error = "no walkable surface is left after baking (is the floor smaller than the agent?)";
        return false;
    }
    // Detour finds nothing on polygons whose flags are 0.
    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->areas[i] = pmesh->areas[i] == kNavAreaVolume ? kNavAreaVolume : kNavAreaGround;
        pmesh->flags[i] = kNavFlagWalk;
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* navData = nullptr;
    int navSize = 0;
    if (!dtCreateNavMeshData(&params, &navData, &navSize)) {
        error = "creating the Detour data failed (too many vertices in one polygon mesh?)";
        return false;
    }
    data.assign(navData, navData + navSize);
    dtFree(navData);
    stats.polygons = pmesh->npolys;
    return true;
}

// --- cache -----------------------------------------------------------------------------

namespace {

constexpr char kMagic[4] = {'Q', 'N', 'A', 'V'};
constexpr uint32_t kCacheVersion = 1;

struct CacheHeader {
    char magic[4];
    uint32_t version;
    uint64_t hash;
    uint64_t size;
    uint64_t checksum;
};

std::string& DirectoryOverride() {
    static std::string dir;
    return dir;
}

}  // namespace

std::string NavCache::Directory() {
    if (!DirectoryOverride().empty()) return DirectoryOverride();
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/quillomar/nav";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/quillomar/nav";
    return "/tmp/quillomar/nav";
}

void NavCache::SetDirectory(const std::string& dir) { DirectoryOverride() = dir; }

std::string NavCache::PathFor(uint64_t hash) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.qnav", static_cast<unsigned long long>(hash));
    return Directory() + "/" + name;
}

bool NavCache::Read(const std::string& path, uint64_t hash, std::vector<unsigned char>& data, std::string& why) {
    data.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "no cached mesh";
        return false;
    }
    CacheHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h) || std::memcmp(h.magic, kMagic, 4) != 0) {
        why = "'" + path + "' is not a baked navigation mesh";
        return false;
    }
    if (h.version != kCacheVersion || h.hash != hash) {
        why = "'" + path + "' was baked from other geometry or by another version";
        return false;
    }
    if (h.size == 0 || h.size > (1ull << 31)) {
        why = "'" + path + "' has a broken size";
        return false;
    }
    data.resize(size_t(h.size));
    if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(h.size)) || in.peek() != EOF) {
        data.clear();
        why = "'" + path + "' is truncated or has trailing bytes";
        return false;
    }
    if (Fnv1a(data.data(), data.size()) != h.checksum) {
        data.clear();
        why = "'" + path + "' is corrupt (checksum mismatch)";
        return false;
    }
    return true;
}

bool NavCache::Write(const std::string& path, uint64_t hash, const std::vector<unsigned char>& data,
                     std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        error = "cannot create '" + fs::path(path).parent_path().string() + "': " + ec.message();
        return false;
    }
    CacheHeader h{};
    std::memcpy(h.magic, kMagic, 4);
    h.version = kCacheVersion;
    h.hash = hash;
    h.size = data.size();
    h.checksum = Fnv1a(data.data(), data.size());
    // Written beside and renamed, so a reader never sees half a file.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!out) {
            error = "cannot write '" + temp + "'";
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot rename '" + temp + "': " + ec.message();
        return false;
    }
    return true;
}

}  // namespace quill
