// The Bullet side of colliders, bodies and the physics world; used inside the physics
// module only, so the rest of the engine never sees Bullet's headers.
#pragma once

// Bullet's inline box code reads a plane it fills through a virtual call; optimised builds
// cannot see that and warn from inside Bullet's headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#pragma GCC diagnostic pop

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/physics/joints.h"
#include "engine/physics/physics.h"

namespace quill {

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 ToVec(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion ToQuat(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// The user pointer of every collision object this module puts into Bullet.
struct PhysicsEntry {
    Collider* collider = nullptr;  // a standalone object's collider; null for a body's compound
    Rigidbody* body = nullptr;     // the body itself, or the body a standalone collider rides with
    uint32_t layerBits = 0;        // layers of the colliders it carries
    bool trigger = false;
    bool dynamic = false;          // a non-kinematic body
    bool simulated = true;         // false while its body has detectCollisions off
};

// A capsule resized in place, so the contacts of a crouching player survive the change.
class ResizableCapsule : public btCapsuleShape {
public:
    ResizableCapsule(float radius, float halfHeight, int axis) { Set(radius, halfHeight, axis); }
    void Set(float radius, float halfHeight, int axis) {
        m_shapeType = CAPSULE_SHAPE_PROXYTYPE;
        m_upAxis = axis;
        m_collisionMargin = radius;
        m_implicitShapeDimensions.setValue(radius, radius, radius);
        m_implicitShapeDimensions[axis] = halfHeight;
    }
};

class ResizableBox : public btBoxShape {
public:
    explicit ResizableBox(const btVector3& halfExtents) : btBoxShape(halfExtents) { Set(halfExtents); }
    void Set(const btVector3& halfExtents) {
        // Bullet rounds box corners by the margin; keep it well inside thin boxes.
        const btScalar thinnest = halfExtents[halfExtents.minAxis()];
        const btScalar margin = btMax(btScalar(0), btMin(btScalar(0.04), thinnest * btScalar(0.2)));
        btConvexInternalShape::setMargin(margin);
        m_implicitShapeDimensions = halfExtents - btVector3(margin, margin, margin);
    }
};

// A triangle mesh's BVH, shared by every concave collider of the same mesh.
struct MeshShape {
    std::shared_ptr<const MeshData> data;
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

// Hears its object's moves, so a step syncs the colliders that changed, not all of them.
struct ColliderState : TransformObserver {
    enum class Role : uint8_t { None, Child, Standalone };
    explicit ColliderState(Collider& c) : self(&c) {}
    void TransformChanged(Change change) override;
    Collider* self;
    // What each sync compares first, kept together.
    uint64_t revision = 0;
    ColliderShape shapeParams;
    Vector3 scale{1, 1, 1};
    int layer = 0;
    bool trigger = false;
    Role role = Role::None;
    PhysicsWorld::Impl* world = nullptr;      // registered in this world
    PhysicsWorld::Impl* ignoreWorld = nullptr;  // holds this collider's per-pair ignores
    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<MeshShape> mesh;
    std::unique_ptr<btCollisionObject> object;  // standalone only
    PhysicsEntry entry;                         // standalone only
    Rigidbody* owner = nullptr;
    int childIndex = -1;
    uint32_t ignoreCount = 0;
    size_t slot = 0;
    bool queued = false;      // in the world's changed list
    bool reparented = false;  // its owning body may differ: search again
    btTransform local = btTransform::getIdentity();  // shape pose in the owner's object frame (children)
};

struct BodyState {
    PhysicsWorld::Impl* world = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    PhysicsEntry entry;
    std::vector<Collider*> children;  // compound children, in child-index order
    std::vector<Collider*> riders;    // standalone colliders that move with it
    btTransform frame = btTransform::getIdentity();  // Bullet's body frame in the object's unscaled frame
    uint64_t revision = 0;
    // Settings as last handed to Bullet.
    float mass = 1;
    bool kinematic = false;
    uint8_t freeze = 0;
    bool detect = true;
    bool neverSleep = false;
    CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;
    // MovePosition / MoveRotation waiting for the next sync.
    bool movePending = false, rotatePending = false, writeBack = false;
    Vector3 movePosition{0, 0, 0};
    Quaternion moveRotation{1, 0, 0, 0};
    bool integrated = false, wasActive = false;
    btVector3 preVelocity{0, 0, 0}, preAngular{0, 0, 0};  // before the solver, for contact reports
    size_t slot = 0;
    // Forces waiting for the next step, world space, by mode.
    btVector3 force{0, 0, 0}, acceleration{0, 0, 0}, impulse{0, 0, 0}, velocityChange{0, 0, 0};
    btVector3 torque{0, 0, 0}, angularAcceleration{0, 0, 0}, angularImpulse{0, 0, 0}, angularVelocityChange{0, 0, 0};
    bool hasPending = false;
    void ClearPending() {
        force = acceleration = impulse = velocityChange = btVector3(0, 0, 0);
        torque = angularAcceleration = angularImpulse = angularVelocityChange = btVector3(0, 0, 0);
        hasPending = false;
    }
};

struct FixedJoint::Built {
    std::unique_ptr<btFixedConstraint> constraint;
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
};

class PhysicsPairFilter : public btOverlapFilterCallback {
public:
    explicit PhysicsPairFilter(PhysicsWorld::Impl& impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    PhysicsWorld::Impl& impl_;
};

class PhysicsDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // Triggers never make contacts; their overlaps are tested after the step.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

struct PhysicsWorld::Impl {
    explicit Impl(World& w);
    ~Impl();

    World& world;
    btDefaultCollisionConfiguration config;
    PhysicsDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics;
    PhysicsPairFilter filter;

    uint32_t collides[32];  // bit j of collides[i]: layers i and j collide
    std::unordered_map<uint64_t, std::pair<Collider*, Collider*>> ignored;
    std::vector<Collider*> ignoring;  // colliders holding ignores, to detach on shutdown
    std::vector<Collider*> colliders;
    std::vector<Collider*> changed;  // colliders whose object moved, re-parented or changed layer
    std::vector<Rigidbody*> bodies;
    bool maySleep = false;           // some body may be asleep: moving static colliders wake around them
    std::vector<SpringJoint*> springs;
    std::vector<FixedJoint*> fixedJoints;
    Vector3 gravity{0, -9.81f, 0};

    bool queriesHitTriggers = true;
    uint64_t stepCount = 0;
    std::unordered_map<const MeshData*, std::weak_ptr<MeshShape>> meshCache;

    // Pairs that touched at the last step, by collider ids.
    struct PairRecord {
        Ref<Collider> a, b;
        uint64_t step = 0;
    };
    std::unordered_map<uint64_t, PairRecord> triggerPairs, contactPairs;

    // --- filtering ---
    bool LayersCollide(int a, int b) const { return (collides[a] >> b) & 1u; }
    bool LayerBitsCollide(uint32_t a, uint32_t b) const {
        while (a) {
            const int i = __builtin_ctz(a);
            if (collides[i] & b) return true;
            a &= a - 1;
        }
        return false;
    }
    bool IsIgnored(const Collider& a, const Collider& b) const;
    bool PairAllowed(const PhysicsEntry& a, const PhysicsEntry& b) const;
    void RefilterPair(btCollisionObject* a, btCollisionObject* b);
    void RefilterAll();

    // --- colliders and bodies ---
    bool Registered(const Collider* c) const;
    bool Registered(const Rigidbody* b) const;
    Rigidbody* FindOwner(Collider& c) const;
    void Attach(Collider& c);
    void Detach(Collider& c);
    void Place(Collider& c);
    void Unplace(Collider& c);
    bool BuildShape(Collider& c);
    void ResizeShape(Collider& c);
    void Repose(Collider& c, bool resized);
    void SyncCollider(Collider& c);
    btTransform ShapeLocal(const ColliderState& s) const;
    btTransform ColliderWorldPose(Collider& c) const;
    btCollisionObject* TopObject(Collider& c) const;
    void PurgePairs(const Collider& c);
    void WakeAround(btCollisionObject* o);

    void AttachBody(Rigidbody& b);
    void DetachBody(Rigidbody& b);
    void RebuildCompound(Rigidbody& b);
    void ApplyCcd(Rigidbody& b);
    void LayerChanged(Collider& c);
    std::unique_ptr<btCollisionShape> BuildMesh(Collider& c, ColliderState& s);
    std::shared_ptr<MeshShape> CachedMesh(const std::shared_ptr<const MeshData>& data);
    void UpdateMass(Rigidbody& b);
    void ApplySettings(Rigidbody& b, bool force);
    void SyncBody(Rigidbody& b);
    void TeleportBody(Rigidbody& b);
    btTransform BodyFrame(Rigidbody& b) const;
    void ReleaseJointsOf(btRigidBody* body);

    // --- the step ---
    void Sync();
    void SyncBodies();  // bodies and their colliders only
    void ConfigureJoints();
    void Integrate(float dt);
    void SolveSprings(float dt);
    void WriteBack();
    void Step(float dt);
    void CollectAndDeliverEvents();
    struct Group;
    struct Event;
    btVector3 PreStepVelocity(const Collider& c, const btVector3& p) const;
    void FillCollision(Collision& out, const Group* g, Collider& self, Collider& other);
    template <class F> void Send(Collider& self, Collider& other, F&& call);
    void Deliver(const Event& e);
    void ReleaseFixed(FixedJoint& j);
    void ForgetIgnores(Collider& c);

    // Scratch kept between steps so events do not allocate once warm.
    struct PointRecord {
        uint32_t group;
        btVector3 onA, onB, normalOnB;  // normalOnB: from B towards A
        float distance, impulse;
    };
    struct Group {
        Collider* a;
        Collider* b;
        bool awake;
        uint32_t first = 0, count = 0;
    };
    std::vector<PointRecord> points, sortedPoints;
    std::vector<Group> groups;
    std::unordered_map<uint64_t, uint32_t> groupIndex;
    struct TriggerOverlap { Collider* a; Collider* b; };
    std::vector<TriggerOverlap> triggerOverlaps;
    std::unordered_set<uint64_t> triggerSeen;
    enum class EventKind : uint8_t { TriggerEnter, TriggerStay, TriggerExit, ContactEnter, ContactStay, ContactExit };
    struct Event {
        EventKind kind;
        Ref<Collider> a, b;
        int group;  // contacts: index into groups, -1 on exit
    };
    std::vector<Event> events;
    std::vector<uint64_t> gone;
    std::vector<Ref<Component>> receivers;
    std::vector<Rigidbody*> writtenScratch;
    std::vector<Collider*> syncScratch;
    Collision collisionScratch;
};

// Bullet's state of a physics world, for the module's own files (and the benchmark that
// measures the engine against Bullet alone).
struct BulletStateOf {
    static PhysicsWorld::Impl& Get(PhysicsWorld& world) { return *world.impl_; }
};

// The collider of a hit on a collision object (child index for compounds).
Collider* ColliderOfObject(const btCollisionObject* object, int childIndex);
// The collider behind a narrow-phase wrapper (compound child or mesh triangle included).
Collider* ColliderOfWrapper(const btCollisionObjectWrapper* w);
inline const PhysicsEntry* EntryOf(const btCollisionObject* o) {
    return static_cast<const PhysicsEntry*>(o->getUserPointer());
}
// Pairs are filtered by our own callback, so a proxy's group and mask are free to carry
// what queries test first: the group holds the layer bits, the mask is 0 for a trigger.
// (Bullet's swept continuous detection reads them the same way and so skips triggers.)
inline int ProxyGroup(const PhysicsEntry& e) { return int(e.layerBits); }
inline int ProxyMask(const PhysicsEntry& e) { return e.trigger ? 0 : -1; }
inline void SetProxyFilter(btCollisionObject& o) {
    if (btBroadphaseProxy* p = o.getBroadphaseHandle()) {
        const PhysicsEntry& e = *static_cast<const PhysicsEntry*>(o.getUserPointer());
        p->m_collisionFilterGroup = ProxyGroup(e);
        p->m_collisionFilterMask = ProxyMask(e);
    }
}
inline uint64_t PairKey(const Collider& a, const Collider& b) {
    const uint64_t x = a.colliderId(), y = b.colliderId();
    return x < y ? (x << 32) | y : (y << 32) | x;
}

}  // namespace quill
