// The physics components: colliders, the rigid body and the joints, and their
// registration; each hands its state to the world's physics while it is enabled.
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_state.h"

namespace quill {
namespace {
// Last id handed out. The Collider constructor increments before reading, so the first collider
// gets 1 and later ones get higher numbers in creation order.
uint32_t g_nextColliderId = 0;

// Half extents of the world-aligned box around a box of half extents e turned by q. Each world
// axis sums how far the three turned edges reach along it, signs dropped. A quarter turn about z
// makes (1, 2, 3) into (2, 1, 3).
Vector3 AbsRotate(const Quaternion& q, const Vector3& e) {
    const glm::mat3 m = glm::mat3_cast(q);
    Vector3 out(0);
    // glm matrices are indexed column first, so m[j][i] is the world i part of the box's own axis
    // j.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i] += std::fabs(m[j][i]) * e[j];
    return out;
}

// A capsule under its object's scale (s: the absolute lossy scale): its radius, the distance
// from its centre to each cap's centre, and its axis in the object's space.
struct ScaledCapsule {
    float radius, half;
    Vector3 along;
};
// size.x is the radius and size.y the full height, caps included. Radius 0.5 and height 2 along y
// under scale (1, 3, 2) give radius 0.5 * 2 = 1 and half = 2 * 3 / 2 - 1 = 2.
ScaledCapsule ScaleCapsule(const ColliderShape& sp, const Vector3& s) {
    // The clamp keeps an out-of-range direction from indexing outside the vectors below.
    const int axis = Clamp(sp.direction, 0, 2);
    ScaledCapsule c{sp.size.x * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]), 0, Vector3(0)};
    // A height below the diameter gives 0 here, which turns the capsule into a sphere.
    c.half = std::max(0.0f, sp.size.y * s[axis] * 0.5f - c.radius);
    c.along[axis] = 1;
    return c;
}

Vector3 ClosestOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 ab = b - a;
    const float len2 = Dot(ab, ab);
    // t is the projection of p on the segment, held to its ends. A zero-length segment, as from a
    // capsule with half 0, yields a instead of dividing by zero.
    const float t = len2 > 0 ? Clamp01(Dot(p - a, ab) / len2) : 0.0f;
    return a + ab * t;
}

// Adds a push to the sum of its mode, linear or angular; the next physics step applies it.
void AddPending(BodyState& s, const Vector3& v, ForceMode mode, bool angular) {
    // A push on a kinematic or detached body is dropped, not kept for later.
    if (!s.world || s.kinematic) return;
    btVector3* sum = nullptr;
    switch (mode) {
        case ForceMode::Force: sum = angular ? &s.torque : &s.force; break;
        case ForceMode::Acceleration: sum = angular ? &s.angularAcceleration : &s.acceleration; break;
        case ForceMode::Impulse: sum = angular ? &s.angularImpulse : &s.impulse; break;
        case ForceMode::VelocityChange: sum = angular ? &s.angularVelocityChange : &s.velocityChange; break;
    }
    // Pushes of one mode add up between steps. sum stays null for a mode outside the four cases,
    // and nothing is added.
    if (sum) *sum += ToBt(v);
    s.hasPending = true;
}
}  // namespace

// --- Collider ----------------------------------------------------------------------------

Collider::Collider() : id_(++g_nextColliderId), state_(std::make_unique<ColliderState>(*this)) {}

// Covers a collider that dies while still attached. The two worlds are tested separately because
// ignores outlast detaching: OnDisable leaves them in place.
Collider::~Collider() {
    if (state_->world) state_->world->Detach(*this);
    if (state_->ignoreWorld) state_->ignoreWorld->ForgetIgnores(*this);
}

void Collider::OnEnable() { PhysicsWorld::Of(world()).AddCollider(*this); }

void Collider::OnDisable() {
    if (state_->world) state_->world->Detach(*this);
}

void Collider::OnDestroy() {
    if (state_->ignoreWorld) state_->ignoreWorld->ForgetIgnores(*this);
}

void Collider::Refresh() {
    if (state_->world) state_->world->SyncCollider(*this);
}

// The owner counts only while attached, so a disabled collider reports null even if its object has
// a body.
Rigidbody* Collider::attachedRigidbody() const { return state_->world ? state_->owner : nullptr; }

// Worked out from the fields and the transform, not from Bullet, so it also holds for a disabled
// collider and follows a moved transform at once.
Bounds Collider::bounds() const {
    const ColliderShape sp = shapeParams();
    const Transform& t = transform();
    const Vector3 scale = t.lossyScale();
    const Vector3 s = glm::abs(scale);
    const Quaternion q = t.rotation();
    Bounds b;
    switch (sp.kind) {
        case ColliderShape::Kind::Box:
            b.center = t.TransformPoint(sp.center);
            // The absolute value is needed because a mirrored object has negative scale, which
            // would give negative extents.
            b.extents = AbsRotate(q, glm::abs(sp.size * scale) * 0.5f);
            break;
        case ColliderShape::Kind::Sphere:
            b.center = t.TransformPoint(sp.center);
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 under
            // (1, 2, 3) becomes 1.5.
            b.extents = Vector3(sp.size.x * std::max({s.x, s.y, s.z}));
            break;
        case ColliderShape::Kind::Capsule: {
            const ScaledCapsule c = ScaleCapsule(sp, s);
            b.center = t.TransformPoint(sp.center);
            // The reach of the core segment along each world axis, plus the radius all round.
            // Upright with half 2 and radius 1 this is (1, 3, 1).
            b.extents = glm::abs(q * c.along) * c.half + Vector3(c.radius);
            break;
        }
        case ColliderShape::Kind::Mesh: {
            // Without points the loop below would leave infinite limits, so the bounds shrink to
            // the object's position.
            if (!sp.mesh || sp.mesh->positions.empty()) {
                b = {t.position(), Vector3(0)};
                break;
            }
            Vector3 lo(kInfinity), hi(-kInfinity);
            for (const Vector3& p : sp.mesh->positions) {
                const Vector3 w = t.TransformPoint(p);
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
            b = Bounds::FromMinMax(lo, hi);
            break;
        }
    }
    return b;
}

// World space in and out. For box, sphere and capsule, a point already inside comes back as
// itself, not pushed to the surface.
Vector3 Collider::ClosestPoint(const Vector3& p) const {
    const ColliderShape sp = shapeParams();
    const Transform& t = transform();
    const Vector3 s = glm::abs(t.lossyScale());
    switch (sp.kind) {
        case ColliderShape::Kind::Box: {
            const Quaternion q = t.rotation();
            const Vector3 c = t.TransformPoint(sp.center);
            const Vector3 half = glm::abs(sp.size * s) * 0.5f;
            // The point is taken into the box's turned but unscaled frame, since half already
            // holds the scale. With half (1, 1, 1), local (3, 0.5, 0) becomes (1, 0.5, 0).
            const Vector3 local = glm::clamp(Inverse(q) * (p - c), -half, half);
            return c + q * local;
        }
        case ColliderShape::Kind::Sphere: {
            const Vector3 c = t.TransformPoint(sp.center);
            const float r = sp.size.x * std::max({s.x, s.y, s.z});
            const Vector3 d = p - c;
            // The inside test also keeps a point at the exact centre from being normalised as a
            // zero vector.
            return Magnitude(d) <= r ? p : c + Normalized(d) * r;
        }
        case ColliderShape::Kind::Capsule: {
            const ScaledCapsule cap = ScaleCapsule(sp, s);
            const Vector3 c = t.TransformPoint(sp.center);
            const Vector3 dir = t.rotation() * cap.along;
            // The nearest point on the core segment then acts as the centre of a sphere with the
            // capsule's radius.
            const Vector3 onAxis = ClosestOnSegment(c - dir * cap.half, c + dir * cap.half, p);
            const Vector3 d = p - onAxis;
            return Magnitude(d) <= cap.radius ? p : onAxis + Normalized(d) * cap.radius;
        }
        case ColliderShape::Kind::Mesh: {
            // For a mesh the result is the nearest point of its world bounds, which may lie off
            // the mesh surface.
            const Bounds b = bounds();
            return glm::clamp(p, b.min(), b.max());
        }
    }
    return p;
}

ColliderShape BoxCollider::shapeParams() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

ColliderShape SphereCollider::shapeParams() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    // Only x carries meaning for a sphere; bounds() and ClosestPoint() read the radius from there.
    s.size = Vector3(radius, 0, 0);
    return s;
}

ColliderShape CapsuleCollider::shapeParams() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.size = Vector3(radius, height, 0);
    s.direction = direction;
    return s;
}

ColliderShape MeshCollider::shapeParams() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Mesh;
    // May be null, which bounds() handles. The centre keeps its default, as bounds() transforms
    // mesh points directly.
    s.mesh = mesh.get();
    s.convex = convex;
    return s;
}

// --- Rigidbody -------------------------------------------------------------------------

Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) {}

Rigidbody::~Rigidbody() {
    if (state_->world) state_->world->DetachBody(*this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(world()).AddBody(*this); }

void Rigidbody::OnDisable() {
    if (state_->world) state_->world->DetachBody(*this);
}

// state_->world doubles as the attached flag: body is used only when it is set, and a detached
// body reports zero.
Vector3 Rigidbody::velocity() const { return state_->world ? ToVec(state_->body->getLinearVelocity()) : Vector3(0); }

// Takes effect at once, unlike AddForce, which waits for the next step.
void Rigidbody::setVelocity(const Vector3& v) {
    if (!state_->world || state_->kinematic) return;
    state_->body->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, so it is activated explicitly.
    state_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return state_->world ? ToVec(state_->body->getAngularVelocity()) : Vector3(0);
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
    if (!state_->world || state_->kinematic) return;
    // Bullet does not apply the angular factor in this setter. A factor of (0, 1, 0) turns (1, 2,
    // 3) into (0, 2, 0), keeping locked axes still.
    state_->body->setAngularVelocity(ToBt(w) * state_->body->getAngularFactor());
    state_->body->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (!state_->world) return Vector3(0);
    const btRigidBody& rb = *state_->body;
    // Bullet wants the offset from the centre of mass in world axes, and adds the spin's share at
    // that offset to the linear velocity.
    return ToVec(rb.getVelocityInLocalPoint(ToBt(worldPoint) - rb.getCenterOfMassPosition()));
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) { AddPending(*state_, force, mode, false); }

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) { AddPending(*state_, torque, mode, true); }

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    AddForce(force, mode);
    // The lever arm starts at the centre of mass as it is now. A force (0, 0, 10) applied 2 m
    // along +x adds the torque (0, -20, 0).
    AddTorque(Cross(position - centerOfMass(), force), mode);
}

void Rigidbody::AddExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    const Vector3 com = centerOfMass();
    const float distance = Distance(com, centre);
    // A radius of 0 or less means no limit and no falloff.
    if (radius > 0 && distance >= radius) return;
    // Fades linearly to the edge: force 100, radius 10 and distance 4 leave 60.
    const float falloff = radius > 0 ? 1 - distance / radius : 1;
    // Lowering the centre tilts the push upwards, while falloff still uses the true centre. A body
    // 3 m along +x with modifier 4 is pushed along (0.6, 0.8, 0).
    Vector3 dir = Normalized(com - (centre - vec3::up * upwardsModifier));
    if (dir == Vector3(0)) dir = vec3::up;
    AddForce(dir * (force * falloff), mode);
}

// Only records a target, so the last call before it is consumed wins. Position and rotation have
// separate flags, so either can be requested alone.
void Rigidbody::MovePosition(const Vector3& position) {
    if (!state_->world) return;
    state_->movePending = true;
    state_->movePosition = position;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    if (!state_->world) return;
    state_->rotatePending = true;
    state_->moveRotation = rotation;
}

Vector3 Rigidbody::position() const {
    if (!state_->world) return transform().position();
    // The Bullet transform is the object's pose times frame, so the inverse recovers the object.
    // With a frame offset of (0, 1, 0), no rotation and the body at (0, 5, 0), the object is at
    // (0, 4, 0).
    return ToVec((state_->body->getWorldTransform() * state_->frame.inverse()).getOrigin());
}

Quaternion Rigidbody::rotation() const {
    if (!state_->world) return transform().rotation();
    return ToQuat((state_->body->getWorldTransform() * state_->frame.inverse()).getRotation());
}

void Rigidbody::setPosition(const Vector3& p) {
    // The transform must change first, because TeleportBody takes the pose from it.
    transform().setPosition(p);
    if (state_->world) state_->world->TeleportBody(*this);
}

void Rigidbody::setRotation(const Quaternion& q) {
    transform().setRotation(q);
    if (state_->world) state_->world->TeleportBody(*this);
}

void Rigidbody::Sleep() {
    if (!state_->world || state_->kinematic || state_->neverSleep) return;
    btRigidBody& rb = *state_->body;
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    // The forced call sets the state even where Bullet's plain setter would ignore it. Velocities
    // are cleared first so the body does not resume its old motion on waking.
    rb.forceActivationState(ISLAND_SLEEPING);
    state_->world->maySleep = true;
}

void Rigidbody::WakeUp() {
    if (state_->world) state_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    return state_->world && state_->body->getActivationState() == ISLAND_SLEEPING;
}

Vector3 Rigidbody::centerOfMass() const {
    // A detached body has no known centre of mass, so the object's origin stands in.
    if (!state_->world) return transform().position();
    return ToVec(state_->body->getCenterOfMassPosition());
}

// --- joints ----------------------------------------------------------------------------

void SpringJoint::OnEnable() { PhysicsWorld::Of(world()).AddSpring(*this); }
void SpringJoint::OnDisable() {
    // The lookup can yield null, in which case there is nothing to remove the spring from.
    if (PhysicsWorld* p = world().FindSystem<PhysicsWorld>()) p->RemoveSpring(*this);
}

// Built is only declared in the header, so the constructor and destructor must be defined where it
// is complete.
FixedJoint::FixedJoint() : built_(std::make_unique<Built>()) {}
FixedJoint::~FixedJoint() {
    // Covers a joint destroyed while its constraint still exists; otherwise the world is not
    // consulted.
    if (built_->constraint)
        if (PhysicsWorld* p = world().FindSystem<PhysicsWorld>()) p->RemoveFixedJoint(*this);
}
void FixedJoint::OnEnable() { PhysicsWorld::Of(world()).AddFixedJoint(*this); }
void FixedJoint::OnDisable() {
    if (PhysicsWorld* p = world().FindSystem<PhysicsWorld>()) p->RemoveFixedJoint(*this);
}


}  // namespace quill
