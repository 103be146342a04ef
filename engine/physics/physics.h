// The physics of a world on Bullet: casts and overlaps, the layer matrix, per-collider
// ignores, gravity, and the step that runs in the engine's fixed step.
//
// Queries see the world as it was at the last sync: the start of each physics step, the end
// of each frame (bodies and their colliders) and any SyncTransforms call. A sync looks at
// every body's colliders, but only at the static colliders whose objects moved, changed
// parent or layer, or were added since the last one: so a static collider moved by its
// transform is seen from the next physics step on. Colliders enabled, resized through
// their setters or Refresh, or ignored since then are seen at once.
//
// Casts:
// - A ray that starts inside a collider does not hit that collider (it may hit others).
// - A sweep (sphere, capsule, box) ignores every collider its shape overlaps or touches at
//   the start, as if it were not there.
// - Hits and "all hits" lists come in order of distance, then of collider creation; each
//   collider appears once in a list, with its nearest hit.
// - A hit's transform is its rigid body's transform when there is one.
// - Triggers: Collide hits them, Ignore skips them, UseGlobal follows queriesHitTriggers
//   (true unless the scene says otherwise).
// - Overlaps return each overlapping collider once (touching is not overlapping), in no
//   particular order.
//
// Reports, after each physics step, per pair of colliders:
// - Triggers: enter, then stay once per step, then exit, when one of the two is a trigger
//   and at least one has a rigid body. Contacts: the same, when at least one belongs to a
//   non-kinematic body; a pair whose bodies sleep stays in contact without stay reports.
// - Each goes to every component (enabled or not) of the collider's object and of its rigid
//   body's object: triggers first, then contacts; enters and stays before exits.
// - Disabling, deactivating or destroying a collider (or its body) ends its pairs with no
//   exit; so does ignoring a touching pair. Reports stop as soon as either side leaves.
// The layer matrix and per-pair ignores decide contacts and triggers, not casts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"

namespace quill {

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);  // all but layer 2, "ignore raycast"
inline constexpr uint32_t kAllLayers = 0xffffffffu;

class SpringJoint;
class FixedJoint;

class PhysicsWorld : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    static PhysicsWorld& Of(World& world) { return world.GetSystem<PhysicsWorld>(); }

    // --- queries -----------------------------------------------------------------------
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                 uint32_t layerMask, QueryTriggerInteraction qti);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       uint32_t layerMask, QueryTriggerInteraction qti);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit, float maxDistance,
                    uint32_t layerMask, QueryTriggerInteraction qti);
    std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                          float maxDistance, uint32_t layerMask, QueryTriggerInteraction qti);
    bool CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                     RaycastHit* hit, float maxDistance, uint32_t layerMask, QueryTriggerInteraction qti);
    std::vector<RaycastHit> CapsuleCastAll(const Vector3& point1, const Vector3& point2, float radius,
                                           const Vector3& direction, float maxDistance, uint32_t layerMask,
                                           QueryTriggerInteraction qti);
    bool BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit* hit,
                 const Quaternion& orientation, float maxDistance, uint32_t layerMask, QueryTriggerInteraction qti);
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, uint32_t layerMask,
                                         QueryTriggerInteraction qti);
    std::vector<Collider*> OverlapCapsule(const Vector3& point1, const Vector3& point2, float radius,
                                          uint32_t layerMask, QueryTriggerInteraction qti);
    std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation,
                                      uint32_t layerMask, QueryTriggerInteraction qti);
    bool CheckSphere(const Vector3& center, float radius, uint32_t layerMask, QueryTriggerInteraction qti);
    bool CheckCapsule(const Vector3& point1, const Vector3& point2, float radius, uint32_t layerMask,
                      QueryTriggerInteraction qti);
    bool CheckBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation,
                  uint32_t layerMask, QueryTriggerInteraction qti);

    // --- filtering and settings --------------------------------------------------------
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // Kept while both colliders exist, through deactivation too.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
    Vector3 gravity() const;
    void setGravity(const Vector3& g);
    bool queriesHitTriggers() const;
    void setQueriesHitTriggers(bool hit);
    // Brings bodies and colliders up to date with transforms and field changes now.
    void SyncTransforms();

    // --- the frame ---------------------------------------------------------------------
    void FixedStep(float dt) override;
    void EndOfFrame() override;
    int Priority() const override { return -100; }  // physics first within the fixed step

    // --- used by the components --------------------------------------------------------
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void RefreshCollider(Collider& c);
    void ForgetCollider(Collider& c);  // destroyed: drop its ignores
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void AddSpring(SpringJoint& j);
    void RemoveSpring(SpringJoint& j);
    void AddFixedJoint(FixedJoint& j);
    void RemoveFixedJoint(FixedJoint& j);
    // Teleports a body to its object's transform now.
    void TeleportBody(Rigidbody& b);

    // Counters for tests: bodies, colliders, Bullet collision objects.
    size_t bodyCount() const;
    size_t colliderCount() const;
    size_t collisionObjectCount() const;

    // Bullet's side, defined in the module's private bullet_state.h.
    struct Impl;

private:
    friend struct BulletStateOf;
    std::unique_ptr<Impl> impl_;
};

// The current world's physics, in static calls.
class Physics {
public:
    static PhysicsWorld& Current() { return PhysicsWorld::Of(World::current()); }

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit = nullptr,
                        float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().Raycast(origin, direction, hit, maxDistance, layerMask, qti);
    }
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().RaycastAll(origin, direction, maxDistance, layerMask, qti);
    }
    // A ray from start to end.
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit* hit = nullptr,
                         uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().Raycast(start, end - start, hit, Distance(start, end), layerMask, qti);
    }
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit = nullptr,
                           float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().SphereCast(origin, radius, direction, hit, maxDistance, layerMask, qti);
    }
    static std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                 float maxDistance = kInfinity,
                                                 uint32_t layerMask = kDefaultRaycastLayers,
                                                 QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().SphereCastAll(origin, radius, direction, maxDistance, layerMask, qti);
    }
    // point1 and point2 are the centres of the two end spheres.
    static bool CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                            RaycastHit* hit = nullptr, float maxDistance = kInfinity,
                            uint32_t layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().CapsuleCast(point1, point2, radius, direction, hit, maxDistance, layerMask, qti);
    }
    static std::vector<RaycastHit> CapsuleCastAll(const Vector3& point1, const Vector3& point2, float radius,
                                                  const Vector3& direction, float maxDistance = kInfinity,
                                                  uint32_t layerMask = kDefaultRaycastLayers,
                                                  QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().CapsuleCastAll(point1, point2, radius, direction, maxDistance, layerMask, qti);
    }
    static bool BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                        RaycastHit* hit = nullptr, const Quaternion& orientation = QuatIdentity(),
                        float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().BoxCast(center, halfExtents, direction, hit, orientation, maxDistance, layerMask, qti);
    }
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, uint32_t layerMask = kAllLayers,
                                                QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().OverlapSphere(center, radius, layerMask, qti);
    }
    static std::vector<Collider*> OverlapCapsule(const Vector3& point1, const Vector3& point2, float radius,
                                                 uint32_t layerMask = kAllLayers,
                                                 QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().OverlapCapsule(point1, point2, radius, layerMask, qti);
    }
    static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& orientation = QuatIdentity(),
                                             uint32_t layerMask = kAllLayers,
                                             QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().OverlapBox(center, halfExtents, orientation, layerMask, qti);
    }
    static bool CheckSphere(const Vector3& center, float radius, uint32_t layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().CheckSphere(center, radius, layerMask, qti);
    }
    static bool CheckCapsule(const Vector3& point1, const Vector3& point2, float radius,
                             uint32_t layerMask = kDefaultRaycastLayers,
                             QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().CheckCapsule(point1, point2, radius, layerMask, qti);
    }
    static bool CheckBox(const Vector3& center, const Vector3& halfExtents,
                         const Quaternion& orientation = QuatIdentity(), uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction qti = QueryTriggerInteraction::UseGlobal) {
        return Current().CheckBox(center, halfExtents, orientation, layerMask, qti);
    }

    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true) {
        Current().IgnoreLayerCollision(layerA, layerB, ignore);
    }
    static bool GetIgnoreLayerCollision(int layerA, int layerB) { return Current().GetIgnoreLayerCollision(layerA, layerB); }
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true) { Current().IgnoreCollision(a, b, ignore); }
    static bool GetIgnoreCollision(const Collider& a, const Collider& b) { return Current().GetIgnoreCollision(a, b); }
    static Vector3 gravity() { return Current().gravity(); }
    static void setGravity(const Vector3& g) { Current().setGravity(g); }
    static bool queriesHitTriggers() { return Current().queriesHitTriggers(); }
    static void setQueriesHitTriggers(bool hit) { Current().setQueriesHitTriggers(hit); }
    static void SyncTransforms() { Current().SyncTransforms(); }
};

}  // namespace quill
