// The physics world: Bullet's set-up, pair filtering by layers and ignores, colliders and
// bodies kept in step with their objects, and the per-pair friction and bounce.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_state.h"

namespace quill {
namespace {

// Slip allowance in ContactAdded before static friction is counted: with no approach speed, a
// contact slipping at 0.04 m/s still gets static friction and one at 0.06 m/s gets dynamic.
constexpr float kSlideSpeed = 0.05f;      // m/s: faster tangential motion uses dynamic friction
constexpr float kSleepLinear = 0.1f;      // m/s: slower bodies may fall asleep
constexpr float kSleepAngular = 0.1f;     // rad/s
// Applied to box half sizes and to sphere and capsule radii, so an object scaled to zero on an
// axis still yields a shape with some extent. A capsule's halfHeight may still be 0, which makes
// it a sphere.
constexpr float kMinSize = 1e-4f;         // metres: shapes never shrink below this
constexpr float kHullMargin = 0.01f;      // metres: rounding of convex mesh hulls
constexpr float kContactLead = 0.1f;      // metres: gap at which contact points appear
constexpr float kBroadphasePrediction = 0.5f;  // of a moving box's half size, ahead of its last move

// Compound children are filtered one by one: each may sit on its own layer.
bool ChildPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
    const auto* a = static_cast<const Collider*>(s0->getUserPointer());
    const auto* b = static_cast<const Collider*>(s1->getUserPointer());
    // BuildShape stores the collider in the shape's user pointer. A shape without one has no layer
    // to judge, so the pair goes on.
    if (!a || !b) return true;
    const ColliderState& sa = *a->physicsState();
    const ColliderState& sb = *b->physicsState();
    // Bullet's child callbacks are plain functions without a context argument, so the world is
    // reached through whichever collider is registered. With neither registered there is no layer
    // table to ask.
    const PhysicsWorld::Impl* w = sa.world ? sa.world : sb.world;
    if (!w) return true;
    // The broadphase sees a body's layers merged: children on layers 3 and 5 give the bits 0x28. A
    // pair let through for the child on layer 5 must therefore be judged again here for the child
    // on layer 3.
    return w->LayersCollide(sa.layer, sb.layer) && !w->IsIgnored(*a, *b);
}

// Friction and bounce per contact point, from the two colliders' materials. Static
// friction holds while the surfaces' slip is one static friction can stop: within the slide
// speed, plus static friction times the speed at which they meet. A body set down at rest
// reaches its first contact already moving with the steps of gravity before it; judged by
// slip alone it would slide at long steps and hold at short ones.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
    const Collider* a = ColliderOfWrapper(w0);
    const Collider* b = ColliderOfWrapper(w1);
    // Without both materials the point keeps the friction and restitution Bullet combined before
    // calling back.
    if (!a || !b) return false;
    btVector3 va(0, 0, 0), vb(0, 0, 0);
    // Upcast gives null for a plain collision object, so a collider without a rigid body counts as
    // standing still. For a body, the velocity at the point includes the part from its spin, which
    // is why the offset from the centre of mass is passed.
    if (const btRigidBody* r = btRigidBody::upcast(w0->getCollisionObject()))
        va = r->getVelocityInLocalPoint(cp.getPositionWorldOnA() - r->getCenterOfMassPosition());
    if (const btRigidBody* r = btRigidBody::upcast(w1->getCollisionObject()))
        vb = r->getVelocityInLocalPoint(cp.getPositionWorldOnB() - r->getCenterOfMassPosition());
    const btVector3 relative = va - vb;
    const btScalar along = relative.dot(cp.m_normalWorldOnB);  // the normal points from B to A
    const btVector3 slip = relative - cp.m_normalWorldOnB * along;
    // Since the normal points from B to A, surfaces closing at 2 m/s give along = -2 and approach
    // = 2. Separating surfaces give 0, so they earn no extra slip allowance.
    const btScalar approach = std::max(btScalar(0), -along);
    const PhysicMaterial& ma = a->material;
    const PhysicMaterial& mb = b->material;
    const float staticFriction =
        CombineMaterialValue(ma.staticFriction, ma.frictionCombine, mb.staticFriction, mb.frictionCombine);
    // Worked example: static friction 0.6 and an approach of 0.2 m/s allow a slip of 0.05 + 0.6 *
    // 0.2 = 0.17 m/s; faster than that, both materials switch to their dynamic value together.
    const bool sliding = slip.length() > kSlideSpeed + staticFriction * approach;
    cp.m_combinedFriction = CombineMaterialValue(sliding ? ma.dynamicFriction : ma.staticFriction, ma.frictionCombine,
                                                 sliding ? mb.dynamicFriction : mb.staticFriction, mb.frictionCombine);
    cp.m_combinedRestitution = CombineMaterialValue(ma.bounciness, ma.bounceCombine, mb.bounciness, mb.bounceCombine);
    return true;
}

btTransform ObjectPose(const Transform& t) { return ToBt(t.position(), t.rotation()); }

// The limits are squared lengths, so 1e-12 means one micrometre for the origin and 1e-6 for each
// basis row. Repose needs this slack because a collider's local pose is recomputed from world
// poses and picks up rounding each time.
bool NearlyEqual(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
    const btMatrix3x3& x = a.getBasis();
    const btMatrix3x3& y = b.getBasis();
    for (int i = 0; i < 3; ++i)
        if ((x[i] - y[i]).length2() > 1e-12f) return false;
    return true;
}

// Volume of the shape's bounding box, not of the shape itself: a sphere of radius 1 counts as 8.
// It serves as a weight in RebuildCompound, and the lower limit keeps the sum of weights above
// zero for a body with children.
btScalar ShapeVolume(const btCollisionShape& shape) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 d = hi - lo;
    return btMax(d.x() * d.y() * d.z(), btScalar(1e-9));
}

// Half extents with the sign of the scale dropped: size (2, 1, 1) under scale (-1, 3, 1) gives (1,
// 1.5, 0.5).
btVector3 BoxHalf(const ColliderShape& sp, const Vector3& scale) {
    const Vector3 h = glm::max(glm::abs(sp.size * scale) * 0.5f, Vector3(kMinSize));
    return ToBt(h);
}

// The radius sits in size.x and grows with the largest axis scale, as a sphere cannot be
// stretched: 0.5 under scale (1, 2, -3) becomes 1.5.
float SphereRadius(const ColliderShape& sp, const Vector3& scale) {
    const Vector3 s = glm::abs(scale);
    return std::max(sp.size.x * std::max({s.x, s.y, s.z}), kMinSize);
}

// halfHeight is half the straight part between the two caps, without the caps themselves.
struct CapsuleDims {
    float radius, halfHeight;
    int axis;
};
// size.x is the radius and size.y the full height, caps included. The radius takes the larger
// scale of the two axes across the capsule, the height that of its own axis. Radius 0.5 and height
// 2 give halfHeight 1 - 0.5 = 0.5; a height of 0.8 would give -0.1 and is held at 0, leaving a
// sphere.
CapsuleDims CapsuleOf(const ColliderShape& sp, const Vector3& scale) {
    const int axis = Clamp(sp.direction, 0, 2);
    const Vector3 s = glm::abs(scale);
    const float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float r = std::max(sp.size.x * radial, kMinSize);
    const float h = sp.size.y * s[axis];
    return {r, std::max(0.0f, h * 0.5f - r), axis};
}

// Wakes the sleeping bodies whose boxes overlap an object's box (it moved or went away).
struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // Bodies that are already awake are left alone, since activate would restart the timer
        // that lets them fall asleep. Returning true below lets the box query go on to the next
        // object.
        if (btRigidBody* r = btRigidBody::upcast(o); r && !r->isStaticOrKinematicObject() &&
                                                    r->getActivationState() == ISLAND_SLEEPING)
            r->activate(true);
        return true;
    }
};

}  // namespace

// --- lookups -------------------------------------------------------------------------

Collider* ColliderOfObject(const btCollisionObject* object, int childIndex) {
    const PhysicsEntry* e = EntryOf(object);
    if (!e) return nullptr;
    // The entry names a collider when the object stands for exactly one: a standalone object or a
    // body with a single solid collider. For a body with several it is null, and the child index
    // decides.
    if (e->collider) return e->collider;
    const btCollisionShape* shape = object->getCollisionShape();
    if (!shape->isCompound()) return static_cast<Collider*>(shape->getUserPointer());
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    // A body without solid colliders holds an empty compound, so it ends here with null whatever
    // index was given.
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
    return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
}

// Bullet wraps compound children and single mesh triangles in wrappers that point to their parent.
// Walking from the innermost outwards finds the child's own collider first; a triangle has no user
// pointer, so the walk goes on to the mesh shape around it.
Collider* ColliderOfWrapper(const btCollisionObjectWrapper* w) {
    for (const btCollisionObjectWrapper* p = w; p; p = p->m_parent)
        if (void* c = p->getCollisionShape()->getUserPointer()) return static_cast<Collider*>(c);
    const PhysicsEntry* e = EntryOf(w->getCollisionObject());
    return e ? e->collider : nullptr;
}

bool PhysicsPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const PhysicsEntry* a = EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const PhysicsEntry* b = EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    // An object without an entry is unknown to this world's rules and is kept from pairing.
    return a && b && impl_.PairAllowed(*a, *b);
}

bool PhysicsDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    const PhysicsEntry* ea = EntryOf(a);
    const PhysicsEntry* eb = EntryOf(b);
    // Trigger pairs pass the broadphase filter and so stay in the pair cache, but refusing them
    // here means no contact algorithm runs on them and nothing is pushed apart.
    if ((ea && ea->trigger) || (eb && eb->trigger)) return false;
    return btCollisionDispatcher::needsCollision(a, b);
}

// --- set-up --------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(World& w)
    : world(w), dispatcher(&config), dynamics(&dispatcher, &broadphase, &solver, &config), filter(*this) {
    // These three callbacks are globals of Bullet, shared by all worlds in the process. They can
    // be shared because the functions find their world and materials through the colliders they
    // are handed.
    gCompoundChildShapePairCallback = ChildPairFilter;
    gCompoundCompoundChildShapePairCallback = ChildPairFilter;
    gContactAddedCallback = ContactAdded;
    // Row i holds one bit for each layer that layer i collides with; at the start every layer
    // collides with every other and with itself.
    for (uint32_t& c : collides) c = 0xffffffffu;
    // The pair cache keeps a bare pointer to the filter, which is a member of this object; the
    // destructor takes it out again.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dynamics.setGravity(btVector3(0, 0, 0));  // gravity is integrated per body (useGravity)
    dynamics.setForceUpdateAllAabbs(false);   // static boxes only change when their collider moves
    // A moving collider's box in the broadphase reaches ahead along its motion, so it is
    // re-filed (and its pairs looked for) every few steps instead of every one.
    broadphase.setVelocityPrediction(kBroadphasePrediction);
    // Penetration is undone by position only (no bounce from it), most of it in one step.
    btContactSolverInfo& solverInfo = dynamics.getSolverInfo();
    solverInfo.m_splitImpulse = true;
    solverInfo.m_splitImpulsePenetrationThreshold = 0;
    solverInfo.m_erp2 = 0.8f;
    // Points are made a little ahead of touching, so fast bodies stop at the surface
    // instead of sinking in (the solver treats a gap as room to close, not a push).
    gContactBreakingThreshold = kContactLead;
}

// Taking things apart runs from what refers to what is referred to: joints before bodies, and
// child shapes out of their compounds, because the colliders own those shapes. The collider and
// body states outlive this world inside their components, so their world pointers are cleared; a
// later TransformChanged then finds null and returns.
PhysicsWorld::Impl::~Impl() {
    for (FixedJoint* j : fixedJoints) ReleaseFixed(*j);
    fixedJoints.clear();
    springs.clear();
    for (Collider* c : colliders) {
        ColliderState& s = *c->physicsState();
        // A child collider has no object of its own in the dynamics world; it goes when its body
        // is removed below.
        if (s.role == ColliderState::Role::Standalone) dynamics.removeCollisionObject(s.object.get());
        s.role = ColliderState::Role::None;
        s.owner = nullptr;
        s.world = nullptr;
    }
    colliders.clear();
    for (Rigidbody* b : bodies) {
        BodyState& bs = *b->physicsState();
        dynamics.removeRigidBody(bs.body.get());
        while (bs.compound->getNumChildShapes() > 0) bs.compound->removeChildShapeByIndex(0);
        bs.children.clear();
        bs.riders.clear();
        bs.world = nullptr;
    }
    bodies.clear();
    // Ignored pairs may name colliders that were never registered here or have since been removed,
    // so the loop over colliders above would not reach all of them.
    for (Collider* c : ignoring) {
        c->physicsState()->ignoreWorld = nullptr;
        c->physicsState()->ignoreCount = 0;
    }
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
}

// --- filtering -------------------------------------------------------------------------

bool PhysicsWorld::Impl::IsIgnored(const Collider& a, const Collider& b) const {
    // A pair can be in the table only if both colliders have a count above zero, so for most
    // colliders two integer tests spare the table lookup while pairs are being filtered.
    if (!a.physicsState()->ignoreCount || !b.physicsState()->ignoreCount) return false;
    return ignored.count(PairKey(a, b)) > 0;
}

bool PhysicsWorld::Impl::PairAllowed(const PhysicsEntry& a, const PhysicsEntry& b) const {
    // A body's solid shape and its riders, such as triggers on the same object, carry the same
    // body and must not meet each other. The null test keeps two static colliders from matching as
    // the same body.
    if (a.body && a.body == b.body) return false;
    if (!a.simulated || !b.simulated) return false;
    if (a.trigger || b.trigger) {
        // A trigger pair needs just one side with a body, even a kinematic one. A solid pair needs
        // a dynamic side, so kinematic against static makes no contacts.
        if (!a.body && !b.body) return false;  // two static things never report
    } else if (!a.dynamic && !b.dynamic) {
        return false;
    }
    if (!LayerBitsCollide(a.layerBits, b.layerBits)) return false;
    // For a body with several colliders the entry's collider is null, so ignored pairs pass here
    // and are dropped per child by ChildPairFilter.
    if (a.collider && b.collider && IsIgnored(*a.collider, *b.collider)) return false;
    return true;
}

// Bullet only filters pairs when they first overlap: drop the pair and let it be found again.
void PhysicsWorld::Impl::RefilterPair(btCollisionObject* a, btCollisionObject* b) {
    // Two colliders of one body lead to the same object, and a collider that was left out has
    // none; in both cases there is no pair to redo.
    if (!a || !b || a == b) return;
    btBroadphaseProxy* pa = a->getBroadphaseHandle();
    btBroadphaseProxy* pb = b->getBroadphaseHandle();
    if (!pa || !pb) return;
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    if (cache->findPair(pa, pb)) cache->removeOverlappingPair(pa, pb, &dispatcher);
    // Adding a pair asks the overlap filter but does not check that the boxes touch, so that is
    // tested first.
    if (TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) cache->addOverlappingPair(pa, pb);
}

void PhysicsWorld::Impl::RefilterAll() {
    for (Rigidbody* b : bodies) dynamics.refreshBroadphaseProxy(b->physicsState()->body.get());
    for (Collider* c : colliders) {
        ColliderState& s = *c->physicsState();
        // A solid collider without a body can pair only with something tied to a body, and those
        // are refreshed here, so skipping it loses no pair and saves work in scenes with much
        // static geometry.
        if (s.role == ColliderState::Role::Standalone && (s.owner || s.trigger)) dynamics.refreshBroadphaseProxy(s.object.get());
    }
}

void PhysicsWorld::Impl::ForgetIgnores(Collider& c) {
    auto release = [this](Collider& x) {
        ColliderState& s = *x.physicsState();
        s.ignoreCount = 0;
        s.ignoreWorld = nullptr;
        std::erase(ignoring, &x);
    };
    // The count is the number of table entries naming this collider, so the scan stops as soon as
    // the last one is found and never starts for a collider without ignores.
    for (auto it = ignored.begin(); c.physicsState()->ignoreCount && it != ignored.end();) {
        auto [x, y] = it->second;
        if (x != &c && y != &c) {
            ++it;
            continue;
        }
        Collider& other = x == &c ? *y : *x;
        // The partner loses one entry too. When that was its last, it must leave the ignoring
        // list, or the list would keep a pointer that nothing removes later.
        if (--other.physicsState()->ignoreCount == 0) release(other);
        --c.physicsState()->ignoreCount;
        it = ignored.erase(it);
    }
    release(c);
}

// --- colliders -------------------------------------------------------------------------

bool PhysicsWorld::Impl::Registered(const Collider* c) const { return c && c->physicsState()->world == this; }
bool PhysicsWorld::Impl::Registered(const Rigidbody* b) const { return b && b->physicsState()->world == this; }

Rigidbody* PhysicsWorld::Impl::FindOwner(Collider& c) const {
    // The search starts at the collider's own object and goes up, so the nearest body wins. A body
    // that is not registered is passed over; DetachBody relies on this to hand its colliders to
    // the next one up.
    for (Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && Registered(rb)) return rb;
    return nullptr;
}

btTransform PhysicsWorld::Impl::ShapeLocal(const ColliderState& s) const {
    // Mesh points are already in the object's space. The other kinds are built around their own
    // centre and have to be moved by the scaled centre: centre (1, 0, 0) under an x scale of 2
    // lands at (2, 0, 0). Size is built into the shape because a btTransform carries no scale.
    if (s.shapeParams.kind == ColliderShape::Kind::Mesh) return btTransform::getIdentity();
    return btTransform(btQuaternion::getIdentity(), ToBt(s.shapeParams.center * s.scale));
}

btTransform PhysicsWorld::Impl::ColliderWorldPose(Collider& c) const {
    return ObjectPose(c.transform()) * ShapeLocal(*c.physicsState());
}

// The object that stands for a collider in the dynamics world: its body's when it is a child, its
// own when standalone, null when it was left out.
btCollisionObject* PhysicsWorld::Impl::TopObject(Collider& c) const {
    const ColliderState& s = *c.physicsState();
    if (s.role == ColliderState::Role::Child) return s.owner->physicsState()->body.get();
    if (s.role == ColliderState::Role::Standalone) return s.object.get();
    return nullptr;
}

std::shared_ptr<MeshShape> PhysicsWorld::Impl::CachedMesh(const std::shared_ptr<const MeshData>& data) {
    // The cache holds weak pointers, so a mesh lives as long as some collider uses it. The key is
    // the address of the data, which cannot be reused while an entry is alive because the entry
    // holds the data too; an expired entry fails to lock and is replaced below.
    if (auto hit = meshCache.find(data.get()); hit != meshCache.end())
        if (std::shared_ptr<MeshShape> m = hit->second.lock()) return m;
    std::erase_if(meshCache, [](const auto& e) { return e.second.expired(); });
    auto m = std::make_shared<MeshShape>();
    m->data = data;
    m->vertices.reserve(data->positions.size() * 3);
    for (const Vector3& p : data->positions) m->vertices.insert(m->vertices.end(), {p.x, p.y, p.z});
    m->indices.assign(data->indices.begin(), data->indices.end());
    // Bullet's array keeps pointers to the vertices and indices instead of copying them, so the
    // copies live in the same MeshShape and must not change after this point.
    m->array = std::make_unique<btTriangleIndexVertexArray>(int(m->indices.size() / 3), m->indices.data(),
                                                            int(3 * sizeof(int)), int(data->positions.size()),
                                                            m->vertices.data(), int(3 * sizeof(float)));
    m->bvh = std::make_unique<btBvhTriangleMeshShape>(m->array.get(), true, true);
    meshCache[data.get()] = m;
    return m;
}

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::BuildMesh(Collider& c, ColliderState& s) {
    auto* mc = dynamic_cast<MeshCollider*>(&c);
    const std::shared_ptr<const MeshData> data = mc ? mc->mesh.ptr : nullptr;
    const std::string where = "MeshCollider on '" + c.gameObject().path() + "'";
    if (!data) {
        Log::Once(LogLevel::Error, where + " has no mesh: the collider is left out");
        return nullptr;
    }
    const std::string name = "mesh '" + (mc->mesh.name.empty() ? data->name : mc->mesh.name) + "'";
    bool indicesOk = data->indices.size() % 3 == 0;
    // Bullet reads vertices by index without checking, so an index past the end must be caught
    // before the tree is built.
    for (uint32_t i : data->indices) indicesOk = indicesOk && i < data->positions.size();
    if (!indicesOk) {
        Log::Once(LogLevel::Error, where + ": " + name + " has triangle indices out of range or not in threes");
        return nullptr;
    }
    if (s.shapeParams.convex) {
        if (data->positions.size() < 4) {
            Log::Once(LogLevel::Error, where + ": " + name + " has fewer than 4 points, too few for a convex hull");
            return nullptr;
        }
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box, which would otherwise be recomputed for each
        // point; recalcLocalAabb does it once afterwards.
        for (const Vector3& p : data->positions) hull->addPoint(ToBt(p), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        hull->setMargin(kHullMargin);
        hull->setLocalScaling(ToBt(glm::abs(s.scale)));
        s.mesh.reset();
        return hull;
    }
    if (data->indices.empty()) {
        Log::Once(LogLevel::Error, where + ": " + name + " has no triangles");
        return nullptr;
    }
    // The scaled shape below keeps a bare pointer to the shared tree, so the collider must hold
    // its share for as long as it uses that shape. Colliders with different scales can share one
    // tree because the scale sits in the wrapper.
    s.mesh = CachedMesh(data);
    return std::make_unique<btScaledBvhTriangleMeshShape>(s.mesh->bvh.get(), ToBt(glm::abs(s.scale)));
}

// Builds from the parameters and scale stored in the state, so Place must copy them first. On
// failure it returns false and the state's shape is left as it was.
bool PhysicsWorld::Impl::BuildShape(Collider& c) {
    ColliderState& s = *c.physicsState();
    std::unique_ptr<btCollisionShape> shape;
    switch (s.shapeParams.kind) {
        case ColliderShape::Kind::Box: shape = std::make_unique<ResizableBox>(BoxHalf(s.shapeParams, s.scale)); break;
        case ColliderShape::Kind::Sphere: shape = std::make_unique<btSphereShape>(SphereRadius(s.shapeParams, s.scale)); break;
        case ColliderShape::Kind::Capsule: {
            const CapsuleDims d = CapsuleOf(s.shapeParams, s.scale);
            shape = std::make_unique<ResizableCapsule>(d.radius, d.halfHeight, d.axis);
            break;
        }
        case ColliderShape::Kind::Mesh: shape = BuildMesh(c, s); break;
    }
    if (!shape) return false;
    // Readers cast this void pointer straight back to Collider*, so it has to be stored as exactly
    // that type and not as a derived one.
    shape->setUserPointer(static_cast<Collider*>(&c));
    s.shape = std::move(shape);
    return true;
}

// Changes the existing shape in place, so pointers to it in compounds and collision objects stay
// valid. The casts rely on the kind being the one the shape was built for; SyncCollider sends a
// changed kind through Unplace and Place instead.
void PhysicsWorld::Impl::ResizeShape(Collider& c) {
    ColliderState& s = *c.physicsState();
    switch (s.shapeParams.kind) {
        case ColliderShape::Kind::Box: static_cast<ResizableBox&>(*s.shape).Set(BoxHalf(s.shapeParams, s.scale)); break;
        case ColliderShape::Kind::Sphere:
            static_cast<btSphereShape&>(*s.shape).setUnscaledRadius(SphereRadius(s.shapeParams, s.scale));
            break;
        case ColliderShape::Kind::Capsule: {
            const CapsuleDims d = CapsuleOf(s.shapeParams, s.scale);
            static_cast<ResizableCapsule&>(*s.shape).Set(d.radius, d.halfHeight, d.axis);
            break;
        }
        case ColliderShape::Kind::Mesh: s.shape->setLocalScaling(ToBt(glm::abs(s.scale))); break;
    }
}

// Takes a fresh copy of the collider's settings, builds its shape and puts it into the world in
// one of two roles: part of a body's shape, or an object of its own. It expects the collider to be
// out of the world already, through Unplace or because it is new.
void PhysicsWorld::Impl::Place(Collider& c) {
    ColliderState& s = *c.physicsState();
    const Transform& t = c.transform();
    s.revision = t.revision();
    s.scale = t.lossyScale();
    s.shapeParams = c.shapeParams();
    s.trigger = c.isTrigger;
    s.layer = c.gameObject().layer();
    s.role = ColliderState::Role::None;
    s.owner = nullptr;
    // The role stays None, and SyncCollider uses that to try again after a move or a change of
    // shape.
    if (!BuildShape(c)) return;
    Rigidbody* owner = FindOwner(c);
    const bool concave = s.shapeParams.kind == ColliderShape::Kind::Mesh && !s.shapeParams.convex;
    s.owner = owner;
    // A trigger must have no contact response, which is a flag of a whole object, and Bullet does
    // not simulate concave triangle meshes as moving bodies. Both therefore become standalone
    // objects, which ride along when there is an owner.
    if (owner && !s.trigger && !concave) {
        s.role = ColliderState::Role::Child;
        owner->physicsState()->children.push_back(&c);
        RebuildCompound(*owner);
        return;
    }
    s.role = ColliderState::Role::Standalone;
    if (!s.object) s.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s.object;
    o.setCollisionShape(s.shape.get());
    // The owner is recorded even though the object is separate, so that PairAllowed keeps it from
    // meeting its own body and lets a trigger on a body meet static colliders. It is never dynamic
    // itself, and follows the body's detectCollisions setting.
    s.entry = PhysicsEntry{&c, owner, 1u << s.layer, s.trigger, false, owner ? owner->physicsState()->detect : true};
    o.setUserPointer(&s.entry);
    int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setWorldTransform(ColliderWorldPose(c));
    o.setInterpolationWorldTransform(o.getWorldTransform());
    o.forceActivationState(ISLAND_SLEEPING);  // its box is refreshed by hand when it moves
    dynamics.addCollisionObject(&o, ProxyGroup(s.entry), ProxyMask(s.entry));
    // Riders are listed with their body because SyncBodies visits them there. A new static
    // collider instead wakes what sleeps where it appears.
    if (owner) owner->physicsState()->riders.push_back(&c);
    else WakeAround(&o);
}

// Takes the collider out of the world but keeps its shape and object, so Place can follow
// directly. The shape may be freed only after this, since Bullet holds bare pointers to it.
void PhysicsWorld::Impl::Unplace(Collider& c) {
    ColliderState& s = *c.physicsState();
    PurgePairs(c);
    if (s.role == ColliderState::Role::Child) {
        Rigidbody& owner = *s.owner;
        std::erase(owner.physicsState()->children, &c);
        s.role = ColliderState::Role::None;
        s.childIndex = -1;
        // Empties the compound and adds back the children that are left, which also corrects their
        // indices and the body's mass and frame.
        RebuildCompound(owner);
    } else if (s.role == ColliderState::Role::Standalone) {
        // Must come before the removal: the query uses the box in the broadphase, which is gone
        // afterwards.
        WakeAround(s.object.get());
        dynamics.removeCollisionObject(s.object.get());
        if (s.owner) std::erase(s.owner->physicsState()->riders, &c);
    }
    s.role = ColliderState::Role::None;
    s.owner = nullptr;
}

void ColliderState::TransformChanged(Change change) {
    if (!world) return;
    if (change == Change::Parent) reparented = true;
    // The flag keeps a collider from being queued twice however often its object moves before the
    // next Sync. A change of parent is noted separately, because it may call for another owner and
    // not just a new pose.
    if (!queued) {
        queued = true;
        world->changed.push_back(self);
    }
}

void PhysicsWorld::Impl::Attach(Collider& c) {
    ColliderState& s = *c.physicsState();
    s.world = this;
    // The position in the list is kept so that Detach can remove the collider without searching.
    s.slot = colliders.size();
    s.reparented = false;
    colliders.push_back(&c);
    c.transform().AddObserver(s);
    Place(c);
    // Fields set right after adding the component are picked up by the next sync.
    s.TransformChanged(TransformObserver::Change::Pose);
}

void PhysicsWorld::Impl::Detach(Collider& c) {
    ColliderState& s = *c.physicsState();
    c.transform().RemoveObserver(s);
    if (s.queued) {
        // Sync would otherwise follow a pointer to a collider that has gone.
        std::erase(changed, &c);
        s.queued = false;
    }
    Unplace(c);
    s.shape.reset();
    s.mesh.reset();
    s.object.reset();
    // The last collider fills the gap and learns its new slot: removing B from [A, B, C] leaves
    // [A, C] with C at slot 1. If the collider is itself the last, these writes change nothing.
    Collider* last = colliders.back();
    colliders[s.slot] = last;
    last->physicsState()->slot = s.slot;
    colliders.pop_back();
    s.world = nullptr;
}

void PhysicsWorld::Impl::PurgePairs(const Collider& c) {
    const uint64_t id = c.colliderId();
    // A pair key holds the two collider ids in its upper and lower 32 bits, and the collider may
    // be in either half.
    auto involves = [id](const auto& e) { return (e.first >> 32) == id || (e.first & 0xffffffffu) == id; };
    std::erase_if(triggerPairs, involves);
    std::erase_if(contactPairs, involves);
}

void PhysicsWorld::Impl::WakeAround(btCollisionObject* o) {
    if (!maySleep || !o || !o->getBroadphaseHandle()) return;
    WakeCallback cb;
    // The query uses the box stored in the broadphase, so the caller chooses between old and new
    // place by calling before or after updateSingleAabb; Repose does both.
    broadphase.aabbTest(o->getBroadphaseHandle()->m_aabbMin, o->getBroadphaseHandle()->m_aabbMax, cb);
}

// Brings the collision side in line after the collider moved or was resized. The state's scale and
// parameters must be up to date, as the world pose is worked out from them.
void PhysicsWorld::Impl::Repose(Collider& c, bool resized) {
    ColliderState& s = *c.physicsState();
    if (s.role == ColliderState::Role::Child) {
        Rigidbody& b = *s.owner;
        BodyState& bs = *b.physicsState();
        const btTransform local = ObjectPose(b.transform()).inverse() * ColliderWorldPose(c);
        // When the whole object moves, its child colliders move with it and their pose relative to
        // the body stays the same. There is then nothing to do, and the body's own motion is left
        // untouched.
        if (!resized && NearlyEqual(local, s.local)) return;
        s.local = local;
        btRigidBody& rb = *bs.body;
        if (bs.children.size() == 1) {
            // The body is the collider's own shape: its frame follows the collider.
            bs.frame = local;
            rb.setWorldTransform(BodyFrame(b));
            rb.setInterpolationWorldTransform(rb.getWorldTransform());
        } else {
            // The body's frame stays where RebuildCompound put it; just this child's place inside
            // the compound changes, and true has the compound refresh its bounding box.
            bs.compound->updateChildTransform(s.childIndex, bs.frame.inverse() * local, true);
        }
        // Inertia and the swept sphere are both derived from the shape's size, so they go stale
        // when it changes.
        if (resized) {
            UpdateMass(b);
            ApplyCcd(b);
        }
        if (rb.isInWorld()) dynamics.updateSingleAabb(&rb);
    } else if (s.role == ColliderState::Role::Standalone) {
        // What slept on it where it was, and what it now moves into, wake up.
        if (!s.owner) WakeAround(s.object.get());
        s.object->setWorldTransform(ColliderWorldPose(c));
        s.object->setInterpolationWorldTransform(s.object->getWorldTransform());
        dynamics.updateSingleAabb(s.object.get());
        if (!s.owner) WakeAround(s.object.get());
    }
}

void PhysicsWorld::Impl::LayerChanged(Collider& c) {
    ColliderState& s = *c.physicsState();
    if (s.role == ColliderState::Role::Standalone) {
        s.entry.layerBits = 1u << s.layer;
        SetProxyFilter(*s.object);
        dynamics.refreshBroadphaseProxy(s.object.get());
    } else if (s.role == ColliderState::Role::Child) {
        BodyState& bs = *s.owner->physicsState();
        uint32_t bits = 0;
        // The body is one broadphase object and carries the layers of all its solid children. The
        // bits are gathered again from scratch because another child may still be on the layer
        // this one left.
        for (Collider* ch : bs.children) bits |= 1u << ch->physicsState()->layer;
        bs.entry.layerBits = bits;
        SetProxyFilter(*bs.body);
        dynamics.refreshBroadphaseProxy(bs.body.get());
    }
}

// Compares the collider with the copy of its settings in the state and takes the cheapest way to
// catch up. A change of trigger flag, shape source or owner needs a full Unplace and Place; a new
// size or pose is applied in place; a new layer is a matter of filtering.
void PhysicsWorld::Impl::SyncCollider(Collider& c) {
    ColliderState& s = *c.physicsState();
    const Transform& t = c.transform();
    const uint64_t rev = t.revision();
    const bool moved = rev != s.revision;
    const ColliderShape params = c.shapeParams();
    const bool newShape = params.kind != s.shapeParams.kind || params.mesh != s.shapeParams.mesh || params.convex != s.shapeParams.convex;
    if (s.role == ColliderState::Role::None) {
        // A collider left out (a broken mesh) is tried again when its shape changes.
        if (newShape || moved) Place(c);
        return;
    }
    const bool reparented = s.reparented;
    s.reparented = false;
    // Finding the owner walks up the hierarchy through each object's components, so it is done
    // only after a change of parent.
    if (c.isTrigger != s.trigger || newShape || (reparented && FindOwner(c) != s.owner)) {
        Unplace(c);
        Place(c);
        return;
    }
    const Vector3 scale = moved ? t.lossyScale() : s.scale;
    if (!(params == s.shapeParams) || scale != s.scale) {
        s.shapeParams = params;
        s.scale = scale;
        s.revision = rev;
        ResizeShape(c);
        Repose(c, true);
    } else if (moved) {
        s.revision = rev;
        Repose(c, false);
    }
    // The layer comes last and by itself, as it has no part in the shape or pose. The paths
    // through Place that return above have already read it.
    const int layer = c.gameObject().layer();
    if (layer != s.layer) {
        s.layer = layer;
        LayerChanged(c);
    }
}

// --- bodies ----------------------------------------------------------------------------

btTransform PhysicsWorld::Impl::BodyFrame(Rigidbody& b) const {
    // The frame is the pose of Bullet's body relative to the game object, whose origin need not be
    // the centre of mass. Multiplying by its inverse leads back to the object, as SyncBody does.
    return ObjectPose(b.transform()) * b.physicsState()->frame;
}

void PhysicsWorld::Impl::UpdateMass(Rigidbody& b) {
    BodyState& bs = *b.physicsState();
    btRigidBody& rb = *bs.body;
    if (bs.kinematic) {
        // Bullet takes a mass of zero as infinite, so contacts and forces cannot move a kinematic
        // body.
        rb.setMassProps(0, btVector3(0, 0, 0));
    } else {
        const btScalar m = bs.mass;
        btVector3 inertia;
        // Without solid colliders the compound is empty and has no size to derive inertia from, so
        // the body turns like a solid cube one metre wide: 6 kg give 1 on each axis.
        if (bs.children.empty()) inertia = btVector3(1, 1, 1) * (m / 6);
        else rb.getCollisionShape()->calculateLocalInertia(m, inertia);
        rb.setMassProps(m, inertia);
    }
    rb.updateInertiaTensor();
}

void PhysicsWorld::Impl::ApplyCcd(Rigidbody& b) {
    BodyState& bs = *b.physicsState();
    btRigidBody& rb = *bs.body;
    if (bs.ccd == CollisionDetectionMode::Discrete || bs.children.empty()) {
        // A threshold of zero turns Bullet's continuous detection off.
        rb.setCcdMotionThreshold(0);
        rb.setCcdSweptSphereRadius(0);
        return;
    }
    btVector3 lo, hi;
    rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    // Half the thinnest side sets the scale, because that is the distance at which a thin body can
    // skip past a surface. For a box of 2 x 1 x 0.2 it is 0.1, so a motion of more than 0.05 in a
    // step is swept with a sphere of radius 0.05.
    const btScalar r = half[half.minAxis()];
    rb.setCcdMotionThreshold(r * 0.5f);
    rb.setCcdSweptSphereRadius(r * 0.5f);
}

// A body of one collider is that collider's shape, placed at its pose; a body of several is a
// compound around their centre of mass. (Compound children only make contacts once their
// boxes overlap, so single shapes also stop fast bodies better.)
void PhysicsWorld::Impl::RebuildCompound(Rigidbody& b) {
    // Run whenever a body gains or loses a solid collider. It derives the shape, frame, layer
    // bits, mass and swept sphere again from the children list, which the caller must have updated
    // first.
    BodyState& bs = *b.physicsState();
    btCompoundShape& comp = *bs.compound;
    btRigidBody& rb = *bs.body;
    while (comp.getNumChildShapes() > 0) comp.removeChildShapeByIndex(comp.getNumChildShapes() - 1);
    const btTransform toObject = ObjectPose(b.transform()).inverse();
    btVector3 sum(0, 0, 0);
    btScalar weight = 0;
    uint32_t bits = 0;
    for (Collider* c : bs.children) {
        ColliderState& s = *c->physicsState();
        s.local = toObject * ColliderWorldPose(*c);
        const btScalar w = ShapeVolume(*s.shape);
        sum += s.local.getOrigin() * w;
        weight += w;
        bits |= 1u << s.layer;
    }
    btCollisionShape* shape = &comp;
    bs.entry.collider = nullptr;
    if (bs.children.size() == 1) {
        ColliderState& s = *bs.children[0]->physicsState();
        bs.frame = s.local;
        s.childIndex = 0;
        shape = s.shape.get();
        // With one collider the entry can name it, so ignored pairs are already settled in the
        // broadphase.
        bs.entry.collider = bs.children[0];
    } else {
        // The frame's origin is the mean of the children's centres weighted by volume: volume 1 at
        // x = 0 and volume 3 at x = 4 give (0 + 12) / 4 = 3. With no children the weight is 0 and
        // the frame falls back to the object's origin.
        bs.frame = btTransform(btQuaternion::getIdentity(), weight > 0 ? sum / weight : btVector3(0, 0, 0));
        const btTransform toFrame = bs.frame.inverse();
        for (size_t i = 0; i < bs.children.size(); ++i) {
            ColliderState& s = *bs.children[i]->physicsState();
            comp.addChildShape(toFrame * s.local, s.shape.get());
            s.childIndex = int(i);
        }
    }
    const bool reshaped = rb.getCollisionShape() != shape || bits != bs.entry.layerBits;
    rb.setCollisionShape(shape);
    bs.entry.layerBits = bits;
    SetProxyFilter(rb);
    UpdateMass(b);
    ApplyCcd(b);
    // The frame may have moved within the object, so the body is placed anew to keep the object
    // itself where it is.
    const btTransform frame = BodyFrame(b);
    rb.setWorldTransform(frame);
    rb.setInterpolationWorldTransform(frame);
    rb.updateInertiaTensor();
    if (rb.isInWorld()) {
        // Pairs keep algorithms made for the old shape: start them again.
        if (reshaped) dynamics.refreshBroadphaseProxy(&rb);
        else dynamics.updateSingleAabb(&rb);
        rb.activate(true);
    }
}

// Compares the component's fields with the values last applied and passes on the differences;
// force applies them without comparing, for a body that is just being set up.
void PhysicsWorld::Impl::ApplySettings(Rigidbody& b, bool force) {
    BodyState& bs = *b.physicsState();
    btRigidBody& rb = *bs.body;
    // A mass of zero would make the body immovable in Bullet, so it is held slightly above.
    const float mass = std::max(b.mass, 1e-4f);
    const uint8_t freeze = uint8_t((b.freezeRotationX ? 1 : 0) | (b.freezeRotationY ? 2 : 0) | (b.freezeRotationZ ? 4 : 0));
    const bool inWorld = rb.isInWorld();
    if (force || b.isKinematic != bs.kinematic) {
        // Bullet sorts a body into its lists by its flags at the moment it is added, and the
        // proxy's group and mask come from the entry. The body therefore leaves the world before
        // these change and comes back afterwards.
        if (inWorld) dynamics.removeRigidBody(&rb);
        bs.kinematic = b.isKinematic;
        bs.entry.dynamic = !bs.kinematic;
        int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (bs.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        rb.setCollisionFlags(flags);
        bs.mass = mass;
        UpdateMass(b);
        if (bs.kinematic) {
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            // A kinematic body is moved by its owner and not by forces, so it must not be put to
            // sleep.
            rb.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            rb.forceActivationState(b.neverSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
            rb.setDeactivationTime(0);
        }
        bs.neverSleep = b.neverSleep;
        if (inWorld) dynamics.addRigidBody(&rb, ProxyGroup(bs.entry), ProxyMask(bs.entry));
    }
    if (mass != bs.mass) {
        bs.mass = mass;
        UpdateMass(b);
    }
    if (force || freeze != bs.freeze) {
        bs.freeze = freeze;
        // One bit per axis: freezing X and Z gives 5 and the factor (0, 1, 0). The factor governs
        // spin gained from now on; the line after it also removes spin the body already has about
        // a frozen axis.
        const btVector3 factor((freeze & 1) ? 0 : 1, (freeze & 2) ? 0 : 1, (freeze & 4) ? 0 : 1);
        rb.setAngularFactor(factor);
        rb.setAngularVelocity(rb.getAngularVelocity() * factor);
    }
    if (force || b.neverSleep != bs.neverSleep) {
        bs.neverSleep = b.neverSleep;
        if (!bs.kinematic) rb.forceActivationState(bs.neverSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    }
    if (force || b.detectCollisions != bs.detect) {
        bs.detect = b.detectCollisions;
        bs.entry.simulated = bs.detect;
        // Riders are separate objects with entries of their own, so they have to be switched along
        // with the body and have their pairs looked for again.
        for (Collider* c : bs.riders) c->physicsState()->entry.simulated = bs.detect;
        if (!force && rb.isInWorld()) {
            dynamics.refreshBroadphaseProxy(&rb);
            for (Collider* c : bs.riders) dynamics.refreshBroadphaseProxy(c->physicsState()->object.get());
        }
    }
    if (force || b.collisionDetectionMode != bs.ccd) {
        bs.ccd = b.collisionDetectionMode;
        ApplyCcd(b);
    }
}

// The Bullet body and compound are kept when a body leaves the world, so one that returns must
// have its velocities, lists, frame and pending moves reset here.
void PhysicsWorld::Impl::AttachBody(Rigidbody& b) {
    BodyState& bs = *b.physicsState();
    bs.world = this;
    bs.slot = bodies.size();
    bodies.push_back(&b);
    if (!bs.compound) bs.compound = std::make_unique<btCompoundShape>(true, 0);
    if (!bs.body) {
        // The mass of 1 is a placeholder that ApplySettings replaces below.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, bs.compound.get());
        info.m_linearDamping = 0;   // drag is applied by hand, see Integrate
        info.m_angularDamping = 0;
        bs.body = std::make_unique<btRigidBody>(info);
    }
    btRigidBody& rb = *bs.body;
    bs.entry = PhysicsEntry{nullptr, &b, 0, false, !b.isKinematic, b.detectCollisions};
    rb.setUserPointer(&bs.entry);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
    bs.children.clear();
    bs.riders.clear();
    bs.frame.setIdentity();
    rb.setCollisionShape(bs.compound.get());
    bs.entry.collider = nullptr;
    bs.movePending = bs.rotatePending = bs.writeBack = false;
    bs.revision = b.transform().revision();
    const btTransform frame = BodyFrame(b);
    rb.setWorldTransform(frame);
    rb.setInterpolationWorldTransform(frame);
    // Must precede addRigidBody, because the flags and entry set here decide how the body is
    // filed.
    ApplySettings(b, true);
    dynamics.addRigidBody(&rb, ProxyGroup(bs.entry), ProxyMask(bs.entry));
    // Colliders already in the physics that are now nearest to this body join it.
    for (Collider* c : b.gameObject().GetComponentsInChildren<Collider>())
        if (Registered(c) && c->physicsState()->owner != &b && FindOwner(*c) == &b) {
            // These colliders were static or belonged to a body further up. Those whose nearest
            // body is another one below this are left where they are.
            Unplace(*c);
            Place(*c);
        }
}

void PhysicsWorld::Impl::DetachBody(Rigidbody& b) {
    BodyState& bs = *b.physicsState();
    btRigidBody& rb = *bs.body;
    // Constraints point at the body, so they go before it does.
    ReleaseJointsOf(&rb);
    dynamics.removeRigidBody(&rb);
    // Cleared before the colliders are placed again, so that FindOwner no longer stops at this
    // body.
    bs.world = nullptr;
    Rigidbody* last = bodies.back();
    bodies[bs.slot] = last;
    last->physicsState()->slot = bs.slot;
    bodies.pop_back();
    // Copied because the lists are cleared before Place runs. The children are released by hand
    // here, since Unplace would rebuild the compound once for each of them.
    std::vector<Collider*> moved = bs.children;
    for (Collider* c : bs.children) {
        ColliderState& s = *c->physicsState();
        PurgePairs(*c);
        s.role = ColliderState::Role::None;
        s.owner = nullptr;
        s.childIndex = -1;
    }
    for (Collider* c : bs.riders) {
        ColliderState& s = *c->physicsState();
        PurgePairs(*c);
        dynamics.removeCollisionObject(s.object.get());
        s.role = ColliderState::Role::None;
        s.owner = nullptr;
        moved.push_back(c);
    }
    bs.children.clear();
    bs.riders.clear();
    while (bs.compound->getNumChildShapes() > 0) bs.compound->removeChildShapeByIndex(0);
    // The body may still point at the shape of its single collider, which Place is about to
    // replace; the body's own compound is put back first.
    rb.setCollisionShape(bs.compound.get());
    bs.entry.collider = nullptr;
    bs.ClearPending();
    // The colliders fall to the next body up, or become static.
    for (Collider* c : moved) Place(*c);
}

// Moves the body to where its object now is. Setting both transforms means Bullet sees no distance
// travelled, so a kinematic body gets no velocity from the jump; a dynamic one keeps its velocity
// and is woken.
void PhysicsWorld::Impl::TeleportBody(Rigidbody& b) {
    BodyState& bs = *b.physicsState();
    btRigidBody& rb = *bs.body;
    bs.revision = b.transform().revision();
    const btTransform frame = BodyFrame(b);
    rb.setWorldTransform(frame);
    rb.setInterpolationWorldTransform(frame);
    rb.updateInertiaTensor();
    if (!bs.kinematic) rb.activate(true);
    if (rb.isInWorld()) dynamics.updateSingleAabb(&rb);
}

void PhysicsWorld::Impl::SyncBody(Rigidbody& b) {
    BodyState& bs = *b.physicsState();
    btRigidBody& rb = *bs.body;
    ApplySettings(b, false);
    // The object was moved from outside since the last look. This comes before the pending moves,
    // so that a requested position or rotation starts from the new pose.
    if (b.transform().revision() != bs.revision) TeleportBody(b);
    if (bs.movePending || bs.rotatePending) {
        // Back from the body's frame to the object's pose, so the part that was not requested
        // keeps its present value: a move alone keeps the rotation.
        const btTransform current = rb.getWorldTransform() * bs.frame.inverse();
        const Quaternion rot = bs.rotatePending ? glm::normalize(bs.moveRotation) : ToQuat(current.getRotation());
        const Vector3 pos = bs.movePending ? bs.movePosition : ToVec(current.getOrigin());
        const btTransform target = ToBt(pos, rot) * bs.frame;
        rb.setWorldTransform(target);  // a kinematic body travels there during the step
        // For a kinematic body the interpolation transform stays at the old pose, and Bullet
        // derives the velocity from the difference: 0.1 m in a step of 0.02 s is 5 m/s, which is
        // what pushes bodies in its way. A dynamic body simply jumps.
        if (!bs.kinematic) {
            rb.setInterpolationWorldTransform(target);
            rb.activate(true);
        }
        dynamics.updateSingleAabb(&rb);
        bs.movePending = bs.rotatePending = false;
        // The body is now ahead of its game object, whose transform has not been touched here.
        bs.writeBack = true;
    }
}

void PhysicsWorld::Impl::SyncBodies() {
    // All bodies are brought up to date before any collider, because a collider's pose is worked
    // out relative to its body.
    for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i]);
    for (Rigidbody* b : bodies) {
        BodyState& bs = *b->physicsState();
        // Indexed because SyncCollider may take the collider out of this list and add it again,
        // which would invalidate iterators.
        for (size_t i = 0; i < bs.children.size(); ++i) SyncCollider(*bs.children[i]);
        for (size_t i = 0; i < bs.riders.size(); ++i) SyncCollider(*bs.riders[i]);
    }
}

void PhysicsWorld::Impl::Sync() {
    // A body's colliders are looked at every time (their fields may be written directly);
    // a static collider only when its object told us it changed.
    SyncBodies();
    std::vector<Collider*>& todo = syncScratch;
    // Swapping leaves an empty queue behind, so colliders that report a change while this loop
    // runs are kept for the next Sync. The two vectors trade places and keep their memory.
    todo.swap(changed);
    for (Collider* c : todo) {
        ColliderState& s = *c->physicsState();
        s.queued = false;
        // Colliders with an owner were already handled in SyncBodies.
        if (Registered(c) && !s.owner) SyncCollider(*c);
    }
    todo.clear();
}

// --- joints ----------------------------------------------------------------------------

void PhysicsWorld::Impl::ReleaseFixed(FixedJoint& j) {
    // Takes the constraint out of the world before destroying it. The joint itself stays in
    // fixedJoints, so callers can loop over that list, and ConfigureJoints can build it again.
    FixedJoint::Built* built = j.physicsState();
    if (!built || !built->constraint) return;
    dynamics.removeConstraint(built->constraint.get());
    built->constraint.reset();
    built->a = built->b = nullptr;
}

void PhysicsWorld::Impl::ReleaseJointsOf(btRigidBody* body) {
    for (FixedJoint* j : fixedJoints) {
        FixedJoint::Built* built = j->physicsState();
        if (built && built->constraint && (built->a == body || built->b == body)) ReleaseFixed(*j);
    }
}

void PhysicsWorld::Impl::ConfigureJoints() {
    for (FixedJoint* j : fixedJoints) {
        Rigidbody* own = j->GetComponent<Rigidbody>();
        Rigidbody* other = j->connectedBody.get();
        btRigidBody* a = Registered(own) ? own->physicsState()->body.get() : nullptr;
        // Without a registered partner the joint holds its body to Bullet's fixed body, that is,
        // to its present place in the world.
        btRigidBody* b = Registered(other) ? other->physicsState()->body.get() : &btTypedConstraint::getFixedBody();
        FixedJoint::Built& built = *j->physicsState();
        if (!a || a == b) {
            ReleaseFixed(*j);
            continue;
        }
        // An existing constraint is kept as long as its two bodies are the same. Building it again
        // would take whatever drift has crept in as the new rest pose.
        if (built.constraint && built.a == a && built.b == b) continue;
        ReleaseFixed(*j);
        // The pose of A seen from B at this moment is the one the joint will hold: with B at x = 1
        // and A at x = 3, both unrotated, the offset is 2. The true passed to addConstraint stops
        // the two joined bodies from colliding with each other.
        const btTransform frameB = b->getWorldTransform().inverse() * a->getWorldTransform();
        built.constraint = std::make_unique<btFixedConstraint>(*a, *b, btTransform::getIdentity(), frameB);
        dynamics.addConstraint(built.constraint.get(), true);
        built.a = a;
        built.b = b;
    }
}

// --- PhysicsWorld ----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::AddCollider(Collider& c) {
    // Adding twice would list the collider twice and overwrite its slot, so a registered one is
    // left alone.
    if (!impl_->Registered(&c)) impl_->Attach(c);
}
void PhysicsWorld::RemoveCollider(Collider& c) {
    if (impl_->Registered(&c)) impl_->Detach(c);
}
void PhysicsWorld::RefreshCollider(Collider& c) {
    // Applies changes to the collider at once instead of waiting for the next Sync.
    if (impl_->Registered(&c)) impl_->SyncCollider(c);
}
// Not tied to registration: ignored pairs survive RemoveCollider and last until they are dropped
// here or lifted through IgnoreCollision.
void PhysicsWorld::ForgetCollider(Collider& c) { impl_->ForgetIgnores(c); }

void PhysicsWorld::AddBody(Rigidbody& b) {
    if (!impl_->Registered(&b)) impl_->AttachBody(b);
}
void PhysicsWorld::RemoveBody(Rigidbody& b) {
    if (impl_->Registered(&b)) impl_->DetachBody(b);
}
void PhysicsWorld::TeleportBody(Rigidbody& b) {
    if (impl_->Registered(&b)) impl_->TeleportBody(b);
}

void PhysicsWorld::AddSpring(SpringJoint& j) {
    if (std::find(impl_->springs.begin(), impl_->springs.end(), &j) == impl_->springs.end()) impl_->springs.push_back(&j);
}
void PhysicsWorld::RemoveSpring(SpringJoint& j) { std::erase(impl_->springs, &j); }
void PhysicsWorld::AddFixedJoint(FixedJoint& j) {
    auto& list = impl_->fixedJoints;
    if (std::find(list.begin(), list.end(), &j) == list.end()) list.push_back(&j);
}
void PhysicsWorld::RemoveFixedJoint(FixedJoint& j) {
    // The constraint must leave the dynamics world while the joint is still known.
    impl_->ReleaseFixed(j);
    std::erase(impl_->fixedJoints, &j);
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        Log::Error("IgnoreLayerCollision: layers are 0..31, got " + std::to_string(layerA) + " and " +
                   std::to_string(layerB));
        return;
    }
    Impl& I = *impl_;
    const uint32_t before = I.collides[layerA];
    if (ignore) {
        // The table is kept symmetric: ignoring layers 3 and 5 clears bit 5 in row 3 and bit 3 in
        // row 5, so a lookup may start from either layer.
        I.collides[layerA] &= ~(1u << layerB);
        I.collides[layerB] &= ~(1u << layerA);
    } else {
        I.collides[layerA] |= 1u << layerB;
        I.collides[layerB] |= 1u << layerA;
    }
    // Both rows change together, so comparing one is enough. Finding all pairs again is costly and
    // is skipped when the setting was already in place.
    if (I.collides[layerA] != before) I.RefilterAll();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return !impl_->LayersCollide(layerA, layerB);
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    Impl& I = *impl_;
    ColliderState& sa = *a.physicsState();
    ColliderState& sb = *b.physicsState();
    const uint64_t key = PairKey(a, b);
    if (ignore) {
        // Ignoring a pair a second time stops here, so the counts stay equal to the number of
        // table entries.
        if (!I.ignored.emplace(key, std::make_pair(&a, &b)).second) return;
        for (auto [c, s] : {std::pair{&a, &sa}, std::pair{&b, &sb}}) {
            // The first ignored pair puts the collider on the list that lets the destructor find
            // it even if it is not registered.
            if (!s->ignoreCount++) I.ignoring.push_back(c);
            s->ignoreWorld = &I;
        }
    } else {
        if (!I.ignored.erase(key)) return;
        for (auto [c, s] : {std::pair{&a, &sa}, std::pair{&b, &sb}})
            if (s->ignoreCount && !--s->ignoreCount) {
                std::erase(I.ignoring, c);
                s->ignoreWorld = nullptr;
            }
    }
    if (I.Registered(&a) && I.Registered(&b)) {
        I.triggerPairs.erase(key);  // an ignored pair ends silently
        I.contactPairs.erase(key);
        // For a body with several colliders this drops and finds the whole body's pair again; the
        // single children are then sorted out by ChildPairFilter.
        I.RefilterPair(I.TopObject(a), I.TopObject(b));
    }
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    return impl_->ignored.count(PairKey(a, b)) > 0;
}

Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }
// Stored here and not passed to Bullet, whose own gravity is kept at zero by the constructor.
void PhysicsWorld::setGravity(const Vector3& g) { impl_->gravity = g; }
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::setQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }
void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

void PhysicsWorld::FixedStep(float dt) { impl_->Step(dt); }
// Covers bodies and the colliders they own; changes to static colliders stay queued until the next
// Sync.
void PhysicsWorld::EndOfFrame() { impl_->SyncBodies(); }

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
// Differs from the number of colliders: a body counts once however many solid colliders it has,
// while each trigger or concave mesh in the world counts by itself.
size_t PhysicsWorld::collisionObjectCount() const { return size_t(impl_->dynamics.getNumCollisionObjects()); }

}  // namespace quill
