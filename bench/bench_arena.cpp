// The arena bot workload (shared/bench/arena), headless at 60 Hz: N bots that walk from goal
// to goal, cast a sight ray every 0.3 s and block each other and the walls, plus one
// rigid-body walker. Each variant prints one RESULT line per N, so ours reads as a ratio
// of the same work done on Detour and Bullet directly in the same run:
//   quillomar      our objects: NavMeshAgent + CapsuleCollider + a routine per bot
//   quillomar_lod  the same with the player as the navigation focus (far bots avoid less often)
//   crowdcol       a Detour crowd with a Bullet capsule per bot, placed after each crowd step
//   querysweep     Detour paths walked straight, each move a Bullet capsule sweep
//   querycol       Detour paths walked straight, capsules placed without any response
//   bench_arena [--n N] [--variant NAME] [--threads T] [--arena DIR]
// (all N of 0..400 and all variants by default; T threads share our crowd's work, 1 by default)
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "bench/support/raw_crowd.h"
#include "engine/assets/registry.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/physics.h"

using namespace quill;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kSpeed = 3.5f;      // m/s
constexpr float kRadius = 0.4f;     // m
constexpr float kHeight = 1.8f;     // m
constexpr float kEye = 1.6f;        // m above the feet
constexpr float kRayEvery = 0.3f;   // s
constexpr int kWarmup = 120, kFrames = 600;
const Vector3 kPlayer(0, 1, 0);

struct Counters {
    long rays = 0, hits = 0, repaths = 0, arrivals = 0, stuck = 0;
    double speedSum = 0;  // bot-frames of horizontal speed, m/s
    long speedSamples = 0;
    bool counting = false;
};
Counters g_count;
int g_threads = 1;  // ours: NavSystem::threads
std::vector<Vector3> g_goals;

float Flat(const Vector3& a, const Vector3& b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }
Vector3 GoalOf(int bot, long long k) { return g_goals[size_t((7919LL * bot + 104729LL * k) % 1024)]; }
Vector3 SpawnOf(int bot) { return g_goals[size_t((5 * bot) % 1024)]; }

// The rules every variant's bots share: a new goal on arrival (0.3 m) or after 4 s with
// under 1 m of progress, speed sampled every frame, counted the same way.
class BotRules {
public:
    BotRules(int index, const Vector3& at, double now) : index_(index), last_(at) { Next(at, now, false); }

    // True when the bot took a new goal (goal()).
    bool Frame(const Vector3& p, double now, float dt) {
        if (g_count.counting && dt > 0) {
            g_count.speedSum += Flat(p, last_) / dt;
            ++g_count.speedSamples;
        }
        last_ = p;
        const float d = Flat(p, goal_);
        if (d < 0.3f) {
            if (g_count.counting) ++g_count.arrivals;
            Next(p, now, true);
            return true;
        }
        if (now - checkTime_ >= 4) {
            if (checkDistance_ - d < 1) {
                if (g_count.counting) ++g_count.stuck;
                Next(p, now, true);
                return true;
            }
            checkTime_ = now;
            checkDistance_ = d;
        }
        return false;
    }
    const Vector3& goal() const { return goal_; }
    // The first ray of bot i is at (i mod 10) x 0.03 s.
    double firstRay() const { return double(index_ % 10) * 0.03; }

private:
    void Next(const Vector3& p, double now, bool counted) {
        goal_ = GoalOf(index_, ++k_);
        if (counted && g_count.counting) ++g_count.repaths;
        checkTime_ = now;
        checkDistance_ = Flat(p, goal_);
    }
    int index_;
    long long k_ = 0;
    Vector3 goal_{0, 0, 0}, last_;
    double checkTime_ = 0;
    float checkDistance_ = 0;
};

void CountRay(bool hitPlayer) {
    if (!g_count.counting) return;
    ++g_count.rays;
    if (hitPlayer) ++g_count.hits;
}

// --- ours ------------------------------------------------------------------------------

Collider* g_player = nullptr;

class ArenaBot : public Component {
public:
    int index = 0;

    void Start() override {
        agent_ = GetComponent<NavMeshAgent>();
        rules_.emplace(index, transform().position(), Time::time());
        agent_->SetDestination(rules_->goal());
        StartRoutine("Look", Look());
    }

    void Update() override {
        if (rules_->Frame(transform().position(), Time::time(), Time::deltaTime())) agent_->SetDestination(rules_->goal());
    }

private:
    Routine Look() {
        co_await WaitForSeconds{float(rules_->firstRay())};
        for (;;) {
            const Vector3 eye = transform().position() + Vector3(0, kEye, 0);
            const Vector3 to = g_player->transform().position() - eye;
            RaycastHit hit;
            const bool any = Physics::Raycast(eye, Normalized(to), &hit, Magnitude(to) + 1);
            CountRay(any && hit.collider == g_player);
            co_await WaitForSeconds{kRayEvery};
        }
    }

    NavMeshAgent* agent_ = nullptr;
    std::optional<BotRules> rules_;
};

// The rigid-body walker: round a 16 m square at 2 m/s.
const Vector3 kCorners[] = {{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}};

class ArenaWalker : public Component {
public:
    void Start() override { body_ = GetComponent<Rigidbody>(); }
    void FixedUpdate() override {
        const Vector3 p = body_->position();
        if (Flat(p, kCorners[corner_]) < 0.3f) corner_ = (corner_ + 1) % 4;
        Vector3 dir = kCorners[corner_] - p;
        dir.y = 0;
        const Vector3 v = Normalized(dir) * 2.0f;
        body_->setVelocity({v.x, body_->velocity().y, v.z});
    }

private:
    Rigidbody* body_ = nullptr;
    size_t corner_ = 0;
};

using Boxes = std::vector<std::vector<float>>;

// The arena's boxes and the player as static colliders, baked with the workload's settings.
bool BuildArena(World& world, const Boxes& boxes) {
    NavSystem& nav = world.GetSystem<NavSystem>();
    nav.settings.cellSize = 0.3f;
    nav.settings.cellHeight = 0.2f;
    nav.settings.agentRadius = 0.6f;
    nav.settings.agentHeight = 2.0f;
    nav.settings.agentClimb = 0.9f;
    nav.settings.agentSlope = 45;
    for (const auto& b : boxes) {
        GameObject* o = world.CreateObject("Box");
        o->isStatic = true;
        o->transform().setPosition({b[0], b[1], b[2]});
        o->AddComponent<BoxCollider>()->size = {2 * b[3], 2 * b[4], 2 * b[5]};
    }
    GameObject* player = world.CreateObject("Player");
    player->isStatic = true;
    player->transform().setPosition(kPlayer);
    g_player = player->AddComponent<BoxCollider>();
    if (nav.BakeScene()) return true;
    std::fprintf(stderr, "bench_arena: the arena did not bake: %s\n", nav.lastBake().error.c_str());
    return false;
}

// One frame per call; counting starts after the warm-up.
using FrameFn = std::function<void()>;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void Measure(const char* variant, int n, int threads, const FrameFn& frame) {
    for (int f = 0; f < kWarmup; ++f) frame();
    g_count.counting = true;
    std::vector<double> ms;
    ms.reserve(kFrames);
    const double cpu0 = CpuSeconds();
    for (int f = 0; f < kFrames; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const double cpuMs = (CpuSeconds() - cpu0) * 1000 / kFrames;
    double sum = 0;
    for (double v : ms) sum += v;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double meanSpeed = g_count.speedSamples ? g_count.speedSum / double(g_count.speedSamples) : 0;
    std::printf("RESULT variant=%s N=%d threads=%d frames=%d frame_ms=%.3f p50_ms=%.3f p95_ms=%.3f max_ms=%.3f "
                "cpu_ms_per_frame=%.3f rays=%ld hits=%ld repaths=%ld arrivals=%ld stuck=%ld mean_speed=%.3f\n",
                variant, n, threads, kFrames, sum / kFrames, sorted[kFrames / 2], sorted[kFrames * 95 / 100 - 1],
                sorted.back(), cpuMs, g_count.rays, g_count.hits, g_count.repaths, g_count.arrivals, g_count.stuck,
                meanSpeed);
    std::fflush(stdout);
}

bool RunOurs(int n, const Boxes& boxes, bool focus) {
    World world(1);
    world.MakeCurrent();
    world.time.fixedDeltaTime = kDt;
    if (!BuildArena(world, boxes)) return false;
    NavSystem& nav = world.GetSystem<NavSystem>();
    if (focus) nav.SetFocus(kPlayer);
    nav.threads = g_threads;

    GameObject* walker = world.CreateObject("Walker");
    walker->transform().setPosition({-8, 0.9f, -8});
    Rigidbody* body = walker->AddComponent<Rigidbody>();
    body->mass = 70;
    body->neverSleep = true;
    body->setFreezeRotation(true);
    CapsuleCollider* capsule = walker->AddComponent<CapsuleCollider>();
    capsule->height = kHeight;
    capsule->radius = kRadius;
    walker->AddComponent<ArenaWalker>();

    for (int i = 0; i < n; ++i) {
        GameObject* o = world.CreateObject("Bot" + std::to_string(i));
        o->transform().setPosition(SpawnOf(i));
        NavMeshAgent* a = o->AddComponent<NavMeshAgent>();
        a->speed = kSpeed;
        a->radius = kRadius;
        a->height = kHeight;
        CapsuleCollider* c = o->AddComponent<CapsuleCollider>();
        c->radius = kRadius;
        c->height = kHeight;
        c->center = {0, kHeight / 2, 0};
        o->AddComponent<ArenaBot>()->index = i;
    }
    Measure(focus ? "quillomar_lod" : "quillomar", n, g_threads, [&world] { world.Step(kDt); });
    return true;
}

// --- raw: Detour and Bullet directly -----------------------------------------------------

btVector3 Bt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }

// A Bullet world of the arena's boxes, the player box and the walker, as our physics sets it
// up for the same scene (gravity per body, contacts a little ahead, split impulses).
struct RawPhysics {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btCollisionObject* player = nullptr;
    std::unique_ptr<btRigidBody> walker;
    size_t corner = 0;

    explicit RawPhysics(const Boxes& boxes) {
        dynamics.setGravity(btVector3(0, -9.81f, 0));
        dynamics.setForceUpdateAllAabbs(false);
        dynamics.getSolverInfo().m_splitImpulse = true;
        for (const auto& b : boxes) Static(std::make_unique<btBoxShape>(btVector3(b[3], b[4], b[5])), {b[0], b[1], b[2]});
        player = Static(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), kPlayer);
        auto& shape = shapes.emplace_back(std::make_unique<btCapsuleShape>(kRadius, kHeight - 2 * kRadius));
        btVector3 inertia;
        shape->calculateLocalInertia(70, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(70, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(-8, 0.9f, -8));
        walker = std::make_unique<btRigidBody>(info);
        walker->setAngularFactor(0);
        walker->forceActivationState(DISABLE_DEACTIVATION);
        dynamics.addRigidBody(walker.get());
    }
    ~RawPhysics() {
        dynamics.removeRigidBody(walker.get());
        for (auto& o : objects) dynamics.removeCollisionObject(o.get());
    }

    btCollisionObject* Static(std::unique_ptr<btCollisionShape> shape, const Vector3& at, int flags = 0) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(at)));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | flags);
        dynamics.addCollisionObject(o.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    btCollisionObject* Bot(const Vector3& feet, bool response) {
        return Static(std::make_unique<btCapsuleShape>(kRadius, kHeight - 2 * kRadius), feet + Vector3(0, kHeight / 2, 0),
                      response ? 0 : btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    // Places a bot's capsule at its feet, turned to face its motion.
    void Place(btCollisionObject* o, const Vector3& feet, const Vector3& velocity) {
        btTransform t(btQuaternion::getIdentity(), Bt(feet + Vector3(0, kHeight / 2, 0)));
        if (velocity.x * velocity.x + velocity.z * velocity.z > 1e-4f)
            t.setRotation(btQuaternion(btVector3(0, 1, 0), std::atan2(velocity.x, velocity.z)));
        else
            t.setRotation(o->getWorldTransform().getRotation());
        o->setWorldTransform(t);
        dynamics.updateSingleAabb(o);
    }
    // The walker's step, then the world's.
    void Step() {
        const btVector3 p = walker->getWorldTransform().getOrigin();
        const Vector3 at(p.x(), p.y(), p.z());
        if (Flat(at, kCorners[corner]) < 0.3f) corner = (corner + 1) % 4;
        Vector3 dir = kCorners[corner] - at;
        dir.y = 0;
        const Vector3 v = Normalized(dir) * 2.0f;
        walker->setLinearVelocity(btVector3(v.x, walker->getLinearVelocity().y(), v.z));
        dynamics.stepSimulation(kDt, 0, kDt);
    }
    // The sight ray of a bot, skipping its own capsule.
    bool Sight(const Vector3& feet, const btCollisionObject* self) {
        struct NotSelf : btCollisionWorld::ClosestRayResultCallback {
            using ClosestRayResultCallback::ClosestRayResultCallback;
            bool needsCollision(btBroadphaseProxy* p) const override {
                return p->m_clientObject != self && ClosestRayResultCallback::needsCollision(p);
            }
            const btCollisionObject* self = nullptr;
        };
        const Vector3 eye = feet + Vector3(0, kEye, 0);
        const Vector3 to = kPlayer - eye;
        const btVector3 from = Bt(eye), end = Bt(eye + Normalized(to) * (Magnitude(to) + 1));
        NotSelf cb(from, end);
        cb.self = self;
        dynamics.rayTest(from, end, cb);
        return cb.hasHit() && cb.m_collisionObject == player;
    }
};

struct RawBot {
    explicit RawBot(BotRules r) : rules(r) {}
    BotRules rules;
    btCollisionObject* capsule = nullptr;
    Vector3 feet{0, 0, 0}, velocity{0, 0, 0};
    double nextRay = 0;
    int agent = -1;                 // crowdcol
    std::vector<Vector3> corners;   // querysweep, querycol: the straight path still to walk
    size_t corner = 0;
};

// The sight rays due in this frame.
void Look(RawPhysics& physics, std::vector<RawBot>& bots, double now) {
    for (RawBot& b : bots)
        if (now + 1e-6 >= b.nextRay) {
            CountRay(physics.Sight(b.feet, b.capsule));
            b.nextRay = now + kRayEvery;
        }
}

bool RunCrowdCol(int n, const Boxes& boxes, NavSystem& nav) {
    RawPhysics physics(boxes);
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtCrowd* crowd = dtAllocCrowd();
    query->init(nav.detourMesh(), 4096);
    bench::InitRawCrowd(*crowd, std::max(n, 1), nav.detourMesh());
    dtQueryFilter filter;
    bench::RawWalkFilter(filter);
    const float place[3] = {1.2f, 2.0f, 1.2f}, dest[3] = {2.4f, 4.0f, 2.4f};
    auto target = [&](const RawBot& b) {
        dtPolyRef ref = 0;
        float pt[3];
        query->findNearestPoly(&b.rules.goal().x, dest, &filter, &ref, pt);
        if (ref) crowd->requestMoveTarget(b.agent, ref, pt);
    };
    const dtCrowdAgentParams params = bench::RawAgentParams(kRadius, kHeight, kSpeed);
    std::vector<RawBot> bots;
    bots.reserve(size_t(n));
    double now = 0;
    for (int i = 0; i < n; ++i) {
        const Vector3 spawn = SpawnOf(i);
        dtPolyRef ref = 0;
        float pt[3];
        query->findNearestPoly(&spawn.x, place, &filter, &ref, pt);
        RawBot& b = bots.emplace_back(BotRules(i, V(pt), now));
        b.feet = V(pt);
        b.agent = crowd->addAgent(pt, &params);
        b.capsule = physics.Bot(b.feet, true);
        b.nextRay = b.rules.firstRay();
        target(b);
    }
    Measure("crowdcol", n, 1, [&] {
        physics.Step();
        now += kDt;
        for (RawBot& b : bots)
            if (b.rules.Frame(b.feet, now, kDt)) target(b);
        crowd->update(kDt, nullptr);
        for (RawBot& b : bots) {
            const dtCrowdAgent* ag = crowd->getAgent(b.agent);
            b.feet = V(ag->npos);
            b.velocity = V(ag->vel);
            physics.Place(b.capsule, b.feet, b.velocity);
        }
        Look(physics, bots, now);
    });
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    return true;
}

// Bots that walk their straight path: each move a capsule sweep that stops at what it meets
// and slides along it once (sweep), or a placement that passes through (no sweep).
class StraightWalker {
public:
    StraightWalker(RawPhysics& physics, NavSystem& nav, bool sweep) : physics_(physics), sweep_(sweep) {
        query_ = dtAllocNavMeshQuery();
        query_->init(nav.detourMesh(), 4096);
        bench::RawWalkFilter(filter_);
    }
    ~StraightWalker() { dtFreeNavMeshQuery(query_); }

    void Route(RawBot& b) {
        b.corners.clear();
        b.corner = 0;
        const float place[3] = {1.2f, 2.0f, 1.2f}, dest[3] = {2.4f, 4.0f, 2.4f};
        dtPolyRef from = 0, to = 0;
        float start[3], goal[3];
        query_->findNearestPoly(&b.feet.x, place, &filter_, &from, start);
        query_->findNearestPoly(&b.rules.goal().x, dest, &filter_, &to, goal);
        if (!from || !to) return;
        int npolys = 0;
        query_->findPath(from, to, start, goal, &filter_, polys_, &npolys, kMaxPolys);
        if (npolys == 0) return;
        int ncorners = 0;
        query_->findStraightPath(start, goal, polys_, npolys, straight_, nullptr, nullptr, &ncorners, kMaxPolys);
        for (int i = 0; i < ncorners; ++i) b.corners.push_back(V(&straight_[i * 3]));
    }

    void Move(RawBot& b) {
        Vector3 step(0, 0, 0);
        float left = kSpeed * kDt;
        Vector3 at = b.feet;
        while (left > 1e-5f && b.corner < b.corners.size()) {
            const Vector3 c = b.corners[b.corner];
            const float d = Flat(at, c);
            if (d <= left) {
                at = Vector3(c.x, c.y, c.z);
                left -= d;
                ++b.corner;
            } else {
                const Vector3 dir = Normalized(Vector3(c.x - at.x, 0, c.z - at.z));
                at += dir * left;
                at.y += (c.y - at.y) * (left / d);
                left = 0;
            }
        }
        step = at - b.feet;
        if (sweep_ && SqrMagnitude(step) > 1e-10f) step = Sweep(b, step);
        b.velocity = step / kDt;
        b.feet += step;
        physics_.Place(b.capsule, b.feet, b.velocity);
    }

private:
    static constexpr int kMaxPolys = 1024;

    // What of the move the capsule can make: up to the first thing met, then the rest along it.
    Vector3 Sweep(const RawBot& b, const Vector3& move) {
        Vector3 done(0, 0, 0), want = move;
        for (int pass = 0; pass < 2 && SqrMagnitude(want) > 1e-10f; ++pass) {
            float fraction = 1;
            btVector3 normal;
            if (!Cast(b, b.feet + done, want, fraction, normal)) return done + want;
            const Vector3 n = Normalized(Vector3(normal.x(), 0, normal.z()));
            done += want * std::max(0.0f, fraction - 0.01f);
            const Vector3 rest = want * (1 - fraction);
            want = rest - n * glm::dot(rest, n);
        }
        return done;
    }

    bool Cast(const RawBot& b, const Vector3& feet, const Vector3& move, float& fraction, btVector3& normal) {
        // Lifted a little so the floor under the feet is not met; only what it moves into counts.
        struct Ahead : btCollisionWorld::ClosestConvexResultCallback {
            Ahead(const btVector3& from, const btVector3& to, const btCollisionObject* self, const btVector3& dir)
                : ClosestConvexResultCallback(from, to), self(self), dir(dir) {}
            bool needsCollision(btBroadphaseProxy* p) const override {
                return p->m_clientObject != self && ClosestConvexResultCallback::needsCollision(p);
            }
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
                if (r.m_hitNormalLocal.dot(dir) >= 0) return 1;
                return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
            }
            const btCollisionObject* self;
            btVector3 dir;
        };
        const Vector3 centre = feet + Vector3(0, kHeight / 2 + 0.1f, 0);
        const btTransform from(btQuaternion::getIdentity(), Bt(centre));
        const btTransform to(btQuaternion::getIdentity(), Bt(centre + move));
        Ahead cb(from.getOrigin(), to.getOrigin(), b.capsule, Bt(move));
        physics_.dynamics.convexSweepTest(&shape_, from, to, cb, 0);
        if (!cb.hasHit()) return false;
        fraction = cb.m_closestHitFraction;
        normal = cb.m_hitNormalWorld;
        return true;
    }

    RawPhysics& physics_;
    bool sweep_;
    dtNavMeshQuery* query_ = nullptr;
    dtQueryFilter filter_;
    dtPolyRef polys_[kMaxPolys];
    float straight_[kMaxPolys * 3];
    btCapsuleShape shape_{kRadius, kHeight - 2 * kRadius - 0.2f};
};

bool RunStraight(int n, const Boxes& boxes, NavSystem& nav, bool sweep) {
    RawPhysics physics(boxes);
    StraightWalker walker(physics, nav, sweep);
    std::vector<RawBot> bots;
    bots.reserve(size_t(n));
    double now = 0;
    for (int i = 0; i < n; ++i) {
        NavMeshHit hit;
        const Vector3 spawn = nav.SamplePosition(SpawnOf(i), &hit, 2, NavMesh::AllAreas) ? hit.position : SpawnOf(i);
        RawBot& b = bots.emplace_back(BotRules(i, spawn, now));
        b.feet = spawn;
        b.capsule = physics.Bot(b.feet, sweep);
        b.nextRay = b.rules.firstRay();
        walker.Route(b);
    }
    Measure(sweep ? "querysweep" : "querycol", n, 1, [&] {
        physics.Step();
        now += kDt;
        for (RawBot& b : bots)
            if (b.rules.Frame(b.feet, now, kDt)) walker.Route(b);
        for (RawBot& b : bots) walker.Move(b);
        Look(physics, bots, now);
    });
    return true;
}

bool Run(const std::string& variant, int n, const Boxes& boxes) {
    g_count = {};
    if (variant == "quillomar") return RunOurs(n, boxes, false);
    if (variant == "quillomar_lod") return RunOurs(n, boxes, true);
    // The raw variants walk the same baked mesh, taken from our bake.
    World world(1);
    world.MakeCurrent();
    if (!BuildArena(world, boxes)) return false;
    NavSystem& nav = world.GetSystem<NavSystem>();
    if (variant == "crowdcol") return RunCrowdCol(n, boxes, nav);
    if (variant == "querysweep") return RunStraight(n, boxes, nav, true);
    return RunStraight(n, boxes, nav, false);
}

std::string DefaultArena() {
    // $QUILL_ARENA, else shared/bench/arena in a folder above the program: beside the
    // repository for a build tree in it, or in a worktree one further down.
    if (const char* env = std::getenv("QUILL_ARENA")) return env;
    const std::string found = FindNearExecutable("shared/bench/arena/arena.txt", 6);
    return found.empty() ? std::string("shared/bench/arena") : std::filesystem::path(found).parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    RegisterComponent<ArenaBot>();
    RegisterComponent<ArenaWalker>();
    const std::vector<std::string> known = {"quillomar", "quillomar_lod", "crowdcol", "querysweep", "querycol"};
    std::vector<int> counts = {0, 10, 50, 200, 400};
    std::vector<std::string> variants = known;
    std::string dir = DefaultArena();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--n") && i + 1 < argc) {
            counts = {std::atoi(argv[++i])};
        } else if (!std::strcmp(argv[i], "--variant") && i + 1 < argc) {
            variants = {argv[++i]};
            if (std::find(known.begin(), known.end(), variants[0]) == known.end()) {
                std::fprintf(stderr, "bench_arena: unknown variant '%s'\n", variants[0].c_str());
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            g_threads = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--arena") && i + 1 < argc) {
            dir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_arena [--n N] [--variant NAME] [--threads T] [--arena DIR]\n");
            return 2;
        }
    }
    std::vector<std::vector<float>> boxes, goals;
    auto read = [](const std::string& path, size_t per, std::vector<std::vector<float>>& rows) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::vector<float> row(per);
            bool ok = true;
            for (float& v : row) ok = ok && bool(s >> v);
            if (ok) rows.push_back(row);
        }
        return !rows.empty();
    };
    if (!read(dir + "/arena.txt", 6, boxes) || !read(dir + "/goals.txt", 3, goals) || goals.size() < 1024) {
        std::fprintf(stderr, "bench_arena: cannot read arena.txt and goals.txt (1024 points) in '%s'\n", dir.c_str());
        return 1;
    }
    for (const auto& g : goals) g_goals.push_back({g[0], g[1], g[2]});
    Log::SetQuiet(true);
    NavCache::SetDirectory((std::filesystem::temp_directory_path() / "quill-bench-arena").string());
    for (int n : counts)
        for (const std::string& v : variants)
            if (!Run(v, n, boxes)) return 1;
    return 0;
}
