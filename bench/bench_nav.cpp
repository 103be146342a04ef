// Navigation costs, ours against the same work done on Recast/Detour directly: baking a
// hotel-sized level, path queries, and crowd updates at 10, 50 and 200 agents.
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <filesystem>
#include <memory>
#include <random>

#include "bench/support/raw_crowd.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"

using namespace quill;

namespace {

struct Box {
    Vector3 center, size;
};

float Flat(const Vector3& a, const Vector3& b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

// Three storeys of a hotel, 64 x 25 m each: a corridor along x with eleven rooms on each
// side (doorways 1.2 m), a stair ramp between storeys. About 290 boxes.
std::vector<Box> Hotel() {
    // A storey adds 115 boxes: one slab, then per side a back wall, 12 partitions and four boxes
    // for each of the 11 rooms (1 + 2 * (1 + 12 + 44)). Three storeys make 345.
    std::vector<Box> boxes;
    const float length = 64, roomDepth = 11, corridor = 3, wall = 0.2f, storey = 3.5f, wallH = 3;
    const int rooms = 11;
    const float roomW = length / rooms;
    for (int f = 0; f < 3; ++f) {
        const float y = f * storey;
        boxes.push_back({{0, y - 0.1f, 0}, {length + 8, 0.2f, corridor + 2 * roomDepth}});
        for (int side : {-1, 1}) {
            const float zWall = side * corridor / 2;
            const float zBack = side * (corridor / 2 + roomDepth);
            boxes.push_back({{0, y + wallH / 2, zBack}, {length, wallH, wall}});
            // Eleven rooms in a row need 12 partitions, hence <=. Neighbours share one, so the
            // rooms' pitch is 64 / 11 = 5.82 m.
            for (int r = 0; r <= rooms; ++r) {
                const float x = -length / 2 + r * roomW;
                boxes.push_back({{x, y + wallH / 2, (zWall + zBack) / 2}, {wall, wallH, roomDepth}});
            }
            for (int r = 0; r < rooms; ++r) {
                // Corridor wall of room r with a doorway at its middle.
                const float x0 = -length / 2 + r * roomW, x1 = x0 + roomW, door = 1.2f;
                // What the doorway leaves of the wall is split evenly: (5.82 - 1.2) / 2 = 2.31 m
                // on either side.
                const float seg = (roomW - door) / 2;
                boxes.push_back({{x0 + seg / 2, y + wallH / 2, zWall}, {seg, wallH, wall}});
                boxes.push_back({{x1 - seg / 2, y + wallH / 2, zWall}, {seg, wallH, wall}});
                // Furniture: a bed and a wardrobe.
                const float zc = (zWall + zBack) / 2;
                boxes.push_back({{x0 + roomW / 2, y + 0.3f, zc + side * 2}, {1.6f, 0.6f, 2.1f}});
                boxes.push_back({{x0 + 0.6f, y + 1, zBack - side * 1}, {0.6f, 2, 1.2f}});
            }
        }
    }
    return boxes;
}

// Both sides bake with these, so they voxelise alike. Fields not set here, such as the agentSlope
// that RawBake reads, keep their defaults.
NavSettings HotelSettings() {
    NavSettings s;
    s.agentRadius = 0.4f;
    s.agentHeight = 1.8f;
    s.agentClimb = 0.4f;
    s.cellSize = 0.15f;
    s.cellHeight = 0.1f;
    return s;
}

NavGeometry Triangles(const std::vector<Box>& boxes) {
    NavGeometry g;
    for (const Box& b : boxes) g.AddBox(Matrix4(1), b.center, b.size);
    return g;
}

// --- the raw library -------------------------------------------------------------------

struct RawMesh {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    ~RawMesh() {
        // The query points at the mesh, so it goes first. Both pointers are owned here and a copy
        // of the struct would free them twice; hand it on by unique_ptr.
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

// The same pipeline as the engine's baker, written against Recast directly.
std::unique_ptr<RawMesh> RawBake(const NavGeometry& g, const NavSettings& s) {
    const float* verts = &g.vertices[0].x;
    const int nverts = int(g.vertices.size()), ntris = int(g.triangleCount());
    std::vector<int> tris(g.indices.begin(), g.indices.end());
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Metres become whole cells, rounded to the cautious side: height and radius up, climb down.
    // The hotel's settings give 18 cells of headroom, 4 of climb and ceil(0.4 / 0.15) = 3 of
    // radius, or 0.45 m. Eroded from both sides, a 1.2 m doorway keeps a strip of about 0.3 m.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells of 0.15 x 0.15 m: 64 is 1.44 m2 and 400 is 9 m2. Isolated patches below the
    // first limit are dropped, such as a bed top, which erosion leaves at about 0.84 m2.
    cfg.minRegionArea = 64;
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    rcContext ctx(false);
    rcHeightfield* hf = rcAllocHeightfield();
    rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
    // Area 0 means not walkable. The marking pass changes just the triangles within the slope
    // limit, so walls keep the 0.
    std::vector<unsigned char> areas(size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris.data(), ntris, areas.data());
    rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), ntris, *hf, cfg.walkableClimb);
    // This filter comes first because it can make a span walkable when it is within climb of a
    // walkable one below. Run after the ledge filter, it could bring back what that one removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
    rcFreeHeightField(hf);
    // Shrinking the floor by the agent's radius lets path finding treat an agent as a point. The
    // distance field and regions are built from what is left, so they come after.
    rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
    rcBuildDistanceField(&ctx, *chf);
    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    rcContourSet* cset = rcAllocContourSet();
    rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    // The compact heightfield lives until here because the detail mesh samples its heights.
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    // rcBuildPolyMesh leaves the flags at 0, and a dtQueryFilter passes a polygon only if it
    // shares a bit with the include flags. Without this, queries would find no ground.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    dtCreateNavMeshData(&p, &data, &size);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
    auto raw = std::make_unique<RawMesh>();
    raw->mesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the data block to the mesh, which frees it with the tile, so it must
    // not be freed here as well.
    raw->mesh->init(data, size, DT_TILE_FREE_DATA);
    raw->query = dtAllocNavMeshQuery();
    raw->query->init(raw->mesh, 4096);
    return raw;
}

// --- shared set-up ---------------------------------------------------------------------

struct Fixture {
    Fixture() {
        NavCache::SetDirectory((std::filesystem::temp_directory_path() / "quill-bench-nav").string());
        Log::SetQuiet(true);
        boxes = Hotel();
        geometry = Triangles(boxes);
        raw = RawBake(geometry, HotelSettings());
        // Points on the ground floor's mesh, for paths and agents.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-31, 31), z(-12, 12);
        dtQueryFilter filter;
        const float ext[3] = {1, 2, 1};
        while (points.size() < 512) {
            const float p[3] = {x(rng), 0, z(rng)};
            dtPolyRef ref = 0;
            float q[3];
            raw->query->findNearestPoly(p, ext, &filter, &ref, q);
            // A random spot may lie in a wall or in furniture, where the nearest polygon is off to
            // the side. Spots that moved less than 1 cm are kept, at the mesh's height; others are
            // drawn again until there are 512.
            if (ref && dtVdist2D(p, q) < 0.01f) points.push_back({q[0], q[1], q[2]});
        }
    }
    std::vector<Box> boxes;
    NavGeometry geometry;
    std::unique_ptr<RawMesh> raw;
    std::vector<Vector3> points;
};

// Built on the first call, which the benchmarks make before their timed loops, so this set-up is
// not measured.
Fixture& Shared() {
    static Fixture f;
    return f;
}

// The hotel as static box colliders: ours gathers them from the scene each time.
void BuildHotelWorld(World& world, const std::vector<Box>& boxes) {
    world.MakeCurrent();
    for (const Box& b : boxes) {
        GameObject* o = world.CreateObject("Wall");
        o->isStatic = true;
        o->transform().setPosition(b.center);
        o->AddComponent<BoxCollider>()->size = b.size;
    }
}

// The world's navigation with the hotel's settings, baking without the cache files.
NavSystem& HotelNav(World& world) {
    NavSystem& nav = world.GetSystem<NavSystem>();
    nav.settings = HotelSettings();
    nav.useCache = false;
    return nav;
}

// World and colliders are set up before the loop. BakeScene starts from the scene while BakeRaw is
// handed finished triangles, so gathering them is part of the gap between the two.
void BakeOurs(benchmark::State& state) {
    Fixture& f = Shared();
    World world;
    BuildHotelWorld(world, f.boxes);
    NavSystem& nav = HotelNav(world);
    for (auto _ : state) {
        nav.BakeScene();
        benchmark::DoNotOptimize(nav.detourMesh());
    }
    state.counters["polys"] = nav.lastBake().polygons;
    state.counters["tris"] = double(nav.lastBake().triangles);
}

void BakeRaw(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        auto raw = RawBake(f.geometry, HotelSettings());
        benchmark::DoNotOptimize(raw->mesh);
    }
}

// Path benchmarks use the first 256 points. Query i goes from point i to 7i + 3, both modulo 256:
// 0 to 3, 1 to 10, 100 to 191. The two differ by 6i + 3, an odd number, so no path starts at its
// own goal.
constexpr int kPairs = 256;

void PathOurs(benchmark::State& state) {
    Fixture& f = Shared();
    World world;
    world.MakeCurrent();
    NavSystem& nav = HotelNav(world);
    nav.Bake(f.geometry);
    NavMeshPath path;
    size_t i = 0;
    for (auto _ : state) {
        nav.CalculatePath(f.points[i % kPairs], f.points[(i * 7 + 3) % kPairs], NavMesh::AllAreas, &path);
        benchmark::DoNotOptimize(path.corners.data());
        ++i;
    }
}

void PathRaw(benchmark::State& state) {
    Fixture& f = Shared();
    dtNavMeshQuery* q = f.raw->query;
    dtQueryFilter filter;
    // Matches the flag 1 that RawBake gives its polygons; without a shared bit they would be
    // rejected.
    filter.setIncludeFlags(1);
    filter.setExcludeFlags(0x8000);
    const NavSettings s = HotelSettings();
    const float startExt[3] = {1, s.agentHeight, 1}, endExt[3] = {2, 2 * s.agentHeight, 2};
    std::vector<dtPolyRef> polys(1024);
    std::vector<float> straight(1024 * 3);
    size_t i = 0;
    for (auto _ : state) {
        const Vector3& a = f.points[i % kPairs];
        const Vector3& b = f.points[(i * 7 + 3) % kPairs];
        dtPolyRef sr = 0, er = 0;
        float sp[3], ep[3];
        q->findNearestPoly(&a.x, startExt, &filter, &sr, sp);
        q->findNearestPoly(&b.x, endExt, &filter, &er, ep);
        // findPath yields a row of polygons, n long, and findStraightPath pulls it tight into
        // corner points. n starts at 0 so that a length from the query before is not reused.
        int n = 0, ns = 0;
        q->findPath(sr, er, sp, ep, &filter, polys.data(), &n, 1024);
        q->findStraightPath(sp, ep, polys.data(), n, straight.data(), nullptr, nullptr, &ns, 1024);
        benchmark::DoNotOptimize(ns);
        ++i;
    }
}

// Agents walk between points; on arrival each takes the next one.
constexpr float kDt = 1.0f / 60.0f;

// World::Step runs the whole world, so this side also pays for the rest of a step; CrowdRaw times
// crowd->update and the retargeting.
void CrowdOurs(benchmark::State& state, int n) {
    Fixture& f = Shared();
    World world;
    world.MakeCurrent();
    NavSystem& nav = HotelNav(world);
    nav.Bake(f.geometry);
    std::vector<NavMeshAgent*> agents;
    std::vector<int> next(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        GameObject* o = world.CreateObject("Bot");
        o->transform().setPosition(f.points[size_t(i)]);
        NavMeshAgent* a = o->AddComponent<NavMeshAgent>();
        a->radius = 0.4f;
        a->height = 1.8f;
        a->SetDestination(f.points[size_t(i + 256) % f.points.size()]);
        agents.push_back(a);
    }
    for (int w = 0; w < 60; ++w) world.Step(kDt);
    for (auto _ : state) {
        world.Step(kDt);
        // next counts an agent's arrivals and moves its goal on by one point each time: agent 5
        // gets 5 * 13 + 1 = 66, then 67. This keeps the crowd walking, and it is timed on both
        // sides.
        for (int i = 0; i < n; ++i)
            if (Flat(agents[size_t(i)]->transform().position(), agents[size_t(i)]->destination()) < 0.5f)
                agents[size_t(i)]->SetDestination(f.points[size_t(i * 13 + ++next[size_t(i)]) % f.points.size()]);
    }
}

void CrowdRaw(benchmark::State& state, int n) {
    Fixture& f = Shared();
    auto raw = RawBake(f.geometry, HotelSettings());
    dtCrowd* crowd = dtAllocCrowd();
    // Room for 64 agents at least, else n + 16: 10 gives 64, 50 gives 66 and 200 gives 216.
    bench::InitRawCrowd(*crowd, std::max(64, n + 16), raw->mesh);
    const dtCrowdAgentParams p = bench::RawAgentParams(0.4f, 1.8f, 3.5f);
    const NavSettings s = HotelSettings();
    const float ext[3] = {2, 2 * s.agentHeight, 2};
    const dtQueryFilter* filter = crowd->getFilter(0);
    std::vector<int> ids, next(size_t(n), 0);
    auto target = [&](int idx, const Vector3& goal) {
        dtPolyRef ref = 0;
        float pt[3];
        // A goal has to be snapped to a polygon first. If none is near, ref stays 0,
        // requestMoveTarget turns it down and the agent keeps its old target.
        raw->query->findNearestPoly(&goal.x, ext, filter, &ref, pt);
        crowd->requestMoveTarget(idx, ref, pt);
    };
    for (int i = 0; i < n; ++i) {
        ids.push_back(crowd->addAgent(&f.points[size_t(i)].x, &p));
        target(ids.back(), f.points[size_t(i + 256) % f.points.size()]);
    }
    for (int w = 0; w < 60; ++w) crowd->update(kDt, nullptr);
    for (auto _ : state) {
        crowd->update(kDt, nullptr);
        for (int i = 0; i < n; ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(ids[size_t(i)]);
            if (dtVdist2D(ag->npos, ag->targetPos) < 0.5f)
                target(ids[size_t(i)], f.points[size_t(i * 13 + ++next[size_t(i)]) % f.points.size()]);
        }
    }
    // The crowd points at raw's mesh, so it is freed before raw goes out of scope.
    dtFreeCrowd(crowd);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Bake/ours", BakeOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Bake/raw", BakeRaw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PathQuery/ours", PathOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PathQuery/raw", PathRaw)->Unit(benchmark::kMicrosecond);
    for (int n : {10, 50, 200}) {
        // The trailing n is passed on to the function as its second argument, after the state.
        benchmark::RegisterBenchmark(("Crowd" + std::to_string(n) + "/ours").c_str(), CrowdOurs, n)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Crowd" + std::to_string(n) + "/raw").c_str(), CrowdRaw, n)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
