// The arena bot workload (shared/bench/arena) played by the engine's own objects: N bots with
// a navigation agent, a capsule collider and a sight ray every 0.3 s, plus one rigid-body
// walker, headless at 60 Hz. Prints one RESULT line per N.
//   bench_arena [--n N] [--arena DIR]     (all of 0, 10, 50, 200, 400 without --n)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/registry.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"

using namespace quill;

namespace {

struct Counters {
    long rays = 0, hits = 0, repaths = 0, arrivals = 0, stuck = 0;
    double speedSum = 0;  // bot-frames of horizontal speed, m/s
    long speedSamples = 0;
    bool counting = false;
};
Counters g_count;
std::vector<Vector3> g_goals;
Collider* g_player = nullptr;

float Flat(const Vector3& a, const Vector3& b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

// Walks from goal to goal; a new goal on arrival (0.3 m) or after 4 s with under 1 m of progress.
class ArenaBot : public Component {
public:
    int index = 0;

    void Start() override {
        agent_ = GetComponent<NavMeshAgent>();
        last_ = transform().position();
        NextGoal(false);
        StartRoutine("Look", Look());
    }

    void Update() override {
        const Vector3 p = transform().position();
        if (g_count.counting && Time::deltaTime() > 0) {
            g_count.speedSum += Flat(p, last_) / Time::deltaTime();
            ++g_count.speedSamples;
        }
        last_ = p;
        const float d = Flat(p, goal_);
        if (d < 0.3f) {
            if (g_count.counting) ++g_count.arrivals;
            NextGoal(true);
        } else if (Time::time() - checkTime_ >= 4) {
            if (checkDistance_ - d < 1) {
                if (g_count.counting) ++g_count.stuck;
                NextGoal(true);
            } else {
                checkTime_ = Time::time();
                checkDistance_ = d;
            }
        }
    }

private:
    void NextGoal(bool counted) {
        ++k_;
        goal_ = g_goals[size_t((7919LL * index + 104729LL * k_) % 1024)];
        agent_->SetDestination(goal_);
        if (counted && g_count.counting) ++g_count.repaths;
        checkTime_ = Time::time();
        checkDistance_ = Flat(transform().position(), goal_);
    }

    // One ray every 0.3 s from 1.6 m above the feet to the player box.
    Routine Look() {
        co_await WaitForSeconds{float(index % 10) * 0.03f};
        for (;;) {
            const Vector3 eye = transform().position() + Vector3(0, 1.6f, 0);
            const Vector3 to = g_player->transform().position() - eye;
            RaycastHit hit;
            const bool any = Physics::Raycast(eye, Normalized(to), &hit, Magnitude(to) + 1);
            if (g_count.counting) {
                ++g_count.rays;
                if (any && hit.collider == g_player) ++g_count.hits;
            }
            co_await WaitForSeconds{0.3f};
        }
    }

    NavMeshAgent* agent_ = nullptr;
    Vector3 goal_{0, 0, 0}, last_{0, 0, 0};
    long long k_ = 0;
    double checkTime_ = 0;
    float checkDistance_ = 0;
};

// The rigid-body walker: round a 16 m square at 2 m/s.
class ArenaWalker : public Component {
public:
    void Start() override { body_ = GetComponent<Rigidbody>(); }
    void FixedUpdate() override {
        static const Vector3 corners[] = {{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}};
        const Vector3 p = body_->position();
        if (Flat(p, corners[corner_]) < 0.3f) corner_ = (corner_ + 1) % 4;
        Vector3 dir = corners[corner_] - p;
        dir.y = 0;
        const Vector3 v = Normalized(dir) * 2.0f;
        body_->setVelocity({v.x, body_->velocity().y, v.z});
    }

private:
    Rigidbody* body_ = nullptr;
    size_t corner_ = 0;
};

bool ReadFloats(const std::string& path, size_t per, std::vector<std::vector<float>>& rows) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::vector<float> row(per);
        bool ok = true;
        for (float& v : row) ok = ok && bool(s >> v);
        if (ok) rows.push_back(row);
    }
    return !rows.empty();
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int Run(int n, const std::vector<std::vector<float>>& boxes) {
    g_count = {};
    World world(1);
    world.MakeCurrent();
    world.time.fixedDeltaTime = 1.0f / 60.0f;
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
    player->transform().setPosition({0, 1, 0});
    g_player = player->AddComponent<BoxCollider>();
    if (!nav.BakeScene()) {
        std::fprintf(stderr, "bench_arena: the arena did not bake: %s\n", nav.lastBake().error.c_str());
        return 1;
    }

    GameObject* walker = world.CreateObject("Walker");
    walker->transform().setPosition({-8, 0.9f, -8});
    Rigidbody* body = walker->AddComponent<Rigidbody>();
    body->mass = 70;
    body->setFreezeRotation(true);
    walker->AddComponent<CapsuleCollider>()->height = 1.8f;
    walker->GetComponent<CapsuleCollider>()->radius = 0.4f;
    walker->AddComponent<ArenaWalker>();

    for (int i = 0; i < n; ++i) {
        GameObject* o = world.CreateObject("Bot" + std::to_string(i));
        o->transform().setPosition(g_goals[size_t((5 * i) % 1024)]);
        NavMeshAgent* a = o->AddComponent<NavMeshAgent>();
        a->speed = 3.5f;
        a->radius = 0.4f;
        a->height = 1.8f;
        CapsuleCollider* c = o->AddComponent<CapsuleCollider>();
        c->radius = 0.4f;
        c->height = 1.8f;
        c->center = {0, 0.9f, 0};
        o->AddComponent<ArenaBot>()->index = i;
    }

    const float dt = 1.0f / 60.0f;
    for (int f = 0; f < 120; ++f) world.Step(dt);
    g_count.counting = true;
    std::vector<double> ms;
    ms.reserve(600);
    const double cpu0 = CpuSeconds();
    for (int f = 0; f < 600; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        world.Step(dt);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const double cpuMs = (CpuSeconds() - cpu0) * 1000 / 600;
    double sum = 0;
    for (double v : ms) sum += v;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double meanSpeed = g_count.speedSamples ? g_count.speedSum / double(g_count.speedSamples) : 0;
    std::printf("RESULT variant=quillomar N=%d frames=600 frame_ms=%.3f p50_ms=%.3f p95_ms=%.3f max_ms=%.3f "
                "cpu_ms_per_frame=%.3f rays=%ld hits=%ld repaths=%ld arrivals=%ld stuck=%ld mean_speed=%.3f\n",
                n, sum / 600, sorted[300], sorted[569], sorted.back(), cpuMs, g_count.rays, g_count.hits,
                g_count.repaths, g_count.arrivals, g_count.stuck, meanSpeed);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RegisterComponent<ArenaBot>();
    RegisterComponent<ArenaWalker>();
    std::vector<int> counts = {0, 10, 50, 200, 400};
    std::string dir = std::string(QUILL_SOURCE_DIR) + "/../shared/bench/arena";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--n") && i + 1 < argc) counts = {std::atoi(argv[++i])};
        else if (!std::strcmp(argv[i], "--arena") && i + 1 < argc) dir = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_arena [--n N] [--arena DIR]\n");
            return 2;
        }
    }
    std::vector<std::vector<float>> boxes, goals;
    if (!ReadFloats(dir + "/arena.txt", 6, boxes) || !ReadFloats(dir + "/goals.txt", 3, goals) || goals.size() < 1024) {
        std::fprintf(stderr, "bench_arena: cannot read arena.txt and goals.txt (1024 points) in '%s'\n", dir.c_str());
        return 1;
    }
    for (const auto& g : goals) g_goals.push_back({g[0], g[1], g[2]});
    Log::SetQuiet(true);
    NavCache::SetDirectory((std::filesystem::temp_directory_path() / "quill-bench-arena").string());
    for (int n : counts)
        if (int rc = Run(n, boxes)) return rc;
    return 0;
}
