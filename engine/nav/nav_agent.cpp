// NavMeshAgent: the component's side of a crowd agent (its state as game code reads it).
#include "engine/nav/nav_agent.h"


#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_system.h"

namespace quill {

namespace {

// Reports a crowd agent's state to game code by combining the component's own flags with the
// Detour agent, looked up again on each query through system_ and crowdIndex_. Enabling,
// destinations, warps and resets are passed to NavSystem. Queries that need the crowd agent fall
// back when there is none: no path, zero velocity, or the object's own position.
Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }

// Null means not in a crowd, so callers test the result before reading it.
const dtCrowdAgent* CrowdAgent(const NavSystem* nav, int index) {
    if (!nav || index < 0 || !nav->crowd()) return nullptr;
    return nav->crowd()->agent(index);
}

// Covers a request from its submission until its path arrives; a null agent isn't pending.
bool Pending(const dtCrowdAgent* ag) {
    return ag && (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                  ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                  ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

}  // namespace

void NavMeshAgent::OnEnable() { world().GetSystem<NavSystem>().AddAgent(*this); }

void NavMeshAgent::OnDisable() {
    if (system_) system_->RemoveAgent(*this);
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    return world().GetSystem<NavSystem>().RequestDestination(*this, target);
}

Vector3 NavMeshAgent::destination() const { return wantsDestination_ ? destination_ : transform().position(); }

bool NavMeshAgent::pathPending() const { return wantsDestination_ && Pending(CrowdAgent(system_, crowdIndex_)); }

bool NavMeshAgent::hasPath() const {
    const dtCrowdAgent* ag = CrowdAgent(system_, crowdIndex_);
    // pathValid_ keeps this true while a replacement path is computed, so hasPath and pathPending
    // can both hold.
    return ag && wantsDestination_ && (pathValid_ || ag->targetState == DT_CROWDAGENT_TARGET_VALID);
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    const dtCrowdAgent* ag = CrowdAgent(system_, crowdIndex_);
    // Must come before ag is read: hasPath is false for a null agent.
    if (!hasPath()) return NavMeshPathStatus::PathInvalid;
    return ag->partial || goalMoved_ ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

void NavMeshAgent::GetPathCorners(std::vector<Vector3>& out) const {
    out.clear();
    if (!hasPath()) return;
    // The corridor's turning points, measured from where the agent stands.
    dtCrowdAgent* ag = system_->crowd()->editableAgent(crowdIndex_);
    constexpr int kMax = 256;
    float verts[kMax * 3];
    unsigned char flags[kMax];
    dtPolyRef polys[kMax];
    const int n = ag->corridor.findCorners(verts, flags, polys, kMax, system_->detourQuery(), system_->agentFilter());
    // The agent's position goes first, and at least one corner or the target follows, so a path
    // has two or more points.
    out.push_back(V(ag->npos));
    for (int i = 0; i < n; ++i) out.push_back(V(&verts[i * 3]));
    // Without the end flag the corners stop short of the goal, for instance when the buffer is
    // full, so the corridor's target closes the line. Testing n first keeps the index from being
    // -1.
    if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) out.push_back(V(ag->corridor.getTarget()));
}

float NavMeshAgent::remainingDistance() const {
    // Infinity keeps a test such as "remaining <= stoppingDistance" from reporting arrival before
    // the first path exists.
    if (!hasPath()) return pathPending() ? kInfinity : 0.0f;
    const int64_t frame = world().time.frameCount;
    // Walking the corridor is done once per frame, and later calls reuse the sum. Corners (0,0,0),
    // (3,0,0), (3,0,4) give 7.
    if (remainingFrame_ != frame) {
        std::vector<Vector3> corners;
        GetPathCorners(corners);
        float d = 0;
        for (size_t i = 1; i < corners.size(); ++i) d += Distance(corners[i - 1], corners[i]);
        remainingCache_ = d;
        remainingFrame_ = frame;
    }
    return remainingCache_;
}

Vector3 NavMeshAgent::velocity() const {
    const dtCrowdAgent* ag = CrowdAgent(system_, crowdIndex_);
    return ag ? V(ag->vel) : vec3::zero;
}

Vector3 NavMeshAgent::desiredVelocity() const {
    const dtCrowdAgent* ag = CrowdAgent(system_, crowdIndex_);
    // nvel is the velocity chosen by avoidance; vel, used above, is what acceleration limits have
    // let the agent reach.
    return ag ? V(ag->nvel) : vec3::zero;
}

Vector3 NavMeshAgent::nextPosition() const {
    const dtCrowdAgent* ag = CrowdAgent(system_, crowdIndex_);
    // npos is at the agent's feet, so baseOffset is added; the object's own position already
    // includes it.
    return ag ? V(ag->npos) + vec3::up * baseOffset : transform().position();
}

bool NavMeshAgent::Warp(const Vector3& position) { return system_ && system_->Warp(*this, position); }

void NavMeshAgent::ResetPath() {
    if (system_) system_->ResetPath(*this);
}


}  // namespace quill
