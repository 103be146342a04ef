// The navigation service: baking and the cache, queries, the crowd, doors, the debug lines.
#include "engine/nav/nav_system.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <chrono>

#include "engine/assets/content_file.h"
#include "engine/assets/field_codecs.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/game_object.h"
#include "engine/core/jobs.h"
#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_obstacle.h"

namespace quill {

namespace {

// Turns scene geometry into a Detour mesh, read from the cache or baked afresh, and answers point,
// path and ray queries on it. A bake replaces the mesh, ties volume polygons to their obstacles,
// sets their flags and then rebuilds the crowd, in that order. The frame step passes the agents'
// settings to the crowd, advances it and writes positions and headings back to the transforms.
// Doors act on queries and crowd alike through the blocked flag on the polygons. An agent's
// crowdIndex_ is its slot in the current crowd, or -1, so it must be reset whenever the crowd
// goes.
constexpr int kMaxPathPolys = 1024;
// Search nodes of the shared query. A path search that uses them up before the goal ends at the
// best polygon so far, and CalculatePath then reports a partial path.
constexpr int kMaxQueryNodes = 4096;
// Only the starting size: Place doubles the capacity when the crowd takes no more agents.
constexpr int kFirstCrowdCapacity = 64;
constexpr float kArriveSlack = 0.01f;  // metres: "at the stopping distance"

// Detour takes points as float[3], so this relies on x, y and z lying one after another in
// Vector3.
const float* F(const Vector3& v) { return &v.x; }
float* F(Vector3& v) { return &v.x; }
Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }

std::string Describe(const Vector3& p) {
    return "(" + FormatNumber(p.x) + ", " + FormatNumber(p.y) + ", " + FormatNumber(p.z) + ")";
}

// Detour passes a polygon that shares an include flag and has no exclude flag. A mask without the
// walkable bit therefore matches nothing, while AllAreas (-1) has every bit set. Closed doors are
// excluded whatever the mask.
void FillFilter(dtQueryFilter& f, int areaMask) {
    f.setIncludeFlags((areaMask & (1 << NavMesh::WalkableArea)) ? kNavFlagWalk : 0);
    f.setExcludeFlags(kNavFlagBlocked);
}

// The crowd works with points on the floor; StepAgents and Warp add baseOffset back when they
// write the transform.
Vector3 Feet(const NavMeshAgent& a) { return a.transform().position() - vec3::up * a.baseOffset; }

}  // namespace

// Reading and checking happen at once, but the settings reach the system only when the loader runs
// apply, so a block that fails its check changes nothing.
void RegisterNavSettings() {
    SceneSettings::Register("nav", [](World& world, const Json& v, LoadContext& ctx, std::function<void()>& apply) {
        NavSettings s;
        if (!v.is_object()) return ctx.Fail("expected an object of navigation settings, got " + ShortValue(v));
        if (!LoadFields(FieldsOf<NavSettings>(), &s, v, ctx)) return false;
        if (std::string why = s.Check(); !why.empty()) return ctx.Fail(why);
        World* w = &world;
        // Captures s by value because the local is gone by the time this runs; the world is held
        // by pointer and has to outlive the callback.
        apply = [w, s] {
            NavSystem& nav = w->GetSystem<NavSystem>();
            nav.settings = s;
            // The system's own switch starts from the scene's value. SceneUnloaded resets settings
            // but leaves this switch as it is.
            nav.debugView = s.debugView;
        };
        return true;
    });
}

// Detour allocates these objects with its own allocator, so they must go back through its free
// functions and not through delete.
void NavSystem::MeshDeleter::operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
void NavSystem::QueryDeleter::operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }

NavSystem::NavSystem(World& world) : world_(world), walkFilter_(std::make_unique<dtQueryFilter>()) {
    // One filter serves both agent placement and agent destinations, so neither picks a spot on a
    // closed door.
    FillFilter(*walkFilter_, NavMesh::AllAreas);
}

// Agents can outlive the system; clearing their slot and back pointer keeps them from reaching
// into it afterwards.
NavSystem::~NavSystem() {
    for (NavMeshAgent* a : agents_) {
        a->crowdIndex_ = -1;
        a->system_ = nullptr;
    }
}

const dtQueryFilter* NavSystem::agentFilter() const { return walkFilter_.get(); }

// --- baking ----------------------------------------------------------------------------

void NavSystem::CollectGeometry(NavGeometry& out, std::vector<Ref<NavMeshObstacle>>* owners) const {
    CollectSceneGeometry(world_, out, owners);
}

bool NavSystem::BakeScene() {
    NavGeometry geometry;
    std::vector<Ref<NavMeshObstacle>> owners;
    // owners[i] is the obstacle behind geometry.volumes[i]. FindVolumePolys pairs them by index,
    // so both lists must come from the same collection.
    CollectGeometry(geometry, &owners);
    return Bake(geometry, owners);
}

// Builds mesh and query in locals and moves them into the members only when both work, so a
// failure leaves the members as they were.
bool NavSystem::LoadData(std::vector<unsigned char>& data) {
    if (!CheckNavData(data.data(), data.size()).empty()) return false;
    // The mesh will release its tile data with dtFree, so it needs a block from dtAlloc; the
    // vector's own memory cannot be handed over.
    auto* copy = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
    if (!copy) return false;
    std::copy(data.begin(), data.end(), copy);
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    // The mesh owns the data only once its tile was added.
    if (!mesh || dtStatusFailed(mesh->init(copy, int(data.size()), DT_TILE_FREE_DATA))) {
        dtFree(copy);
        return false;
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    // From here the mesh owns the copy: returning early destroys the mesh, which frees the data,
    // so a dtFree here would free it twice.
    if (!query || dtStatusFailed(query->init(mesh.get(), kMaxQueryNodes))) return false;
    mesh_ = std::move(mesh);
    query_ = std::move(query);
    return true;
}

bool NavSystem::Bake(const NavGeometry& geometry, const std::vector<Ref<NavMeshObstacle>>& owners) {
    const auto start = std::chrono::steady_clock::now();
    // Runs before bake_ is filled in, because it also resets bake_.
    ClearMesh();
    // Set before the outcome is known, so a scene whose bake fails is not baked again by each
    // query that calls EnsureMesh.
    bakeTried_ = true;
    bake_ = {};
    bake_.triangles = geometry.triangleCount();
    bake_.hash = geometry.Hash(settings);
    std::vector<unsigned char> data;
    if (useCache) {
        bake_.cachePath = NavCache::PathFor(bake_.hash);
        if (NavCache::Read(bake_.cachePath, bake_.hash, data, bake_.cacheNote)) {
            if (LoadData(data)) bake_.fromCache = true;
            else bake_.cacheNote = "'" + bake_.cachePath + "' does not load as a navigation mesh";
        }
    }
    // Also reached when a cache file was read but did not load: the scene is baked afresh, the
    // file is written again and cacheNote keeps the reason.
    if (!bake_.fromCache) {
        NavBakeStats stats;
        std::string error;
        if (!BakeNavData(geometry, settings, data, stats, error) || !LoadData(data)) {
            bake_.error = error.empty() ? "the baked data does not load" : error;
            // A scene without geometry (a menu) simply has no mesh.
            if (geometry.triangleCount() > 0) Log::Warning("No navigation mesh for this scene: " + bake_.error);
            // The old mesh and crowd are already gone, so after a failure the agents have no slot
            // and queries return without a mesh.
            return false;
        }
        if (useCache) {
            std::string why;
            // LoadData worked on a copy, so data still holds the baked bytes. A failed write costs
            // only the next load's time; the mesh in memory stays in use.
            if (!NavCache::Write(bake_.cachePath, bake_.hash, data, why))
                Log::Warning("The navigation mesh was baked but not cached: " + why);
        }
    }
    const dtNavMesh& m = *mesh_;
    // The mesh is initialised from a single block of data and so has one tile, at index 0.
    if (const dtMeshTile* tile = m.getTile(0); tile && tile->header) bake_.polygons = tile->header->polyCount;
    bake_.baked = true;
    // Volumes are matched first, then flagged, then the crowd is rebuilt: RebuildCrowd replans the
    // agents, and their goals must already respect the closed doors.
    FindVolumePolys(geometry, owners);
    ApplyVolumeFlags();
    // Keeps a capacity that grew during an earlier bake instead of falling back to 64.
    RebuildCrowd(std::max(crowdCapacity_, kFirstCrowdCapacity));
    bake_.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return true;
}

// Leaves wantsDestination_ and destination_ alone, so RebuildCrowd can send the agents on to their
// goals after a new bake.
void NavSystem::ClearMesh() {
    for (NavMeshAgent* a : agents_) {
        a->crowdIndex_ = -1;
        a->pathValid_ = false;
    }
    // Crowd and query point into the mesh, so they are destroyed before it.
    crowd_.reset();
    query_.reset();
    mesh_.reset();
    volumes_.clear();
    bake_ = {};
}

bool NavSystem::EnsureMesh() {
    if (!mesh_ && !bakeTried_ && settings.bake) BakeScene();
    return mesh_ != nullptr;
}

namespace {

// The point is inside when it lies left of every edge, so the outline must run counter-clockwise
// with x to the right and y up. For the square (0,0) (1,0) (1,1) (0,1), the point (2,0.5) gives -1
// at the second edge and is outside. The small tolerance lets points on an edge count as inside.
bool InsideConvex(const std::vector<Vector2>& poly, const Vector2& p) {
    if (poly.size() < 3) return false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vector2& a = poly[i];
        const Vector2& b = poly[(i + 1) % poly.size()];
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < -1e-4f) return false;
    }
    return true;
}

// The average of the corners; an empty outline gives the origin instead of a division by zero.
Vector2 Centre(const std::vector<Vector2>& poly) {
    Vector2 c(0, 0);
    for (const Vector2& p : poly) c += p;
    return poly.empty() ? c : c / float(poly.size());
}

}  // namespace

void NavSystem::FindVolumePolys(const NavGeometry& geometry, const std::vector<Ref<NavMeshObstacle>>& owners) {
    volumes_.clear();
    volumes_.resize(geometry.volumes.size());
    for (size_t i = 0; i < volumes_.size() && i < owners.size(); ++i) {
        volumes_[i].owner = owners[i];
        // Takes over the state at bake time, so doors already enabled are closed by the
        // ApplyVolumeFlags call that follows.
        volumes_[i].blocked = owners[i] && owners[i]->blocking();
    }
    if (volumes_.empty()) return;
    const dtNavMesh& m = *mesh_;
    const dtMeshTile* tile = m.getTile(0);
    if (!tile || !tile->header) return;
    // A polygon reference is the tile's base with the polygon index in its low bits, which is why
    // it can be put together with an OR below.
    const dtPolyRef base = m.getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& p = tile->polys[i];
        if (p.getArea() != kNavAreaVolume || p.vertCount == 0) continue;
        Vector3 c(0, 0, 0);
        for (int j = 0; j < p.vertCount; ++j) c += V(&tile->verts[p.verts[j] * 3]);
        c /= float(p.vertCount);
        const Vector2 g(c.x, c.z);
        // The volume holding the polygon's centre, else the one whose centre is nearest.
        size_t best = 0;
        float bestD = kInfinity;
        for (size_t v = 0; v < geometry.volumes.size(); ++v) {
            const NavGeometry::Volume& vol = geometry.volumes[v];
            // The floor polygon need not lie within the box's own height range. For a box from 0
            // to 2 m and a climb of 0.4 m, centres from -1.4 to 3 m are accepted.
            const bool inside = InsideConvex(vol.footprint, g) && c.y >= vol.minY - settings.agentClimb - 1 &&
                                c.y <= vol.maxY + 1;
            // -1 beats any real distance, so a containing volume always wins over a near one, and
            // with the strict comparison below the first of several containing volumes is kept.
            // The fallback distance ignores height.
            const float d = inside ? -1.0f : glm::length(Centre(vol.footprint) - g);
            if (d < bestD) {
                bestD = d;
                best = v;
            }
        }
        volumes_[best].polys.push_back(base | dtPolyRef(i));
    }
}

// Pushes the blocked state of the volumes to their polygons; both the bake and ObstacleChanged go
// through here.
void NavSystem::ApplyVolumeFlags() {
    if (!mesh_) return;
    for (const Volume& v : volumes_) {
        // Writes the whole flag set and not just one bit, so opening a door clears the blocked
        // flag and keeps the polygon walkable.
        for (dtPolyRef ref : v.polys) mesh_->setPolyFlags(ref, kNavFlagWalk | (v.blocked ? kNavFlagBlocked : 0));
    }
}

void NavSystem::ObstacleChanged(NavMeshObstacle& obstacle, bool blocking) {
    // Nothing to update without a mesh: a later bake reads each obstacle's blocking() itself.
    if (!mesh_) return;
    bool found = false, changed = false;
    for (Volume& v : volumes_)
        if (v.owner.get() == &obstacle) {
            found = true;
            changed = changed || v.blocked != blocking;
            v.blocked = blocking;
        }
    if (!found) {
        // An obstacle that does not carve never blocks, so its absence from the mesh needs no
        // warning.
        if (obstacle.carve)
            Log::Once(LogLevel::Warning, "NavMeshObstacle '" + obstacle.gameObject().path() +
                                             "' was not in the scene when the navigation mesh was baked: it does not block");
        return;
    }
    // Stops here when the door already had this state, which spares the agents a needless replan.
    if (!changed) return;
    ApplyVolumeFlags();
    // Paths through the door (or around it) are stale now.
    for (NavMeshAgent* a : agents_)
        if (a->crowdIndex_ >= 0 && a->wantsDestination_) Replan(*a);
}

// --- queries ---------------------------------------------------------------------------

Vector3 NavSystem::PlacementExtents() const {
    // These are half-sizes. With the default radius 0.5 and height 2, agents and query starts are
    // looked for in a box 2 m wide and 4 m tall.
    const float h = std::max(1.0f, 2 * settings.agentRadius);
    return {h, settings.agentHeight, h};
}

Vector3 NavSystem::DestinationExtents() const {
    // More generous than placement, since a goal may be a rough click: the defaults give
    // half-sizes of 2, 4 and 2 m.
    const float h = std::max(2.0f, 4 * settings.agentRadius);
    return {h, 2 * settings.agentHeight, h};
}

// Returns 0 both when the query fails and when no polygon is in the box. onMesh is written only
// when a polygon was found, so callers must test the result first.
unsigned int NavSystem::Nearest(const Vector3& p, const Vector3& extents, const dtQueryFilter& filter,
                                Vector3& onMesh) const {
    if (!query_) return 0;
    dtPolyRef ref = 0;
    float pt[3] = {p.x, p.y, p.z};
    if (dtStatusFailed(query_->findNearestPoly(F(p), F(extents), &filter, &ref, pt))) return 0;
    if (ref) onMesh = V(pt);
    return ref;
}

bool NavSystem::DestinationOnMesh(const Vector3& target, const dtQueryFilter& filter, unsigned int& ref,
                                  Vector3& onMesh, bool& moved) const {
    // Each try is four times as large: with the default settings the horizontal half-size goes 2,
    // 8, 32, 128 m before the search gives up.
    Vector3 ext = DestinationExtents();
    ref = 0;
    // Far off the mesh: widen the search, the goal becomes the nearest mesh point.
    for (int i = 0; i < 4 && !ref; ++i, ext *= 4.0f) ref = Nearest(target, ext, filter, onMesh);
    if (!ref) return false;
    const float horizontal = glm::length(Vector2(onMesh.x - target.x, onMesh.z - target.z));
    // Small corrections do not count. With radius 0.5 and height 2, a goal shifted 0.3 m sideways
    // is still the one asked for, while 0.8 m sideways or 3 m in height marks it as moved.
    moved = horizontal > settings.agentRadius || std::abs(onMesh.y - target.y) > settings.agentHeight;
    return true;
}

bool NavSystem::SamplePosition(const Vector3& source, NavMeshHit* hit, float maxDistance, int areaMask) {
    if (hit) *hit = {};
    // Written as a negated comparison so that NaN is refused along with negative distances.
    if (!EnsureMesh() || !(maxDistance >= 0)) return false;
    dtQueryFilter filter;
    FillFilter(filter, areaMask);
    // An infinite maxDistance would give Detour a box without finite bounds.
    const float r = std::min(maxDistance, 1e6f);
    Vector3 pt;
    if (!Nearest(source, Vector3(r, r, r), filter, pt)) return false;
    const float d = Distance(source, pt);
    // The search covers a box, not a sphere: with r = 1 a point offset by 0.9 in both x and z is
    // found, but lies 1.27 m away.
    if (d > r) return false;
    if (hit) {
        hit->position = pt;
        // The vertical, whatever the slope of the polygon found.
        hit->normal = vec3::up;
        hit->distance = d;
        hit->mask = 1 << NavMesh::WalkableArea;
        hit->hit = true;
    }
    return true;
}

bool NavSystem::CalculatePath(const Vector3& from, const Vector3& to, int areaMask, NavMeshPath* path) {
    // Cleared before anything can fail, so each early return leaves an empty path with status
    // PathInvalid.
    if (path) path->ClearCorners();
    if (!EnsureMesh()) return false;
    dtQueryFilter filter;
    FillFilter(filter, areaMask);
    Vector3 start, goal;
    const dtPolyRef startRef = Nearest(from, PlacementExtents(), filter, start);
    dtPolyRef goalRef = 0;
    bool moved = false;
    if (!startRef || !DestinationOnMesh(to, filter, goalRef, goal, moved)) return false;
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    // First a corridor of neighbouring polygons from start to goal; findStraightPath then pulls it
    // tight into corner points.
    const dtStatus st = query_->findPath(startRef, goalRef, F(start), F(goal), &filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != goalRef;
    Vector3 end = goal;
    // The corridor stopped short of the goal, so the path ends at the point of its last polygon
    // that is closest to the goal.
    if (polys[npolys - 1] != goalRef) query_->closestPointOnPoly(polys[npolys - 1], F(goal), F(end), nullptr);
    // A member buffer kept between calls, three floats per corner. Because it and the query are
    // shared, two path queries on one system must not overlap.
    straight_.resize(size_t(kMaxPathPolys) * 3);
    int ncorners = 0;
    query_->findStraightPath(F(start), F(end), polys, npolys, straight_.data(), nullptr, nullptr, &ncorners,
                             kMaxPathPolys);
    if (path) {
        path->corners.reserve(size_t(ncorners));
        for (int i = 0; i < ncorners; ++i) path->corners.push_back(V(&straight_[size_t(i) * 3]));
        // A goal that had to be moved onto the mesh counts as partial too, even when the corridor
        // reaches the moved point.
        path->status = partial || moved ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    }
    return ncorners > 0;
}

bool NavSystem::Raycast(const Vector3& source, const Vector3& target, NavMeshHit* hit, int areaMask) {
    if (hit) *hit = {};
    if (!EnsureMesh()) return false;
    dtQueryFilter filter;
    FillFilter(filter, areaMask);
    Vector3 start;
    const dtPolyRef startRef = Nearest(source, PlacementExtents(), filter, start);
    if (!startRef) {
        // Off the mesh nothing can be walked: blocked where it stands.
        if (hit) {
            hit->position = source;
            hit->distance = 0;
            hit->hit = true;
        }
        return true;
    }
    dtPolyRef visited[kMaxPathPolys];
    dtRaycastHit rh{};
    rh.path = visited;
    rh.maxPath = kMaxPathPolys;
    query_->raycast(startRef, F(start), F(target), &filter, 0, &rh);
    // Detour gives t as a fraction of the way to the target and leaves FLT_MAX when no wall was
    // met. With a target 10 m away, t = 0.3 means a wall after 3 m.
    const bool blocked = rh.t != FLT_MAX;
    const float t = blocked ? rh.t : 1.0f;
    Vector3 end = start + (target - start) * t;
    // The walk follows the surface but the line above does not, so the height is taken from the
    // last polygon visited. If that fails, the interpolated height stays.
    if (rh.pathCount > 0) {
        float h = end.y;
        if (dtStatusSucceed(query_->getPolyHeight(visited[rh.pathCount - 1], F(end), &h))) end.y = h;
    }
    if (hit) {
        hit->position = end;
        hit->normal = blocked ? V(rh.hitNormal) : vec3::zero;
        // Measured from the snapped start on the mesh, not from source.
        hit->distance = Distance(start, end);
        hit->mask = 1 << NavMesh::WalkableArea;
        hit->hit = blocked;
    }
    return blocked;
}

// --- agents ----------------------------------------------------------------------------

namespace {

constexpr int kFullAvoidance = 0, kCheapAvoidance = 1;  // the crowd's avoidance settings slots
constexpr unsigned char kNearFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                                     DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
// Avoidance is left out here and added back by SyncParams in the steps when it is the agent's
// turn.
constexpr unsigned char kFarFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;

// maxSpeed comes in separately because SyncParams lowers it for stopping and braking without
// touching the agent's own speed.
dtCrowdAgentParams AgentParams(const NavMeshAgent& a, float maxSpeed) {
    dtCrowdAgentParams p{};
    p.radius = std::max(0.01f, a.radius);
    p.height = std::max(0.01f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = std::max(0.0f, maxSpeed);
    // Ranges grow with the agent: radius 0.5 looks for neighbours within 6 m and optimises its
    // path over 15 m.
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = kNearFlags;
    p.obstacleAvoidanceType = kFullAvoidance;
    p.queryFilterType = 0;
    return p;
}

}  // namespace

void NavSystem::RebuildCrowd(int capacity) {
    if (!mesh_) return;
    // Where each placed agent stands, so a bigger crowd takes them over.
    std::vector<std::pair<NavMeshAgent*, Vector3>> where;
    for (NavMeshAgent* a : agents_) {
        Vector3 p = Feet(*a);
        // The crowd's own position is preferred, since the transform lags behind it or differs
        // when updatePosition is off.
        if (crowd_ && a->crowdIndex_ >= 0) p = V(crowd_->agent(a->crowdIndex_)->npos);
        a->crowdIndex_ = -1;
        a->pathValid_ = false;
        where.emplace_back(a, p);
    }
    // Spare slots for every registered agent, so the Place calls below do not run out and rebuild
    // again. With 60 agents, a request for 64 becomes 76.
    capacity = std::max(capacity, int(agents_.size()) + 16);
    crowd_ = std::make_unique<NavCrowd>();
    if (!crowd_->Init(capacity, std::max(1.0f, settings.agentRadius), mesh_.get())) {
        // All slots were reset above, so without a crowd the agents count as unplaced and are
        // skipped.
        crowd_.reset();
        Log::Error("The navigation crowd could not be created for " + std::to_string(capacity) + " agents");
        return;
    }
    crowdCapacity_ = capacity;
    // Starts from the crowd's defaults, so only the fields named here differ from them.
    dtObstacleAvoidanceParams avoid = crowd_->avoidance(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 3;
    crowd_->SetAvoidance(kFullAvoidance, avoid);
    // Far from the player: a coarse sampling is enough to keep out of each other's way.
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 1;
    avoid.adaptiveDepth = 2;
    crowd_->SetAvoidance(kCheapAvoidance, avoid);
    // A new crowd comes with a fresh filter; without this the agents' path searches would not
    // exclude closed doors.
    FillFilter(crowd_->filter(0), NavMesh::AllAreas);
    for (auto& [a, p] : where)
        if (Place(*a, p) && a->wantsDestination_) Replan(*a);
}

bool NavSystem::Place(NavMeshAgent& agent, const Vector3& feet) {
    // The slot is cleared first, so each failure below leaves the agent plainly unplaced.
    agent.crowdIndex_ = -1;
    agent.pathValid_ = false;
    if (!crowd_) return false;
    Vector3 pt;
    if (!Nearest(feet, PlacementExtents(), *walkFilter_, pt)) {
        Log::Once(LogLevel::Warning, "NavMeshAgent '" + agent.gameObject().path() + "' is not on the navigation mesh (" +
                                         "none near " + Describe(feet) + ")");
        return false;
    }
    const dtCrowdAgentParams params = AgentParams(agent, agent.speed);
    int idx = crowd_->AddAgent(F(pt), params);
    // Taken as a full crowd: the capacity doubles, for example from 64 to 128. The rebuild
    // replaces crowd_, so pointers to its agents must not be kept across a call to Place.
    if (idx < 0) {
        RebuildCrowd(crowdCapacity_ * 2);  // places every registered agent, this one too
        return agent.crowdIndex_ >= 0;
    }
    agent.crowdIndex_ = idx;
    // Marks the present transform as known, so StepAgents does not take it for a move made by
    // someone else.
    agent.writtenRevision_ = agent.transform().revision();
    agent.headingKnown_ = false;
    agent.remainingFrame_ = -1;
    return true;
}

// Leaves wantsDestination_ to the caller: StepAgents keeps the goal across a new placement, Warp
// drops it.
void NavSystem::Unplace(NavMeshAgent& agent) {
    if (crowd_ && agent.crowdIndex_ >= 0) crowd_->RemoveAgent(agent.crowdIndex_);
    agent.crowdIndex_ = -1;
    agent.pathValid_ = false;
}

void NavSystem::AddAgent(NavMeshAgent& agent) {
    agent.system_ = this;
    // Registered before placing, because a rebuild started by Place only handles agents in this
    // list. The search keeps an agent from being listed twice.
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
    agent.wantsDestination_ = false;
    // Without a crowd the agent just waits in the list; RebuildCrowd places it after the next
    // bake.
    if (crowd_) Place(agent, Feet(agent));
}

// The list holds plain pointers, so an agent has to be taken out before it is destroyed.
void NavSystem::RemoveAgent(NavMeshAgent& agent) {
    Unplace(agent);
    agent.wantsDestination_ = false;
    std::erase(agents_, &agent);
}

bool NavSystem::RequestDestination(NavMeshAgent& agent, const Vector3& target) {
    if (agent.crowdIndex_ < 0 || !crowd_) {
        Log::Once(LogLevel::Error, "NavMeshAgent '" + agent.gameObject().path() +
                                       "': SetDestination needs an active agent that is on the navigation mesh");
        return false;
    }
    dtPolyRef ref = 0;
    Vector3 pt;
    bool moved = false;
    if (!DestinationOnMesh(target, *walkFilter_, ref, pt, moved)) {
        Log::Once(LogLevel::Warning, "NavMeshAgent '" + agent.gameObject().path() + "': no navigation mesh near " +
                                         Describe(target));
        return false;
    }
    const dtCrowdAgent* ag = crowd_->agent(agent.crowdIndex_);
    // Game code may set the same goal every frame; asking again would restart the path search each
    // time. Same means the same polygon and within 0.1 mm (1e-8 squared). A failed or missing
    // target is always requested again.
    const bool same = agent.wantsDestination_ && ag->targetRef == ref && dtVdistSqr(ag->targetPos, F(pt)) < 1e-8f &&
                      ag->targetState != DT_CROWDAGENT_TARGET_FAILED && ag->targetState != DT_CROWDAGENT_TARGET_NONE;
    if (!same && !crowd_->RequestMoveTarget(agent.crowdIndex_, ref, F(pt))) return false;
    agent.wantsDestination_ = true;
    // Keeps the point on the mesh, not the raw target; Replan starts its search from it.
    agent.destination_ = pt;
    agent.goalMoved_ = moved;
    agent.remainingFrame_ = -1;
    return true;
}

// Does not overwrite destination_: if a closed door pushes the goal aside, the next replan after
// it opens finds the first goal again. The caller makes sure the agent has a slot. If nothing is
// found, the crowd keeps its previous target.
void NavSystem::Replan(NavMeshAgent& agent) {
    dtPolyRef ref = 0;
    Vector3 pt;
    bool moved = false;
    if (DestinationOnMesh(agent.destination_, *walkFilter_, ref, pt, moved))
        crowd_->RequestMoveTarget(agent.crowdIndex_, ref, F(pt));
}

void NavSystem::ResetPath(NavMeshAgent& agent) {
    if (crowd_ && agent.crowdIndex_ >= 0) crowd_->ResetMoveTarget(agent.crowdIndex_);
    // Cleared even without a slot, so a later rebuild does not send the agent off again.
    agent.wantsDestination_ = false;
    agent.pathValid_ = false;
}

bool NavSystem::Warp(NavMeshAgent& agent, const Vector3& position) {
    // Only registered agents are accepted, since a rebuild during Place would pass over any other.
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end() || !crowd_) return false;
    Unplace(agent);
    agent.wantsDestination_ = false;
    // On failure the object stays where it was, but the agent has lost its slot and its
    // destination.
    if (!Place(agent, position)) return false;
    Transform& t = agent.transform();
    t.setPosition(V(crowd_->agent(agent.crowdIndex_)->npos) + vec3::up * agent.baseOffset);
    // setPosition came after Place noted the revision, so it is noted again; otherwise the next
    // step would see the warp as a foreign move.
    agent.writtenRevision_ = t.revision();
    return true;
}

void NavSystem::SyncParams(NavMeshAgent& agent) {
    const dtCrowdAgent* ag = crowd_->agent(agent.crowdIndex_);
    // A stopped agent gets speed 0 but keeps its target, so it can go on along the same path.
    float maxSpeed = agent.stopped_ ? 0.0f : std::max(0.0f, agent.speed);
    // Near the end of the path (its last corner is known) brake to stand at the stopping distance.
    if (maxSpeed > 0 && agent.wantsDestination_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
        (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        // Length still to walk in the ground plane: to the first corner, then from corner to
        // corner. It is complete only because the last known corner is the path's end.
        float d = dtVdist2D(ag->npos, ag->cornerVerts);
        for (int i = 1; i < ag->ncorners; ++i) d += dtVdist2D(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
        // Braking follows v = sqrt(2 * a * s): with acceleration 8 the limit is 4 m/s at 1 m left
        // and 2 m/s at 0.25 m.
        const float left = d - agent.stoppingDistance;
        if (left <= kArriveSlack) maxSpeed = 0;
        else if (agent.autoBraking) maxSpeed = std::min(maxSpeed, std::sqrt(2 * std::max(agent.acceleration, 0.1f) * left));
    }
    dtCrowdAgentParams want = AgentParams(agent, maxSpeed);
    bool keep = false;
    // Without a focus point every agent gets full avoidance.
    if (hasFocus_ && dtVdist2DSqr(ag->npos, F(focus_)) > avoidanceNear * avoidanceNear) {
        want.updateFlags = kFarFlags;
        want.obstacleAvoidanceType = kCheapAvoidance;
        want.collisionQueryRange = want.radius * 6;  // only the neighbours it could meet soon
        // Spread over the frames by crowd slot, so each frame does its share; in between it
        // goes on with what it found around it last time.
        const uint64_t every = uint64_t(std::max(1, avoidanceFarInterval));
        // With an interval of 4, the agent in slot 6 has its turn at steps 2, 6, 10 and so on.
        if ((steps_ + uint64_t(agent.crowdIndex_)) % every == 0) want.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        else keep = true;
    }
    // Called with false as well, so an agent that comes near again stops using its old
    // surroundings.
    crowd_->KeepSurroundings(agent.crowdIndex_, keep);
    // Only the fields that vary between calls are compared; the path optimisation range follows
    // from the radius. A new varying field must be added here, or its changes will not reach the
    // crowd.
    const dtCrowdAgentParams& have = ag->params;
    if (have.maxSpeed != want.maxSpeed || have.maxAcceleration != want.maxAcceleration || have.radius != want.radius ||
        have.height != want.height || have.updateFlags != want.updateFlags ||
        have.obstacleAvoidanceType != want.obstacleAvoidanceType || have.collisionQueryRange != want.collisionQueryRange)
        crowd_->SetAgentParams(agent.crowdIndex_, want);
}

// An agent only ever turns its object about the vertical, so it keeps the heading as an angle
// instead of measuring and interpolating quaternions every frame. A rotation someone else
// wrote is taken over first; one that is not about the vertical is turned the general way.
void NavSystem::Turn(NavMeshAgent& agent, Transform& t, const Vector3& flat, float dt) {
    // Degrees for this step: 120 per second over 0.05 s allows 6.
    const float step = agent.angularSpeed * dt;
    if (!agent.headingKnown_) {
        const Quaternion r = t.rotation();
        // Tilted by more than about a quarter of a degree. The heading stays unknown, so this is
        // checked again next step.
        if ((r * vec3::up).y < 0.99999f) {
            const Quaternion to = LookRotation(flat);
            if (Angle(r, to) > 0.01f) t.setRotation(RotateTowards(r, to, step));
            return;
        }
        const Vector3 f = r * vec3::forward;
        // Heading 0 points along +z and 90 along +x, the same measure as target below.
        agent.heading_ = std::atan2(f.x, f.z) * kRad2Deg;
        agent.headingKnown_ = true;
    }
    const float target = std::atan2(flat.x, flat.z) * kRad2Deg;
    // Close enough: the transform is not written, so its revision stays the same.
    if (std::fabs(DeltaAngle(agent.heading_, target)) <= 0.01f) return;
    agent.heading_ = MoveTowardsAngle(agent.heading_, target, step);
    t.setRotation(AngleAxis(agent.heading_, vec3::up));
}

void NavSystem::StepAgents(float dt) {
    // Does nothing while time stands still.
    if (!crowd_ || dt <= 0) return;
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        Transform& t = a->transform();
        // Moved by someone else (a spawner, a teleport): the agent follows its object.
        if (a->updatePosition && t.revision() != a->writtenRevision_) {
            const Vector3 feet = Feet(*a);
            // The revision also changes for a mere rotation. Only a shift of more than 1 mm (1e-6
            // squared) costs the agent its slot and a new placement.
            if (dtVdistSqr(F(feet), crowd_->agent(a->crowdIndex_)->npos) > 1e-6f) {
                const bool wants = a->wantsDestination_;
                Unplace(*a);
                if (Place(*a, feet) && wants) Replan(*a);
                if (a->crowdIndex_ < 0) continue;
            }
            a->writtenRevision_ = t.revision();
            // The foreign write may have turned the object, so Turn must read the heading afresh.
            a->headingKnown_ = false;
        }
        SyncParams(*a);
    }
    if (threads > 1) {
        // The pool is made on first use and dropped once threads is 1 or less; the crowd then gets
        // a null pool.
        if (!jobs_) jobs_ = std::make_unique<JobPool>(threads);
        jobs_->SetThreads(threads);
    } else {
        jobs_.reset();
    }
    crowd_->Update(dt, jobs_.get());
    // Moves the turn for far avoidance on to the next slots.
    ++steps_;
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        const dtCrowdAgent* ag = crowd_->agent(a->crowdIndex_);
        // While a request is still being worked on, neither branch applies and pathValid_ keeps
        // its last value.
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) a->pathValid_ = true;
        else if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED || ag->targetState == DT_CROWDAGENT_TARGET_NONE)
            a->pathValid_ = false;
        a->remainingFrame_ = -1;
        Transform& t = a->transform();
        // With updatePosition off the first loop ignores foreign writes, so a rotation set by
        // someone else is noticed here.
        if (t.revision() != a->writtenRevision_) a->headingKnown_ = false;
        if (a->updatePosition) {
            const Vector3 p = V(ag->npos) + vec3::up * a->baseOffset;
            if (p != t.position()) t.setPosition(p);
        }
        if (a->updateRotation && a->angularSpeed > 0) {
            const Vector3 flat(ag->vel[0], 0, ag->vel[2]);
            // Below 0.01 m/s the direction of the velocity is too unsteady to face.
            if (SqrMagnitude(flat) > 1e-4f) Turn(*a, t, flat, dt);
        }
        // Must come after the writes above, so that next step a different revision means someone
        // else moved the object.
        a->writtenRevision_ = t.revision();
    }
}

// --- the frame -------------------------------------------------------------------------

void NavSystem::AfterUpdate() {
    // Agents spawned into a scene nobody baked yet.
    if (!agents_.empty()) EnsureMesh();
    StepAgents(world_.time.deltaTime);
}

void NavSystem::SceneLoaded() {
    if (settings.bake) {
        // The bake rebuilds the crowd and so places the waiting agents itself.
        BakeScene();
    } else if (crowd_) {
        for (NavMeshAgent* a : agents_)
            if (a->crowdIndex_ < 0) Place(*a, Feet(*a));
    }
}

void NavSystem::SceneUnloaded() {
    ClearMesh();
    // Lets the next scene bake on demand again.
    bakeTried_ = false;
    // Back to the defaults, so a scene without a nav block does not inherit the last one's values.
    settings = {};
}

// --- debug view ------------------------------------------------------------------------

void NavSystem::DebugLines(std::vector<DebugLine>& out) const {
    if (!mesh_) return;
    const dtNavMesh& m = *mesh_;
    const dtMeshTile* tile = m.getTile(0);
    if (!tile || !tile->header) return;
    const Vector3 lift(0, 0.05f, 0);
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& p = tile->polys[i];
        const bool blocked = p.flags & kNavFlagBlocked;
        // Red for closed volumes, yellow for open ones, blue for ordinary floor.
        const Color c = blocked ? Color(1, 0.2f, 0.2f) : p.getArea() == kNavAreaVolume ? Color(1, 0.8f, 0.2f)
                                                                                        : Color(0.2f, 0.7f, 1.0f);
        for (int j = 0; j < p.vertCount; ++j) {
            const Vector3 a = V(&tile->verts[p.verts[j] * 3]);
            // The modulo joins the last vertex to the first and closes the outline.
            const Vector3 b = V(&tile->verts[p.verts[(j + 1) % p.vertCount] * 3]);
            out.push_back({a + lift, b + lift, c});
        }
    }
    std::vector<Vector3> corners;
    for (const NavMeshAgent* a : agents_) {
        corners.clear();
        a->GetPathCorners(corners);
        // Starts at 1, so a path with fewer than two corners draws nothing.
        for (size_t i = 1; i < corners.size(); ++i)
            out.push_back({corners[i - 1] + lift * 2.0f, corners[i] + lift * 2.0f, Color(0.3f, 1, 0.3f)});
    }
}

}  // namespace quill
