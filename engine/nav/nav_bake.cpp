// Recast pipeline (solo mesh) and the baked-mesh cache files.
#include "engine/nav/nav_bake.h"

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/assets/content_file.h"

namespace quill {

namespace {

// Turns level geometry into a single tile of Detour navigation data and keeps such tiles in cache
// files. BakeNavData runs the Recast stages in order, each building on the one before, and copies
// Detour's finished block into the caller's vector. NavCache::Write puts a header with version,
// geometry hash, size and checksum in front of that block, and NavCache::Read hands it back only
// after the header, the checksum and CheckNavData have all passed. The deleters let unique_ptr
// give Recast objects back to Recast on the many early returns.
struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

}  // namespace

// Goes byte by byte, XOR first and multiply second, and lets the 64-bit product wrap. h is the
// running state, so passing an earlier result as h continues that hash: a then b gives the same
// value as both in one buffer. With size 0 it returns h unchanged.
uint64_t Fnv1a(const void* data, size_t size, uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// On failure error is set and data stays empty, because data is filled only after the last step
// that can fail. The stages cannot be reordered: each reads what the previous one left in solid,
// chf, cset or pmesh.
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
    // Has to come before the address of the first vertex is taken below.
    if (ntris == 0) {
        error = "there is no static geometry to bake";
        return false;
    }
    const float* verts = &geometry.vertices[0].x;
    // Recast reads the vertices as packed x, y, z floats, so Vector3 must hold nothing else.
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    std::vector<int> tris(geometry.indices.begin(), geometry.indices.end());
    // Recast uses the indices without checking them, so a bad one would read outside the vertex
    // array.
    for (int i : tris)
        if (i < 0 || i >= nverts) {
            error = "a triangle index is out of range";
            return false;
        }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Rounding goes against the agent, so the mesh never promises more room than there is. With
    // cellHeight 0.25 and cellSize 0.5, a height of 1.8 becomes ceil(7.2) = 8 cells, a climb of
    // 0.9 becomes floor(3.6) = 3 cells and a radius of 0.6 becomes ceil(1.2) = 2 cells.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    // 12 world units expressed in cells: 24 cells at cell size 0.5.
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas count cells, so their world size follows the cell size: at 0.5, 64 cells cover
    // 16 square units and the merge limit of 400 cells covers 100.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    // Unlike the region and edge limits, the two detail settings are world distances, hence the
    // multiplication by the cell sizes.
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = 1 * cfg.ch;
    // Must run before the bounds are computed, since one infinite or NaN coordinate would spoil
    // them and the cell counts derived from them.
    for (const Vector3& v : geometry.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            error = "a static collider has a vertex beyond the number range (a huge scale or position?)";
            return false;
        }
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    // The cell counts in double first: Recast's own int conversion overflows on huge levels.
    const double cellsX = (double(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs + 0.5;
    const double cellsZ = (double(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs + 0.5;
    // The conditions are negated so that a NaN count is rejected too. The cap bounds the memory
    // and time of a bake: 5000 x 5000 cells is 25 million and passes, 8000 x 8000 is 64 million
    // and fails.
    if (!(cellsX * cellsZ <= 40'000'000.0) || !(cellsX < 1e8) || !(cellsZ < 1e8)) {
        char cells[64];
        std::snprintf(cells, sizeof cells, "%.4g x %.4g", cellsX, cellsZ);
        error = "the level is too large for cell size " + FormatNumber(s.cellSize) + " (" + cells + " cells)";
        return false;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Set this early, the grid size is also known to the caller when a later stage fails.
    stats.gridWidth = cfg.width;
    stats.gridHeight = cfg.height;

    // false switches off Recast's logging and timers.
    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = "out of memory for the heightfield";
        return false;
    }
    // 0 is Recast's unwalkable area. The next call marks only triangles within the slope limit,
    // and steep ones keep 0 but are still rasterised, so they act as obstacles.
    std::vector<unsigned char> areas(size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb)) {
        error = "rasterising the triangles failed";
        return false;
    }
    // The order matters: this filter makes low steps walkable again, while the two after it take
    // walkability away at ledges and under low ceilings. Run last, it could bring back spans the
    // others had ruled out.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        error = "building the compact heightfield failed";
        return false;
    }
    // The compact form replaces the voxel heightfield, so its memory is released before the later
    // stages allocate theirs.
    solid.reset();
    // Takes a border of the agent's radius off the walkable cells, so the agent's centre may stand
    // anywhere on what is left.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        error = "eroding the walkable area failed";
        return false;
    }
    // Volumes relabel cells that are still walkable after the erosion. This has to happen before
    // the regions are built, because regions do not cross area ids, and that is what gives each
    // polygon a single area.
    for (const NavGeometry::Volume& v : geometry.volumes) {
        std::vector<float> outline;
        // The footprint lies in the ground plane: its y is the world z.
        for (const Vector2& p : v.footprint) outline.insert(outline.end(), {p.x, v.minY, p.y});
        // Fewer than three points enclose nothing and are skipped. The marked range starts two
        // cell heights below minY, so a floor whose voxel height was rounded down still falls
        // inside: with cellHeight 0.25 and minY 0 it starts at -0.5.
        if (v.footprint.size() >= 3)
            rcMarkConvexPolyArea(&ctx, outline.data(), int(v.footprint.size()), v.minY - 2 * cfg.ch,
                                 v.maxY, kNavAreaVolume, *chf);
    }
    // The watershed regions grow along the distance field, so that comes first. The border size is
    // 0 because a single tile has no neighbours to overlap.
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
    // Samples heights from the compact heightfield, which therefore has to live until here.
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
        // Recast's own walkable id is turned into kNavAreaGround, and only the volume id is kept.
        pmesh->areas[i] = pmesh->areas[i] == kNavAreaVolume ? kNavAreaVolume : kNavAreaGround;
        pmesh->flags[i] = kNavFlagWalk;
    }

    // Zeroed fields carry meaning here: no off-mesh links and tile position 0, 0, layer 0, which
    // is what CheckNavData insists on.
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
    // The agent's sizes go in as world units here, not as the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    // The polygon mesh stores its vertices as cell steps from its own bmin, so these bounds must
    // come from the same mesh.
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
    // Detour allocated the block, so it is copied out and given back with dtFree rather than
    // delete or free.
    data.assign(navData, navData + navSize);
    dtFree(navData);
    stats.polygons = pmesh->npolys;
    return true;
}

// --- checking --------------------------------------------------------------------------

std::string CheckNavData(const unsigned char* data, size_t size) {
    if (size < sizeof(dtMeshHeader)) return "shorter than a tile header";
    dtMeshHeader h;
    // Structures are copied out with memcpy, here and below, because the byte buffer promises no
    // alignment for them.
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not Detour tile data of this version";
    if (h.x != 0 || h.y != 0 || h.layer != 0) return "not a single tile";
    // About 4.2 million per count. It keeps the size sums below far from overflowing.
    constexpr int kMaxCount = 1 << 22;
    for (int n : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                  h.bvNodeCount, h.offMeshConCount})
        if (n < 0 || n > kMaxCount) return "a count is out of range";
    if (h.polyCount == 0 || h.vertCount < 3 || h.maxLinkCount < 1) return "an empty tile";
    // Baked meshes have no off-mesh links and one detail mesh per polygon.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return "off-mesh links are not supported";
    if (h.detailMeshCount != h.polyCount) return "the detail meshes do not match the polygons";
    const float header[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bvQuantFactor};
    for (float f : header)
        if (!std::isfinite(f) || f < 0) return "a header value is out of range";
    // Written as !(min <= max) so that odd values fail as well. Equal bounds pass here; only x and
    // z must have a real extent, so a perfectly flat level is fine.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(h.bmin[i]) || !std::isfinite(h.bmax[i]) || !(h.bmin[i] <= h.bmax[i]) ||
            h.bmax[i] - h.bmin[i] > 1e6f)
            return "the tile bounds are broken";
    if (!(h.bmax[0] > h.bmin[0]) || !(h.bmax[2] > h.bmin[2])) return "the tile has no area";

    // The sections in Detour's order, each padded to 4 bytes.
    auto align = [](size_t n) { return (n + 3) & ~size_t(3); };
    size_t at = align(sizeof(dtMeshHeader));
    // Returns where a section starts and moves at past it, so the order of the calls below is the
    // file layout itself.
    auto section = [&](size_t bytes) {
        const size_t start = at;
        at += align(bytes);
        return start;
    };
    const size_t vertsAt = section(sizeof(float) * 3 * size_t(h.vertCount));
    const size_t polysAt = section(sizeof(dtPoly) * size_t(h.polyCount));
    // Detour sets up the links itself when the tile is added, so only their room is counted and no
    // offset is kept.
    section(sizeof(dtLink) * size_t(h.maxLinkCount));
    const size_t detailMeshesAt = section(sizeof(dtPolyDetail) * size_t(h.detailMeshCount));
    const size_t detailVertsAt = section(sizeof(float) * 3 * size_t(h.detailVertCount));
    const size_t detailTrisAt = section(4 * size_t(h.detailTriCount));
    const size_t bvAt = section(sizeof(dtBVNode) * size_t(h.bvNodeCount));
    // From here on, every offset below a count lies inside the buffer.
    if (at != size) return "its size does not match its counts";

    // Inside the tile's bounds (with some slack), so Detour's squared distances stay finite.
    auto inside = [&](size_t offset, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            float v[3];
            std::memcpy(v, data + offset + i * sizeof v, sizeof v);
            for (int k = 0; k < 3; ++k) {
                // One unit plus a tenth of the extent: 11 units of slack on a side 100 long. The
                // negated comparison also turns away NaN.
                const float slack = 1 + 0.1f * (h.bmax[k] - h.bmin[k]);
                if (!(v[k] >= h.bmin[k] - slack && v[k] <= h.bmax[k] + slack)) return false;
            }
        }
        return true;
    };
    if (!inside(vertsAt, size_t(h.vertCount)) || !inside(detailVertsAt, size_t(h.detailVertCount)))
        return "a vertex lies outside the tile";
    for (int p = 0; p < h.polyCount; ++p) {
        dtPoly poly;
        std::memcpy(&poly, data + polysAt + size_t(p) * sizeof poly, sizeof poly);
        if (poly.getType() != DT_POLYTYPE_GROUND) return "polygon " + std::to_string(p) + " is not a ground polygon";
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
            return "polygon " + std::to_string(p) + " has " + std::to_string(poly.vertCount) + " corners";
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) return "polygon " + std::to_string(p) + " names a missing vertex";
            const unsigned short nei = poly.neis[j];
            // A neighbour is stored as its index plus one, with 0 for an open edge: 5 means
            // polygon 4. Values with DT_EXT_LINK set describe tile borders instead of polygon
            // indices and are let through.
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= h.polyCount)
                return "polygon " + std::to_string(p) + " names a missing neighbour";
        }
        dtPolyDetail detail;
        std::memcpy(&detail, data + detailMeshesAt + size_t(p) * sizeof detail, sizeof detail);
        // Detour's closest-point search takes an edge of some detail triangle: there must be one.
        if (detail.triCount == 0) return "the detail mesh of polygon " + std::to_string(p) + " has no triangles";
        // Widened to size_t before adding, because a huge 32-bit base plus a count could wrap
        // round and look small.
        if (size_t(detail.vertBase) + detail.vertCount > size_t(h.detailVertCount) ||
            size_t(detail.triBase) + detail.triCount > size_t(h.detailTriCount))
            return "the detail mesh of polygon " + std::to_string(p) + " runs past its data";
        for (int t = 0; t < detail.triCount; ++t) {
            // Four bytes per triangle: three corners and the edge flags that the boundary check
            // reads further down.
            const unsigned char* tri = data + detailTrisAt + (size_t(detail.triBase) + size_t(t)) * 4;
            // Corner numbers below poly.vertCount mean the polygon's own corners, and the rest its
            // extra detail vertices. A quad with two detail vertices accepts 0 to 5.
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= poly.vertCount + detail.vertCount)
                    return "the detail mesh of polygon " + std::to_string(p) + " names a missing vertex";
        }
    }
    // The triangles' shapes once every index is known good, each check over the whole tile so
    // that a file with both faults always names the same one.
    const auto detailOf = [&](int p) {
        dtPolyDetail detail;
        std::memcpy(&detail, data + detailMeshesAt + size_t(p) * sizeof detail, sizeof detail);
        return detail;
    };
    const auto triOf = [&](const dtPolyDetail& detail, int t) {
        return data + detailTrisAt + (size_t(detail.triBase) + size_t(t)) * 4;
    };
    // A corner named twice leaves the closest-point search without an edge to take.
    for (int p = 0; p < h.polyCount; ++p) {
        const dtPolyDetail detail = detailOf(p);
        for (int t = 0; t < detail.triCount; ++t) {
            const unsigned char* tri = triOf(detail, t);
            if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
                return "the detail mesh of polygon " + std::to_string(p) + " has a triangle with a corner named twice";
        }
    }
    // The height search falls back to the polygon's boundary edges: one must be marked.
    for (int p = 0; p < h.polyCount; ++p) {
        const dtPolyDetail detail = detailOf(p);
        bool boundary = false;
        for (int t = 0; t < detail.triCount && !boundary; ++t)
            for (int k = 0; k < 3; ++k)
                boundary = boundary || (dtGetDetailTriEdgeFlags(triOf(detail, t)[3], k) & DT_DETAIL_EDGE_BOUNDARY);
        if (!boundary) return "the detail mesh of polygon " + std::to_string(p) + " has no boundary edge";
    }
    // For an inner node, -i is how many nodes to jump to leave its subtree: node 3 with i = -4
    // leads to node 7, so the tree needs at least 7 nodes. INT_MIN is caught before it is negated,
    // as that would overflow.
    for (int n = 0; n < h.bvNodeCount; ++n) {
        dtBVNode node;
        std::memcpy(&node, data + bvAt + size_t(n) * sizeof node, sizeof node);
        // Leaves name a polygon; inner nodes skip their subtree, which must end inside the tree.
        if (node.i >= 0 ? node.i >= h.polyCount : node.i == INT_MIN || n + int64_t(-node.i) > h.bvNodeCount)
            return "the bounding-volume tree is broken";
    }
    return {};
}

// --- cache -----------------------------------------------------------------------------

namespace {

constexpr char kMagic[4] = {'Q', 'N', 'A', 'V'};
// Read turns away any other number, so raising it makes existing files count as stale.
constexpr uint32_t kCacheVersion = 1;

// Written and read as raw memory, so the layout is the file format, in the machine's own byte
// order. The fields add up to 32 bytes without padding.
struct CacheHeader {
    char magic[4];
    uint32_t version;
    uint64_t hash;
    uint64_t size;
    uint64_t checksum;
};

// One string shared by the whole program and built on first use, so it is ready even for callers
// that run during static initialisation.
std::string& DirectoryOverride() {
    static std::string dir;
    return dir;
}

}  // namespace

// Looked up on every call, so a changed override or environment takes effect at once. A variable
// that is set but empty counts as unset.
std::string NavCache::Directory() {
    if (!DirectoryOverride().empty()) return DirectoryOverride();
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/quillomar/nav";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/quillomar/nav";
    return "/tmp/quillomar/nav";
}

void NavCache::SetDirectory(const std::string& dir) { DirectoryOverride() = dir; }

// Sixteen hex digits with leading zeros: hash 255 gives 00000000000000ff.qnav, which fits the
// buffer with room to spare.
std::string NavCache::PathFor(uint64_t hash) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.qnav", static_cast<unsigned long long>(hash));
    return Directory() + "/" + name;
}

// Returns true only with data filled; every failure leaves it empty and a reason in why. The
// header is compared before the content is hashed, and the full structure check comes last.
bool NavCache::Read(const std::string& path, uint64_t hash, std::vector<unsigned char>& data, std::string& why) {
    data.clear();
    std::error_code ec;
    // An error while looking also ends up here, reported as a missing file.
    if (!std::filesystem::exists(path, ec)) {
        why = "no cached mesh";
        return false;
    }
    std::string bytes;
    if (!ReadContentFile(path, bytes, why, "navigation cache")) return false;
    CacheHeader h{};
    // The length test comes first, so neither the magic comparison nor the header copy can read
    // past the end.
    if (bytes.size() < sizeof h || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        why = "'" + path + "' is not a baked navigation mesh";
        return false;
    }
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.version != kCacheVersion || h.hash != hash) {
        why = "'" + path + "' was baked from other geometry or by another version";
        return false;
    }
    if (h.size == 0 || h.size > (1ull << 31)) {
        why = "'" + path + "' has a broken size";
        return false;
    }
    // The subtraction cannot wrap, as the file is known to hold at least a header.
    if (bytes.size() - sizeof h != h.size) {
        why = "'" + path + "' is truncated or has trailing bytes";
        return false;
    }
    data.assign(bytes.begin() + sizeof h, bytes.end());
    if (Fnv1a(data.data(), data.size()) != h.checksum) {
        data.clear();
        why = "'" + path + "' is corrupt (checksum mismatch)";
        return false;
    }
    // A matching checksum shows only that the bytes are the ones written; this shows that they
    // describe a usable tile.
    if (const std::string broken = CheckNavData(data.data(), data.size()); !broken.empty()) {
        data.clear();
        why = "'" + path + "' holds inconsistent navigation data (" + broken + ")";
        return false;
    }
    return true;
}

bool NavCache::Write(const std::string& path, uint64_t hash, const std::vector<unsigned char>& data,
                     std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A directory that already exists is no error.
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
    // Covers only the mesh bytes, as in Read, and not the header.
    h.checksum = Fnv1a(data.data(), data.size());
    // Written beside and renamed, so a reader never sees half a file.
    const std::string temp = path + ".tmp";
    {
        // The inner scope closes the stream before the file is renamed.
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
