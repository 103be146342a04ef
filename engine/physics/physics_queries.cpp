// Casts and overlaps against the physics world, filtered by layer mask and trigger rule.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/ray_shapes.h"

namespace quill {
namespace {

using Impl = PhysicsWorld::Impl;

// Answers rays, sweeps and overlap tests by running Bullet's own tests with callbacks that filter
// what they report. Each public method turns its arguments into a shape and pose (or a ray) and a
// QueryFilter. Casts are first cut to a finite length by Reach, and the fractions Bullet returns
// become distances by multiplying with that same length. Filtering has two stages: whole proxies
// are dropped by layer bits, then single compound children by their own layer. Single casts shrink
// the search as they find closer hits, while the "all" casts keep the full length, hold one hit
// per collider and sort at the end.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// A ray or sweep result's normal in world space.
btVector3 WorldNormal(const btCollisionObject* o, const btVector3& normal, bool inWorldSpace) {
    // Only the rotation is applied, as a normal has no position; the translation would bend it.
    return inWorldSpace ? normal : o->getWorldTransform().getBasis() * normal;
}

// Which colliders a query may report.
struct QueryFilter {
    // Bit n stands for layer n: a mask of 0b101 lets layers 0 and 2 through.
    uint32_t mask;
    // When false, proxies whose filter mask is 0 are left out, which is how a trigger is told
    // apart here.
    bool hitTriggers;
    // From the proxy alone (see ProxyGroup): no trip to the collider for the many misses.
    bool Proxy(const btBroadphaseProxy* p) const {
        // The group is read as a set of layer bits, so an object with several layers passes if one
        // of them is in the mask.
        return (uint32_t(p->m_collisionFilterGroup) & mask) && (hitTriggers || p->m_collisionFilterMask != 0);
    }
    // A compound child's own layer (its object passed with the union of its children's).
    bool Child(const btCollisionObject* o, const Collider* c) const {
        // Tested first, so callers may pass the result of a failed collider lookup straight in.
        if (!c) return false;
        // An entry with its own collider was already judged by Proxy. Without one, the object is a
        // compound: with children on layers 3 and 5 and a mask of only layer 3, the object passes
        // Proxy, but a hit on the layer 5 child is dropped here.
        return EntryOf(o)->collider || ((mask >> c->physicsState()->layer) & 1u);
    }
    // The collider a ray or sweep result names, or null when the query skips it.
    Collider* Accept(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) const {
        // With no shape info the child index is -1, so the lookup rests on the object alone.
        Collider* c = ColliderOfObject(o, ChildIndex(info));
        return Child(o, c) ? c : nullptr;
    }
};

// The world's queriesHitTriggers is read on each call, so a change counts from the next query on.
// It matters only for UseGlobal; Collide overrides it, and other values leave triggers out.
QueryFilter MakeFilter(const Impl& impl, uint32_t mask, QueryTriggerInteraction qti) {
    const bool triggers = qti == QueryTriggerInteraction::Collide ||
                          (qti == QueryTriggerInteraction::UseGlobal && impl.queriesHitTriggers);
    return {mask, triggers};
}

// How far a query may usefully reach from origin: past the far corner of everything.
float Reach(const Impl& impl, const Vector3& origin, float maxDistance, float pad) {
    // Written as a negated test so that NaN ends here too, along with zero and negative distances.
    // Callers take a length of 0 as "nothing to cast".
    if (!(maxDistance > 0)) return 0;
    btVector3 lo, hi;
    impl.broadphase.getBroadphaseAabb(lo, hi);
    // Bounds with lo past hi enclose nothing, so there is nothing to reach.
    if (lo.x() > hi.x()) return 0;
    // Picks the farther side on each axis: from x = 2 with bounds -10..5 the distances are 12 and
    // 3, so x gives 12.
    const Vector3 far = glm::max(glm::abs(ToVec(lo) - origin), glm::abs(ToVec(hi) - origin));
    // Makes an infinite maxDistance finite, which the end point and the fractions need. With a far
    // corner 5 away and a pad of 0.5 the cast is 6.5 long; a maxDistance of 3 stays 3. The pad
    // covers the size of the swept shape.
    return std::min(maxDistance, Magnitude(far) + pad + 1.0f);
}

// Needs a non-null collider; callers return early on a miss.
RaycastHit MakeHit(Collider* c, const Vector3& point, const Vector3& normal, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = Normalized(normal);
    h.distance = distance;
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    // The body's transform wins over the collider's, so a hit on a child collider names the object
    // that moves.
    h.transform = h.rigidbody ? &h.rigidbody->transform() : &c->transform();
    return h;
}

// One candidate of an "all" cast. The fraction is the share of the cast length, and the normal is
// already in world space. Rays leave the point at zero because SortedHits works it out from the
// distance.
struct FoundHit {
    Collider* collider;
    btScalar fraction;
    btVector3 point, normal;
};

// Keeps the nearest hit of each collider.
void KeepNearest(std::vector<FoundHit>& hits, const FoundHit& h) {
    // One collider can be reported several times, for instance for several triangles of a mesh. A
    // linear search is enough for short hit lists and needs no extra storage.
    for (FoundHit& e : hits)
        if (e.collider == h.collider) {
            // The whole record is replaced, so point and normal stay those of the nearest
            // fraction, whatever order Bullet reports in.
            if (h.fraction < e.fraction) e = h;
            return;
        }
    hits.push_back(h);
}

std::vector<RaycastHit> SortedHits(std::vector<FoundHit>& found, const Vector3& origin, const Vector3& dir, float length,
                                   bool rays) {
    // Equal fractions fall back to the collider id, so ties have a fixed order instead of
    // following the order in which Bullet found them.
    std::sort(found.begin(), found.end(), [](const FoundHit& a, const FoundHit& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->colliderId() < b.collider->colliderId();
    });
    std::vector<RaycastHit> out;
    out.reserve(found.size());
    for (const FoundHit& f : found) {
        // The length must be the one the cast ran with: fraction 0.25 of a length of 40 is 10
        // units.
        const float distance = float(f.fraction) * length;
        // A ray's hit lies on the ray itself. A swept shape touches somewhere on its surface, off
        // the path of its centre, so its reported contact point is used.
        out.push_back(MakeHit(f.collider, rays ? origin + dir * distance : ToVec(f.point), ToVec(f.normal), distance));
    }
    return out;
}

// Nearest-hit ray callback. Each accepted hit lowers m_closestHitFraction, so Bullet passes over
// what lies farther and the last accepted hit is the nearest.
struct RayClosest : btCollisionWorld::RayResultCallback {
    // The flag makes Bullet skip mesh triangles seen from behind, so a ray can leave a mesh
    // without hitting its inner side.
    explicit RayClosest(QueryFilter f) : filter(f) { m_flags = btTriangleRaycastCallback::kF_FilterBackfaces; }
    bool needsCollision(btBroadphaseProxy* p) const override {
        return filter.Proxy(p);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = filter.Accept(r.m_collisionObject, r.m_localShapeInfo);
        // Handing back the unchanged fraction keeps a filtered-out collider from shortening the
        // ray and hiding what lies behind it.
        if (!c) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        // The base class's hasHit() looks at this pointer, so it is kept in step with the
        // collider.
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        return r.m_hitFraction;
    }
    QueryFilter filter;
    // Still null after the test means a miss; Raycast checks this, not the fraction.
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};
};

// Collects instead of narrowing: m_closestHitFraction stays at its start value, so far colliders
// are still tested after near ones were found.
struct RayAll : btCollisionWorld::RayResultCallback {
    RayAll(QueryFilter f, std::vector<FoundHit>& out) : filter(f), hits(out) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
        return filter.Proxy(p);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = filter.Accept(r.m_collisionObject, r.m_localShapeInfo);
        if (!c) return m_closestHitFraction;
        KeepNearest(hits, {c, r.m_hitFraction, btVector3(0, 0, 0),
                           WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace)});
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;  // keep going: every hit counts
    }
    QueryFilter filter;
    // Refers to the caller's vector, which must outlive the callback.
    std::vector<FoundHit>& hits;
};

// A sweep that starts overlapping (or touching) a collider reports it at fraction 0: skip it.
constexpr btScalar kStartFraction = 0;

// Nearest-hit sweep callback, the counterpart of RayClosest for convex shapes.
struct SweepClosest : btCollisionWorld::ConvexResultCallback {
    explicit SweepClosest(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return filter.Proxy(p);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Returning the unchanged fraction lets the sweep go on past a collider it starts in and
        // still find one farther along. Taking the 0 would end the search there.
        if (r.m_hitFraction <= kStartFraction) return m_closestHitFraction;
        Collider* c = filter.Accept(r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!c) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        // Goes out as a world position with no transform applied, despite the member's name.
        point = r.m_hitPointLocal;
        normal = WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        return r.m_hitFraction;
    }
    QueryFilter filter;
    Collider* collider = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
};

// Like RayAll, it leaves the closest fraction alone so that the sweep runs its full length, and
// KeepNearest reduces the hits to one per collider.
struct SweepAll : btCollisionWorld::ConvexResultCallback {
    SweepAll(QueryFilter f, std::vector<FoundHit>& out) : filter(f), hits(out) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return filter.Proxy(p);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction <= kStartFraction) return m_closestHitFraction;
        Collider* c = filter.Accept(r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!c) return m_closestHitFraction;
        KeepNearest(hits, {c, r.m_hitFraction, r.m_hitPointLocal,
                           WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace)});
        return m_closestHitFraction;
    }
    QueryFilter filter;
    std::vector<FoundHit>& hits;
};

// Works in two modes. With a list it gathers each overlapping collider once; with a null list it
// only sets any, and the remaining proxies are then skipped.
struct OverlapCollect : btCollisionWorld::ContactResultCallback {
    OverlapCollect(QueryFilter f, const btCollisionObject* probe, std::vector<Collider*>* out)
        : filter(f), self(probe), found(out) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        if (!found && any) return false;  // a check needs one
        return filter.Proxy(p);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Distance 0 is mere touching and does not count as overlap; only negative distances do.
        if (cp.getDistance() >= 0) return 0;  // a gap still reports a point
        // Bullet may put the probe on either side of the pair, so the other side is found by
        // comparing with the probe.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
        Collider* c = ColliderOfWrapper(other);
        if (!filter.Child(other->getCollisionObject(), c)) return 0;
        // Set only after the layer test, so a filtered-out child cannot turn a check positive.
        any = true;
        // A collider can yield several contact points, hence the search before adding. The list
        // keeps the order of first report.
        if (found && std::find(found->begin(), found->end(), c) == found->end()) found->push_back(c);
        return 0;
    }
    QueryFilter filter;
    const btCollisionObject* self;
    std::vector<Collider*>* found;
    bool any = false;
};

// A capsule between two end-sphere centres, as a shape on the stack and its pose.
struct CapsuleProbe {
    // Builds the capsule upright, then turns it onto the segment. Ends at (0,0,0) and (0,2,0) give
    // a half length of 1, an origin of (0,1,0) and no rotation.
    CapsuleProbe(const Vector3& p1, const Vector3& p2, float radius)
        : shape(std::max(radius, 1e-4f), 0, 1), pose(btTransform::getIdentity()) {
        const btVector3 a = ToBt(p1), b = ToBt(p2);
        const btVector3 axis = b - a;
        const btScalar length = axis.length();
        // The first construction has length 0 because the distance between the ends is only known
        // now. Axis 1 is Y, which must match the (0,1,0) the rotation starts from.
        shape.Set(std::max(radius, 1e-4f), length * 0.5f, 1);
        pose.setOrigin((a + b) * 0.5f);
        // Ends that coincide give no direction to divide by; the pose then keeps its identity
        // rotation and the capsule is in effect a sphere.
        if (length > 1e-6f) pose.setRotation(shortestArcQuat(btVector3(0, 1, 0), axis / length));
    }
    ResizableCapsule shape;
    btTransform pose;
};

// Shared by the Overlap and Check methods; a null out selects the check mode of OverlapCollect.
// The probe object is never added to the world, and it borrows the shape, which must live until
// the call returns.
bool Overlaps(Impl& impl, btCollisionShape& shape, const btTransform& pose, const QueryFilter& filter,
              std::vector<Collider*>* out) {
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(pose);
    OverlapCollect cb(filter, &probe, out);
    impl.dynamics.contactTest(&probe, cb);
    return cb.any;
}

// Shared by the single casts. Returns false for a miss, a direction that normalizes to zero or a
// length of 0; hit may be null.
bool SweepOne(Impl& impl, const btConvexShape& shape, const btTransform& from, const Vector3& direction, float maxDistance,
              float pad, const QueryFilter& filter, RaycastHit* hit) {
    // Cleared before the early returns, so a miss never leaves an earlier result in the caller's
    // struct.
    if (hit) *hit = RaycastHit{};
    const Vector3 dir = Normalized(direction);
    const float length = Reach(impl, ToVec(from.getOrigin()), maxDistance, pad);
    if (dir == Vector3(0) || length <= 0) return false;
    btTransform to = from;
    // Only the origin moves; start and end share one rotation, so the shape slides without
    // turning.
    to.setOrigin(from.getOrigin() + ToBt(dir * length));
    SweepClosest cb(filter);
    impl.dynamics.convexSweepTest(&shape, from, to, cb, 0);
    if (!cb.collider) return false;
    // The distance is how far the shape travelled, not the distance from its centre to the contact
    // point.
    if (hit) *hit = MakeHit(cb.collider, ToVec(cb.point), ToVec(cb.normal), float(cb.m_closestHitFraction) * length);
    return true;
}

// The "all" form of SweepOne, with the same rules for direction and length; an empty vector stands
// for no hit.
std::vector<RaycastHit> SweepEvery(Impl& impl, const btConvexShape& shape, const btTransform& from, const Vector3& direction,
                                   float maxDistance, float pad, const QueryFilter& filter) {
    const Vector3 dir = Normalized(direction);
    const float length = Reach(impl, ToVec(from.getOrigin()), maxDistance, pad);
    if (dir == Vector3(0) || length <= 0) return {};
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(dir * length));
    std::vector<FoundHit> found;
    SweepAll cb(filter, found);
    impl.dynamics.convexSweepTest(&shape, from, to, cb, 0);
    return SortedHits(found, ToVec(from.getOrigin()), dir, length, false);
}

// Normalizes first, so an orientation that has drifted from unit length still gives a plain
// rotation.
btTransform BoxPose(const Vector3& center, const Quaternion& orientation) {
    return ToBt(center, glm::normalize(orientation));
}

}  // namespace

// Names the collider's own object, which can differ from the one hit.transform belongs to when a
// parent body owns the collider. Null after a miss.
GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

// direction may have any length other than zero; distances are in world units, not multiples of
// it.
bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                           uint32_t layerMask, QueryTriggerInteraction qti) {
    if (hit) *hit = RaycastHit{};
    Impl& I = *impl_;
    const Vector3 dir = Normalized(direction);
    // A ray has no thickness, so it needs no pad.
    const float length = Reach(I, origin, maxDistance, 0);
    if (dir == Vector3(0) || length <= 0) return false;
    RayClosest cb(MakeFilter(I, layerMask, qti));
    RayTestWorld(I.dynamics, ToBt(origin), ToBt(origin + dir * length), cb);
    if (!cb.collider) return false;
    if (hit) {
        const float distance = float(cb.m_closestHitFraction) * length;
        *hit = MakeHit(cb.collider, origin + dir * distance, ToVec(cb.normal), distance);
    }
    return true;
}

// Gives at most one hit per collider, nearest first; a mesh crossed several times appears once,
// with its nearest crossing.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggerInteraction qti) {
    Impl& I = *impl_;
    const Vector3 dir = Normalized(direction);
    const float length = Reach(I, origin, maxDistance, 0);
    if (dir == Vector3(0) || length <= 0) return {};
    std::vector<FoundHit> found;
    RayAll cb(MakeFilter(I, layerMask, qti), found);
    RayTestWorld(I.dynamics, ToBt(origin), ToBt(origin + dir * length), cb);
    return SortedHits(found, origin, dir, length, true);
}

// hit->distance is the path of the centre, while hit->point lies on the surface that was touched.
bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit,
                              float maxDistance, uint32_t layerMask, QueryTriggerInteraction qti) {
    // The floor of 1e-4 turns a zero or negative radius into a tiny sphere instead of a degenerate
    // shape.
    btSphereShape shape(std::max(radius, 1e-4f));
    return SweepOne(*impl_, shape, btTransform(btQuaternion::getIdentity(), ToBt(origin)), direction, maxDistance, radius,
                    MakeFilter(*impl_, layerMask, qti), hit);
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                    float maxDistance, uint32_t layerMask, QueryTriggerInteraction qti) {
    btSphereShape shape(std::max(radius, 1e-4f));
    return SweepEvery(*impl_, shape, btTransform(btQuaternion::getIdentity(), ToBt(origin)), direction, maxDistance,
                      radius, MakeFilter(*impl_, layerMask, qti));
}

// The pad is on the generous side: ends 2 apart with radius 0.5 give 2.5, though no part of the
// capsule is more than 1.5 from its centre.
bool PhysicsWorld::CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                               RaycastHit* hit, float maxDistance, uint32_t layerMask, QueryTriggerInteraction qti) {
    CapsuleProbe probe(point1, point2, radius);
    return SweepOne(*impl_, probe.shape, probe.pose, direction, maxDistance, radius + Distance(point1, point2),
                    MakeFilter(*impl_, layerMask, qti), hit);
}

std::vector<RaycastHit> PhysicsWorld::CapsuleCastAll(const Vector3& point1, const Vector3& point2, float radius,
                                                     const Vector3& direction, float maxDistance, uint32_t layerMask,
                                                     QueryTriggerInteraction qti) {
    CapsuleProbe probe(point1, point2, radius);
    return SweepEvery(*impl_, probe.shape, probe.pose, direction, maxDistance, radius + Distance(point1, point2),
                      MakeFilter(*impl_, layerMask, qti));
}

bool PhysicsWorld::BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit* hit,
                           const Quaternion& orientation, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction qti) {
    // The sign of a half extent does not matter, and a flat box gets a minimal thickness on its
    // thin axis.
    ResizableBox shape(ToBt(glm::max(glm::abs(halfExtents), Vector3(1e-4f))));
    // The pad is the distance from centre to corner, which holds for any orientation: half extents
    // (3, 4, 0) give 5.
    return SweepOne(*impl_, shape, BoxPose(center, orientation), direction, maxDistance, Magnitude(halfExtents),
                    MakeFilter(*impl_, layerMask, qti), hit);
}

// Lists each collider once, in the order Bullet reports them and not by distance.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction qti) {
    std::vector<Collider*> out;
    btSphereShape shape(std::max(radius, 1e-4f));
    Overlaps(*impl_, shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), MakeFilter(*impl_, layerMask, qti), &out);
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapCapsule(const Vector3& point1, const Vector3& point2, float radius,
                                                    uint32_t layerMask, QueryTriggerInteraction qti) {
    std::vector<Collider*> out;
    CapsuleProbe probe(point1, point2, radius);
    Overlaps(*impl_, probe.shape, probe.pose, MakeFilter(*impl_, layerMask, qti), &out);
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                                const Quaternion& orientation, uint32_t layerMask,
                                                QueryTriggerInteraction qti) {
    std::vector<Collider*> out;
    ResizableBox shape(ToBt(glm::max(glm::abs(halfExtents), Vector3(1e-4f))));
    Overlaps(*impl_, shape, BoxPose(center, orientation), MakeFilter(*impl_, layerMask, qti), &out);
    return out;
}

// Passes no list, so the test stops taking on new proxies after the first overlap.
bool PhysicsWorld::CheckSphere(const Vector3& center, float radius, uint32_t layerMask, QueryTriggerInteraction qti) {
    btSphereShape shape(std::max(radius, 1e-4f));
    return Overlaps(*impl_, shape, btTransform(btQuaternion::getIdentity(), ToBt(center)),
                    MakeFilter(*impl_, layerMask, qti), nullptr);
}

bool PhysicsWorld::CheckCapsule(const Vector3& point1, const Vector3& point2, float radius, uint32_t layerMask,
                                QueryTriggerInteraction qti) {
    CapsuleProbe probe(point1, point2, radius);
    return Overlaps(*impl_, probe.shape, probe.pose, MakeFilter(*impl_, layerMask, qti), nullptr);
}

bool PhysicsWorld::CheckBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation,
                            uint32_t layerMask, QueryTriggerInteraction qti) {
    ResizableBox shape(ToBt(glm::max(glm::abs(halfExtents), Vector3(1e-4f))));
    return Overlaps(*impl_, shape, BoxPose(center, orientation), MakeFilter(*impl_, layerMask, qti), nullptr);
}

}  // namespace quill
