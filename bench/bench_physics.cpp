// Casts and overlaps through our physics layer against the same queries made on Bullet
// directly, over a level-sized static scene: each case runs as <Case>/ours and <Case>/raw,
// so the layer's overhead reads as the ratio of the two. The raw queries run on the very
// Bullet world under our layer, so both walk the same trees and shapes.
#include <benchmark/benchmark.h>


#include <memory>
#include <random>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace quill {
namespace {

struct Box {
    Vector3 center, size;
    float yaw;  // degrees
};

// direction has unit length, being a rotated forward vector, so the casts scale it by a length in
// metres. The overlap tests enlarge size: three times for spheres, twice for capsules.
struct Query {
    Vector3 origin, direction;
    float size;  // radius of sweeps and overlaps, metres
};

// A hotel floor: 2 m tiles over 100 x 100 m, then walls and furniture on top.
std::vector<Box> LevelBoxes() {
    std::vector<Box> boxes;
    // Tile centres run from -49 to 49 in steps of 2, so the floor spans -50 to 50 with its top at
    // y = 0. Its 2500 tiles and the 2500 boxes below make 5000 in all.
    for (int x = 0; x < 50; ++x)
        for (int z = 0; z < 50; ++z)
            boxes.push_back({{x * 2.0f - 49, -0.1f, z * 2.0f - 49}, {2, 0.2f, 2}, 0});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-48, 48), len(0.3f, 6), thin(0.1f, 0.4f), height(0.4f, 3),
        yaw(0, 360);
    for (int i = 0; i < 2500; ++i) {
        const bool wall = i % 2 == 0;
        const Vector3 size = wall ? Vector3(len(rng), 3, thin(rng)) : Vector3(len(rng) * 0.3f, height(rng), len(rng) * 0.3f);
        // A wall's yaw is cut down to a quarter turn by integer division: 275.4 becomes 275 / 90 *
        // 90 = 270. Furniture keeps its free angle. Using half the height as y stands the box on
        // the floor.
        boxes.push_back({{pos(rng), size.y * 0.5f, pos(rng)}, size, wall ? float(int(yaw(rng)) / 90 * 90) : yaw(rng)});
    }
    return boxes;
}

// Answers whether the probe penetrates anything. Once it does, needsCollision refuses the
// remaining objects, so their shapes are not tested.
struct AnyContact : btCollisionWorld::ContactResultCallback {
    bool needsCollision(btBroadphaseProxy* p) const override { return !found && ContactResultCallback::needsCollision(p); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*,
                             int, int) override {
        // Bullet also reports points that are close but not touching; a negative distance means
        // real penetration.
        found = found || cp.getDistance() < 0;
        return 0;
    }
    bool found = false;
};

// Query starts in free space, so both sides do the same work (sweeps that start inside a
// box are answered differently on purpose: ours skips that box).
std::vector<Query> Queries(btCollisionWorld& bullet) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-45, 45), up(0.7f, 1.8f), angle(0, 360), pitch(-20, 5), radius(0.2f, 0.6f);
    std::vector<Query> out;
    // Draws candidates until 1024 are clear. PerQuery relies on this exact count for its index
    // mask.
    while (out.size() < 1024) {
        const Query q{{pos(rng), up(rng), pos(rng)}, Euler(pitch(rng), angle(rng), 0) * vec3::forward, radius(rng)};
        // Bullet's capsule height is the distance between the sphere centres. Placed 0.4 above the
        // origin, the probe's core runs from -0.1 to 0.9 around it, which encloses the casts' 0 to
        // 0.8 capsule with 0.05 m more radius. For size 0.6 at height 0.7 the lowest point is 0.7
        // - 0.1 - 0.65 = -0.05, so it cuts into the floor and is drawn again.
        btCapsuleShape shape(q.size + 0.05f, 1.0f);
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(q.origin.x, q.origin.y + 0.4f, q.origin.z)));
        AnyContact cb;
        bullet.contactTest(&probe, cb);
        if (!cb.found) out.push_back(q);
    }
    return out;
}

struct Scenes {
    // The order matters: boxes first, then a step, then the Bullet pointer, and last the queries,
    // whose starts are tested against that Bullet world.
    Scenes() {
        Log::SetQuiet(true);
        world.MakeCurrent();
        for (const Box& b : LevelBoxes()) {
            GameObject* o = world.CreateDetached("Box");
            o->transform().setPositionAndRotation(b.center, Euler(0, b.yaw, 0));
            o->AddComponent<BoxCollider>()->size = b.size;
            world.AttachToScene(o);
        }
        world.Step(0.02f);
        bullet = &BulletStateOf::Get(PhysicsWorld::Of(world)).dynamics;
        queries = Queries(*bullet);
    }

    World world;
    btCollisionWorld* bullet = nullptr;
    std::vector<Query> queries;
};

Scenes& Level() {
    static Scenes scenes;
    // The Physics functions take no world argument and so depend on the current one; it is set
    // again on each call.
    scenes.world.MakeCurrent();
    return scenes;
}

btVector3 Bt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }

constexpr float kRayLength = 40;      // metres, a shot
constexpr float kCapsuleLength = 1;   // metres, the walker's sweeps
constexpr float kSphereLength = 10;   // metres, camera and melee sweeps

// Runs one query of the level's fixed set per iteration; counter reports the mean of what
// query returns (hits, colliders found), times scale.
template <class F> void PerQuery(benchmark::State& state, const char* counter, double scale, F query) {
    Scenes& s = Level();
    size_t i = 0, total = 0;
    // The mask wraps the index, so after 1024 queries the first one comes round again. It works
    // because the set's size is a power of two.
    for (auto _ : state) total += query(s, s.queries[i++ & 1023]);
    // With a scale of 100, 300 hits in 1000 iterations read as 30, a percentage; with a scale of 1
    // this is the mean count.
    state.counters[counter] = scale * double(total) / double(state.iterations());
}

// --- rays ---

void RaycastOurs(benchmark::State& state) {
    PerQuery(state, "hit%", 100, [](Scenes&, const Query& q) -> size_t {
        RaycastHit hit;
        const size_t n = Physics::Raycast(q.origin, q.direction, &hit, kRayLength);
        benchmark::DoNotOptimize(hit);
        return n;
    });
}

void RaycastRaw(benchmark::State& state) {
    PerQuery(state, "hit%", 100, [](Scenes& s, const Query& q) -> size_t {
        const btVector3 from = Bt(q.origin), to = Bt(q.origin + q.direction * kRayLength);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        s.bullet->rayTest(from, to, cb);
        const size_t n = cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
        return n;
    });
}

// --- capsule casts: a standing player's body sweeping ahead ---

void CapsuleCastOurs(benchmark::State& state) {
    PerQuery(state, "hit%", 100, [](Scenes&, const Query& q) -> size_t {
        RaycastHit hit;
        // The two points are the sphere centres, so the body is 0.8 m plus twice the radius tall:
        // 1.6 m at radius 0.4.
        const size_t n =
            Physics::CapsuleCast(q.origin, q.origin + Vector3(0, 0.8f, 0), q.size, q.direction, &hit, kCapsuleLength);
        benchmark::DoNotOptimize(hit);
        return n;
    });
}

void CapsuleCastRaw(benchmark::State& state) {
    PerQuery(state, "hit%", 100, [](Scenes& s, const Query& q) -> size_t {
        // The same volume as in CapsuleCastOurs: Bullet takes the 0.8 m between the sphere centres
        // and is placed by the capsule's middle, hence the 0.4 m lift.
        btCapsuleShape shape(q.size, 0.8f);
        const btVector3 centre = Bt(q.origin + Vector3(0, 0.4f, 0));
        const btTransform from(btQuaternion::getIdentity(), centre);
        const btTransform to(btQuaternion::getIdentity(), centre + Bt(q.direction * kCapsuleLength));
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        s.bullet->convexSweepTest(&shape, from, to, cb, 0);
        const size_t n = cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
        return n;
    });
}

// --- sphere casts ---

void SphereCastOurs(benchmark::State& state) {
    PerQuery(state, "hit%", 100, [](Scenes&, const Query& q) -> size_t {
        RaycastHit hit;
        const size_t n = Physics::SphereCast(q.origin, q.size, q.direction, &hit, kSphereLength);
        benchmark::DoNotOptimize(hit);
        return n;
    });
}

void SphereCastRaw(benchmark::State& state) {
    PerQuery(state, "hit%", 100, [](Scenes& s, const Query& q) -> size_t {
        btSphereShape shape(q.size);
        const btTransform from(btQuaternion::getIdentity(), Bt(q.origin));
        const btTransform to(btQuaternion::getIdentity(), Bt(q.origin + q.direction * kSphereLength));
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        s.bullet->convexSweepTest(&shape, from, to, cb, 0);
        const size_t n = cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
        return n;
    });
}

// --- overlaps: everything within a sphere, as a list ---

struct RawOverlap : btCollisionWorld::ContactResultCallback {
    explicit RawOverlap(const btCollisionObject* probe) : self(probe) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() >= 0) return 0;
        // Bullet may pass the probe as either of the two objects, so the other one has to be
        // picked by comparing.
        const btCollisionObject* other = w0->getCollisionObject() == self ? w1->getCollisionObject() : w0->getCollisionObject();
        // One box can report several contact points, so it is looked up first and listed once.
        if (std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
        return 0;
    }
    const btCollisionObject* self;
    std::vector<const btCollisionObject*> found;
};

void OverlapSphereOurs(benchmark::State& state) {
    PerQuery(state, "found", 1, [](Scenes&, const Query& q) -> size_t {
        // Three times the size gives radii of 0.6 to 1.8 m, enough to reach boxes around the
        // cleared start. Both sides build a new list per query, so its allocation is timed.
        std::vector<Collider*> hits = Physics::OverlapSphere(q.origin, q.size * 3);
        const size_t n = hits.size();
        benchmark::DoNotOptimize(hits.data());
        return n;
    });
}

void OverlapSphereRaw(benchmark::State& state) {
    PerQuery(state, "found", 1, [](Scenes& s, const Query& q) -> size_t {
        btSphereShape shape(q.size * 3);
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(q.origin)));
        RawOverlap cb(&probe);
        s.bullet->contactTest(&probe, cb);
        const size_t n = cb.found.size();
        benchmark::DoNotOptimize(cb.found.data());
        return n;
    });
}

// --- capsule checks: the walker's "is there room to stand up" ---

void CheckCapsuleOurs(benchmark::State& state) {
    PerQuery(state, "blocked%", 100, [](Scenes&, const Query& q) -> size_t {
        return Physics::CheckCapsule(q.origin, q.origin + Vector3(0, 1, 0), q.size * 2);
    });
}

void CheckCapsuleRaw(benchmark::State& state) {
    PerQuery(state, "blocked%", 100, [](Scenes& s, const Query& q) -> size_t {
        // Ends 1 m apart around a middle 0.5 m up, the same capsule as in CheckCapsuleOurs. At
        // twice the size it is wider than the probe in Queries, so it can be blocked although the
        // start was clear.
        btCapsuleShape shape(q.size * 2, 1);
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(q.origin + Vector3(0, 0.5f, 0))));
        AnyContact cb;
        s.bullet->contactTest(&probe, cb);
        return cb.found;
    });
}

// --- an idle physics step: our sync over every collider, the step, the reports ---

void IdleStepOurs(benchmark::State& state) {
    PhysicsWorld& physics = PhysicsWorld::Of(Level().world);
    for (auto _ : state) physics.FixedStep(0.02f);
}

void IdleStepRaw(benchmark::State& state) {
    // Scenes keeps the dynamics world by its base class, and stepping needs the derived type back.
    auto* dynamics = static_cast<btDiscreteDynamicsWorld*>(Level().bullet);
    // With 0 sub-steps allowed, Bullet advances by exactly the time given, one step per call, with
    // no left-over time carried between iterations.
    for (auto _ : state) dynamics->stepSimulation(0.02f, 0, 0.02f);
}

// Runs while globals are initialised, before main, so the benchmarks are known when the library
// comes to run them.
const bool registered [[maybe_unused]] = [] {
    benchmark::RegisterBenchmark("Raycast/ours", RaycastOurs);
    benchmark::RegisterBenchmark("Raycast/raw", RaycastRaw);
    benchmark::RegisterBenchmark("CapsuleCast/ours", CapsuleCastOurs);
    benchmark::RegisterBenchmark("CapsuleCast/raw", CapsuleCastRaw);
    benchmark::RegisterBenchmark("SphereCast/ours", SphereCastOurs);
    benchmark::RegisterBenchmark("SphereCast/raw", SphereCastRaw);
    benchmark::RegisterBenchmark("OverlapSphere/ours", OverlapSphereOurs);
    benchmark::RegisterBenchmark("OverlapSphere/raw", OverlapSphereRaw);
    benchmark::RegisterBenchmark("CheckCapsule/ours", CheckCapsuleOurs);
    benchmark::RegisterBenchmark("CheckCapsule/raw", CheckCapsuleRaw);
    benchmark::RegisterBenchmark("IdleStep/ours", IdleStepOurs);
    benchmark::RegisterBenchmark("IdleStep/raw", IdleStepRaw);
    return true;
}();

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
