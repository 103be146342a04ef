// A character that walks the navigation mesh: a crowd agent that moves and turns its
// object towards a destination, avoiding other agents.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/nav/nav_mesh.h"

namespace quill {

class NavSystem;

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;            // metres per second, >= 0: top speed along the path
    float angularSpeed = 120;      // degrees per second, >= 0: how fast the object turns to face its motion
    float acceleration = 8;        // metres per second squared, >= 0
    float stoppingDistance = 0;    // metres, >= 0: stops this far short of the destination
    bool autoBraking = true;       // slows down to halt at the stopping distance
    float radius = 0.5f;           // metres, > 0: kept from other agents
    float height = 2;              // metres, > 0
    float baseOffset = 0;          // metres: the object sits this far above the agent's feet
    bool updatePosition = true;    // the agent moves its object
    bool updateRotation = true;    // the agent turns its object

    static void Describe(Fields<NavMeshAgent>& f) {
        f("speed", &NavMeshAgent::speed)("angularSpeed", &NavMeshAgent::angularSpeed)
         ("acceleration", &NavMeshAgent::acceleration)("stoppingDistance", &NavMeshAgent::stoppingDistance)
         ("autoBraking", &NavMeshAgent::autoBraking)("radius", &NavMeshAgent::radius)("height", &NavMeshAgent::height)
         ("baseOffset", &NavMeshAgent::baseOffset)("updatePosition", &NavMeshAgent::updatePosition)
         ("updateRotation", &NavMeshAgent::updateRotation);
        f.operation("ResetPath", &NavMeshAgent::ResetPath);
    }

    // Heads for the point of the mesh nearest target; false (and a logged error) when the
    // agent is off the mesh or no mesh is near target.
    bool SetDestination(const Vector3& target);
    // The destination on the mesh (the agent's own position when it has none).
    Vector3 destination() const;
    bool hasPath() const;
    bool pathPending() const;
    NavMeshPathStatus pathStatus() const;
    // Metres along the path still to walk; 0 without a path, infinity while the first path is computed.
    float remainingDistance() const;
    // A stopped agent brakes and stands but keeps its path.
    bool isStopped() const { return stopped_; }
    void setStopped(bool stopped) { stopped_ = stopped; }
    Vector3 velocity() const;         // metres per second, world
    Vector3 desiredVelocity() const;  // where the agent wants to go (after avoidance)
    // The simulated position (differs from the object's when updatePosition is off).
    Vector3 nextPosition() const;
    // Moves the agent to the mesh point nearest position (and its object with it); clears the path.
    bool Warp(const Vector3& position);
    void ResetPath();
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }
    // The path being walked, from the agent on (for debug views).
    void GetPathCorners(std::vector<Vector3>& out) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavSystem;
    NavSystem* system_ = nullptr;
    int crowdIndex_ = -1;
    bool stopped_ = false;
    bool wantsDestination_ = false;  // a destination was set and not reset
    bool pathValid_ = false;         // a path has been found for it (kept while a new one is computed)
    bool goalMoved_ = false;         // the destination was off the mesh and moved onto it
    Vector3 destination_{0, 0, 0};
    uint64_t writtenRevision_ = 0;   // the transform's revision after the agent last moved it
    bool headingKnown_ = false;      // heading_ is the object's rotation (a turn about the vertical)
    float heading_ = 0;              // degrees about +Y, as last written
    mutable int64_t remainingFrame_ = -1;
    mutable float remainingCache_ = 0;
};

}  // namespace quill
