// One physics step: forces, gravity, springs and drag into velocities, Bullet's solver,
// poses back to transforms, then the trigger and contact reports.
#include <LinearMath/btTransformUtil.h>

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/physics/bullet_state.h"

namespace quill {
namespace {

// Advances the world by one step and reports what touched. Step fixes the order: Integrate puts
// forces, gravity, springs and drag into the velocities, Bullet solves, WriteBack moves the
// transforms, and only then do events go out. Each body's BodyState carries flags and velocities
// between these phases, such as the speeds before the solver, which the contact reports need
// later. Events come from comparing this step's pairs with the stored ones: a new pair enters, a
// known one stays and an unseen one exits.
constexpr float kContactOffset = 0.01f;  // metres: points this close still count as touching

// Overlaps of a trigger pair: only penetrating points count (a gap still reports a point).
struct TriggerProbe : btCollisionWorld::ContactResultCallback {
    explicit TriggerProbe(PhysicsWorld::Impl& i) : impl(i) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Leaves out pairs that only touch or whose bounds alone overlap.
        if (cp.getDistance() >= 0) return 0;
        Collider* a = ColliderOfWrapper(w0);
        Collider* b = ColliderOfWrapper(w1);
        if (!a || !b || a == b) return 0;
        // A pair can yield many contact points; the set lets only the first one add an overlap.
        if (impl.triggerSeen.insert(PairKey(*a, *b)).second) impl.triggerOverlaps.push_back({a, b});
        return 0;
    }
    PhysicsWorld::Impl& impl;
};

// How easily a push along n at the arm moves the body there (inverse effective mass).
btScalar InvMassAlong(const btRigidBody& r, const btVector3& arm, const btVector3& n) {
    const btVector3 spin = (r.getInvInertiaTensorWorld() * arm.cross(n)) * r.getAngularFactor();
    return r.getInvMass() + spin.cross(arm).dot(n);
}

// Changes the velocities at once, so the next spring sees the effect. It uses the same inertia and
// angular factor as InvMassAlong; if the two differed, the spring impulse would miss the speed it
// was computed for.
void ApplyImpulseAt(btRigidBody& r, const btVector3& impulse, const btVector3& arm) {
    r.setLinearVelocity(r.getLinearVelocity() + impulse * r.getInvMass());
    r.setAngularVelocity(r.getAngularVelocity() + (r.getInvInertiaTensorWorld() * arm.cross(impulse)) * r.getAngularFactor());
}

}  // namespace

// Runs in two passes around the springs: first the pending forces and gravity, then drag and the
// spin limit, so that these also act on what the springs added.
void PhysicsWorld::Impl::Integrate(float dt) {
    const btVector3 g = ToBt(gravity);
    for (Rigidbody* b : bodies) {
        BodyState& bs = *b->physicsState();
        btRigidBody& rb = *bs.body;
        bs.integrated = false;
        // Recorded for each body, including kinematic and sleeping ones; the second pass
        // overwrites it for those that were integrated.
        bs.preVelocity = rb.getLinearVelocity();
        bs.preAngular = rb.getAngularVelocity();
        if (bs.kinematic) {
            // Forces do not move a kinematic body. Dropping them here keeps them from building up
            // and firing once it turns dynamic.
            bs.ClearPending();
            continue;
        }
        // Without this, gravity would add speed to a resting body on each step. A pending force
        // gets past it and wakes the body on the next line.
        if (rb.getActivationState() == ISLAND_SLEEPING && !bs.hasPending) continue;
        if (bs.hasPending) rb.activate(true);
        const btScalar invMass = rb.getInvMass();
        btVector3 v = rb.getLinearVelocity();
        // Forces and accelerations act over dt, impulses and velocity changes all at once. With
        // mass 2 and dt 0.02, a force of 10 adds 0.1 and an impulse of 10 adds 5.
        v += (bs.force * invMass + bs.acceleration) * dt + bs.impulse * invMass + bs.velocityChange;
        if (b->useGravity) v += g * dt;
        btVector3 w = rb.getAngularVelocity();
        w += rb.getInvInertiaTensorWorld() * (bs.torque * dt + bs.angularImpulse) + bs.angularAcceleration * dt +
             bs.angularVelocityChange;
        rb.setLinearVelocity(v);
        // The factor scales the whole spin, so a locked axis also loses any spin it had before.
        rb.setAngularVelocity(w * rb.getAngularFactor());
        bs.ClearPending();
        bs.integrated = true;
    }
    // Must come between the passes: springs need the velocities with this step's forces in them,
    // and they set integrated on the bodies they push so that the second pass takes those in.
    SolveSprings(dt);
    for (Rigidbody* b : bodies) {
        BodyState& bs = *b->physicsState();
        btRigidBody& rb = *bs.body;
        // Taken before the solver runs, because a body may fall asleep during the step and its
        // last movement must still reach the transform.
        bs.wasActive = rb.isActive();
        if (!bs.integrated) continue;
        // Drag as v / (1 + drag dt): stable for any drag, unlike Bullet's damping.
        const btVector3 v = rb.getLinearVelocity() / (1 + std::max(0.0f, b->drag) * dt);
        // With dt 0.02, a drag of 50 gives a divisor of 2 and halves the spin; negative drag
        // counts as 0.
        btVector3 w = rb.getAngularVelocity() / (1 + std::max(0.0f, b->angularDrag) * dt);
        const btScalar maxSpin = std::max(0.0f, b->maxAngularVelocity);
        // Compares squares to spare a root. The division is fine even for a limit of 0, because
        // the test passes only when the spin is above zero.
        if (w.length2() > maxSpin * maxSpin) w *= maxSpin / w.length();
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
        // From here on these are the speeds that enter the solver, which PreStepVelocity reads for
        // the reports.
        bs.preVelocity = v;
        bs.preAngular = w;
    }
}

// Springs are solved implicitly on the axis between the anchors, so a stiff spring on a
// light body stays stable at the fixed step.
void PhysicsWorld::Impl::SolveSprings(float dt) {
    for (SpringJoint* j : springs) {
        Rigidbody* conn = j->connectedBody.get();
        // The connected body must be in the physics and dynamic. The joint's own object may lack a
        // body; its anchor then counts as a fixed point.
        if (!Registered(conn) || conn->physicsState()->kinematic) continue;
        Rigidbody* own = j->GetComponent<Rigidbody>();
        if (!Registered(own)) own = nullptr;
        const btVector3 pA = ToBt(j->transform().TransformPoint(j->anchor));
        // The automatic anchor is set only when the connected body or the anchor changes. Working
        // it out on each step would keep both ends together, and the spring would never stretch.
        if (j->autoConfigureConnectedAnchor && (!(j->configuredFor == conn) || j->configuredAnchor != j->anchor)) {
            j->connectedAnchor = conn->transform().InverseTransformPoint(ToVec(pA));
            j->configuredFor = conn;
            j->configuredAnchor = j->anchor;
        }
        BodyState& cs = *conn->physicsState();
        btRigidBody& rbB = *cs.body;
        const btVector3 pB = ToBt(conn->transform().TransformPoint(j->connectedAnchor));
        const btVector3 d = pA - pB;
        const btScalar length = d.length();
        btScalar stretch = 0;
        // Between minDistance and maxDistance the spring is slack. With limits 1 and 2, a length
        // of 2.5 gives 0.5, a length of 0.4 gives -0.6, and 1.5 gives 0.
        if (length > j->maxDistance) stretch = length - j->maxDistance;
        else if (length < j->minDistance) stretch = length - j->minDistance;
        // Anchors that nearly coincide give no direction to push along.
        if (stretch == 0 || length < 1e-6f) continue;
        const btVector3 n = d / length;

        const btVector3 armB = pB - rbB.getCenterOfMassPosition();
        const btVector3 vB = rbB.getLinearVelocity() + rbB.getAngularVelocity().cross(armB);
        btRigidBody* rbA = own ? own->physicsState()->body.get() : nullptr;
        // A kinematic body on the own side moves its anchor but takes no impulse and adds no
        // inverse mass.
        const bool ownDynamic = rbA && !own->physicsState()->kinematic;
        btVector3 vA(0, 0, 0), armA(0, 0, 0);
        if (rbA) {
            armA = pA - rbA->getCenterOfMassPosition();
            if (ownDynamic) {
                vA = rbA->getLinearVelocity() + rbA->getAngularVelocity().cross(armA);
            } else {
                btVector3 lin, ang;
                // The speed of a kinematic owner is worked out from its change of pose over dt, so
                // the damper feels a body that is moved by its transform.
                btTransformUtil::calculateVelocity(rbA->getInterpolationWorldTransform(), rbA->getWorldTransform(), dt,
                                                   lin, ang);
                vA = lin + ang.cross(armA);
            }
        }
        const btScalar rate = (vA - vB).dot(n);  // how fast the anchors part
        btScalar invMass = InvMassAlong(rbB, armB, n);
        if (ownDynamic) invMass += InvMassAlong(*rbA, armA, n);
        const btScalar k = std::max(0.0f, j->spring), c = std::max(0.0f, j->damper);
        const btScalar soft = dt * dt * k + dt * c;
        // The divisor keeps stiff springs from overshooting. With dt 0.02, stretch 0.5, inverse
        // mass 1, no damper and rate 0, a spring of 100 gives 1 / 1.04, about 0.96. A spring of
        // 1000000 gives 10000 / 401, about 24.9, just under the 25 that would close the gap in one
        // step.
        const btScalar impulse = (dt * k * stretch + soft * rate) / (1 + soft * invMass);
        rbB.activate(true);
        // n points from the connected anchor to the own one, so a stretched spring pulls the
        // connected body towards the joint and a squeezed one pushes it away.
        ApplyImpulseAt(rbB, n * impulse, armB);
        cs.integrated = true;
        if (ownDynamic) {
            rbA->activate(true);
            ApplyImpulseAt(*rbA, -n * impulse, armA);
            own->physicsState()->integrated = true;
        }
    }
}

// Copies the solved poses to the transforms in two loops: first all poses, then the revisions,
// since moving a parent also affects what hangs below it.
void PhysicsWorld::Impl::WriteBack() {
    std::vector<Rigidbody*>& written = writtenScratch;
    written.clear();
    maySleep = false;
    for (Rigidbody* b : bodies) {
        BodyState& bs = *b->physicsState();
        btRigidBody& rb = *bs.body;
        // Ends up true if at least one body sleeps.
        maySleep = maySleep || rb.getActivationState() == ISLAND_SLEEPING;
        // writeBack forces a copy even for a kinematic body. Otherwise only dynamic bodies that
        // were awake before or after the solver are copied, so resting objects keep their
        // transforms untouched.
        const bool moved = bs.writeBack || (!bs.kinematic && (bs.wasActive || rb.isActive()));
        bs.writeBack = false;
        if (!moved) continue;
        // Bullet's pose includes the body's frame offset; multiplying by its inverse gives back
        // the pose of the object.
        const btTransform t = rb.getWorldTransform() * bs.frame.inverse();
        b->transform().setPositionAndRotation(ToVec(t.getOrigin()), ToQuat(t.getRotation()));
        written.push_back(b);
    }
    // Record the new revisions only now: a body written after its parent keeps its own pose.
    for (Rigidbody* b : written) {
        BodyState& bs = *b->physicsState();
        bs.revision = b->transform().revision();
        for (Collider* c : bs.children) c->physicsState()->revision = c->transform().revision();
        for (Collider* c : bs.riders) {
            // Riders, unlike children, are posed anew before their revision is stored.
            Repose(*c, false);
            c->physicsState()->revision = c->transform().revision();
        }
    }
}

// The order matters: the solver needs the velocities from Integrate, and callbacks run last so
// that they see transforms already moved by this step.
void PhysicsWorld::Impl::Step(float dt) {
    ++stepCount;
    Sync();
    ConfigureJoints();
    Integrate(dt);
    // With 0 substeps Bullet takes one step of exactly dt instead of saving up time and splitting
    // it.
    dynamics.stepSimulation(dt, 0, dt);
    WriteBack();
    CollectAndDeliverEvents();
}

// --- reports ---------------------------------------------------------------------------

btVector3 PhysicsWorld::Impl::PreStepVelocity(const Collider& c, const btVector3& p) const {
    const Rigidbody* owner = c.physicsState()->owner;
    if (!owner) return btVector3(0, 0, 0);
    const BodyState& bs = *owner->physicsState();
    const btRigidBody& rb = *bs.body;
    const btVector3 arm = p - rb.getCenterOfMassPosition();
    if (bs.kinematic) return rb.getLinearVelocity() + rb.getAngularVelocity().cross(arm);
    // The solver has already taken the approach speed out of the current velocities, so dynamic
    // bodies use those from before it; otherwise a stopped body would seem to have hit at speed 0.
    return bs.preVelocity + bs.preAngular.cross(arm);
}

// Fills the report as self sees it. A null group, as on exit, leaves contacts, impulse and
// relative velocity empty.
void PhysicsWorld::Impl::FillCollision(Collision& out, const Group* g, Collider& self, Collider& other) {
    Rigidbody* body = other.physicsState()->owner;
    out.collider = &other;
    out.rigidbody = body;
    out.gameObject = body ? &body->gameObject() : &other.gameObject();
    out.transform = body ? &body->transform() : &other.transform();
    out.contacts.clear();
    out.impulse = Vector3(0, 0, 0);
    out.relativeVelocity = Vector3(0, 0, 0);
    if (!g) return;
    // A group stores its points in one direction only; the other receiver gets the same points
    // with the normals flipped.
    const bool selfIsA = g->a == &self;
    btVector3 impulse(0, 0, 0), mean(0, 0, 0);
    for (uint32_t i = g->first; i < g->first + g->count; ++i) {
        const PointRecord& r = sortedPoints[i];
        const btVector3 normal = selfIsA ? r.normalOnB : -r.normalOnB;  // from the other towards self
        const btVector3 point = (r.onA + r.onB) * 0.5f;
        out.contacts.push_back({ToVec(point), ToVec(normal), &self, &other, r.distance});
        impulse += normal * r.impulse;
        mean += point;
    }
    // The mean point is where the relative velocity is taken, so spin counts as well.
    if (g->count) mean /= btScalar(g->count);
    // Adds the impulses as vectors: 3 and 4 along one normal make 7, while opposite normals
    // cancel.
    out.impulse = ToVec(impulse);
    out.relativeVelocity = ToVec(PreStepVelocity(other, mean) - PreStepVelocity(self, mean));
}

// Calls each component on the collider's object, then those on its body's object. The receivers
// are listed beforehand because a callback may add or destroy components.
template <class F> void PhysicsWorld::Impl::Send(Collider& self, Collider& other, F&& call) {
    // receivers is used as a stack: a nested Send appends above this mark and cuts back to its
    // own, leaving the outer list whole.
    const size_t start = receivers.size();
    GameObject& o = self.gameObject();
    for (const auto& comp : o.components()) receivers.push_back(comp.get());
    // Skipped when body and collider share an object, or its components would hear of the hit
    // twice.
    if (Rigidbody* body = self.physicsState()->owner; body && &body->gameObject() != &o)
        for (const auto& comp : body->gameObject().components()) receivers.push_back(comp.get());
    // Goes by index because a nested Send can make the vector grow and move its storage.
    for (size_t i = start; i < receivers.size(); ++i) {
        // Once either collider leaves the physics (disabled, deactivated) its reports stop.
        if (!Registered(&self) || !Registered(&other)) break;
        // Null if a callback before this one destroyed the component.
        if (Component* comp = receivers[i].get()) call(*comp);
    }
    receivers.resize(start);
}

void PhysicsWorld::Impl::Deliver(const Event& e) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    // Events are queued before the first callback runs, so an earlier callback may have removed
    // either collider; the event is then dropped.
    if (!Registered(a) || !Registered(b)) return;
    switch (e.kind) {
        case EventKind::TriggerEnter:
            Send(*a, *b, [b](Component& c) { c.OnTriggerEnter(*b); });
            Send(*b, *a, [a](Component& c) { c.OnTriggerEnter(*a); });
            return;
        case EventKind::TriggerStay:
            Send(*a, *b, [b](Component& c) { c.OnTriggerStay(*b); });
            Send(*b, *a, [a](Component& c) { c.OnTriggerStay(*a); });
            return;
        case EventKind::TriggerExit:
            Send(*a, *b, [b](Component& c) { c.OnTriggerExit(*b); });
            Send(*b, *a, [a](Component& c) { c.OnTriggerExit(*a); });
            return;
        default: break;
    }
    // Exits carry -1, as there are no points left to show.
    const Group* g = e.group >= 0 ? &groups[size_t(e.group)] : nullptr;
    // One shared object is refilled for each side and event, so a receiver that needs the data
    // later must copy it.
    Collision& col = collisionScratch;
    for (int side = 0; side < 2; ++side) {
        Collider& self = side == 0 ? *a : *b;
        Collider& other = side == 0 ? *b : *a;
        // Checked again for the second side, since callbacks of the first may have disabled a
        // collider.
        if (!Registered(&self) || !Registered(&other)) return;
        FillCollision(col, g, self, other);
        switch (e.kind) {
            case EventKind::ContactEnter: Send(self, other, [&col](Component& c) { c.OnCollisionEnter(col); }); break;
            case EventKind::ContactStay: Send(self, other, [&col](Component& c) { c.OnCollisionStay(col); }); break;
            default: Send(self, other, [&col](Component& c) { c.OnCollisionExit(col); }); break;
        }
    }
}

// Gathers contacts and trigger overlaps, compares both with the pairs of earlier steps and only
// then calls out. The order is fixed: trigger enters and stays, trigger exits, contact enters and
// stays, contact exits.
void PhysicsWorld::Impl::CollectAndDeliverEvents() {
    const uint64_t step = stepCount;

    // Contacts: penetrating or nearly touching manifold points, grouped by collider pair.
    points.clear();
    groups.clear();
    groupIndex.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (!n) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const PhysicsEntry* e0 = EntryOf(o0);
        const PhysicsEntry* e1 = EntryOf(o1);
        // Pairs with a trigger are left to the overlap test further down.
        if (!e0 || !e1 || e0->trigger || e1->trigger) continue;
        // Only dynamic bodies count, so a sleeping body on an active kinematic one is not awake.
        const bool awake = (e0->dynamic && o0->isActive()) || (e1->dynamic && o1->isActive());
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > kContactOffset) continue;
            Collider* c0 = ColliderOfObject(o0, pt.m_index0);
            Collider* c1 = ColliderOfObject(o1, pt.m_index1);
            if (!c0 || !c1) continue;
            // The key is the collider pair, not the manifold, so several manifolds of one pair end
            // up in one group.
            auto [it, fresh] = groupIndex.try_emplace(PairKey(*c0, *c1), uint32_t(groups.size()));
            if (fresh) groups.push_back({c0, c1, awake});
            Group& g = groups[it->second];
            g.awake = g.awake || awake;
            PointRecord r;
            r.group = it->second;
            // A later manifold may hold the same pair the other way round. Swapping the points and
            // turning the normal keeps each record in the order of g.a and g.b, on which
            // FillCollision relies.
            if (g.a == c0) {
                r.onA = pt.getPositionWorldOnA();
                r.onB = pt.getPositionWorldOnB();
                r.normalOnB = pt.m_normalWorldOnB;
            } else {
                r.onA = pt.getPositionWorldOnB();
                r.onB = pt.getPositionWorldOnA();
                r.normalOnB = -pt.m_normalWorldOnB;
            }
            r.distance = pt.getDistance();
            r.impulse = pt.getAppliedImpulse();
            points.push_back(r);
        }
    }
    // Each group's points side by side.
    for (Group& g : groups) g.count = 0;
    // A counting sort: count the points per group, turn the counts into start positions, then
    // place each point.
    for (const PointRecord& r : points) ++groups[r.group].count;
    uint32_t at = 0;
    for (Group& g : groups) {
        // Counts of 2, 3 and 1 give starts of 0, 2 and 5.
        g.first = at;
        at += g.count;
        // Set back to 0 to serve as the write position below; it is at the full count again when
        // the last point is placed.
        g.count = 0;
    }
    sortedPoints.resize(points.size());
    for (const PointRecord& r : points) {
        Group& g = groups[r.group];
        sortedPoints[g.first + g.count++] = r;
    }

    // Triggers: every broadphase pair with a trigger, tested for real overlap.
    triggerOverlaps.clear();
    triggerSeen.clear();
    btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        const PhysicsEntry* e0 = EntryOf(o0);
        const PhysicsEntry* e1 = EntryOf(o1);
        // At least one side must be a trigger, so two triggers are reported to each other as well.
        if (!e0 || !e1 || !(e0->trigger || e1->trigger)) continue;
        TriggerProbe probe(*this);
        // Broadphase pairs only say that the bounds meet; this runs the exact test and feeds
        // TriggerProbe.
        dynamics.contactPairTest(o0, o1, probe);
    }

    // Pairs not seen at this step end, in key order so every run reports them alike.
    auto endUnseen = [&](std::unordered_map<uint64_t, PairRecord>& pairs, EventKind exit) {
        gone.clear();
        for (const auto& [key, rec] : pairs)
            if (rec.step != step) gone.push_back(key);
        std::sort(gone.begin(), gone.end());
        for (uint64_t key : gone) {
            auto it = pairs.find(key);
            // The event copies both handles before the record is erased.
            events.push_back({exit, it->second.a, it->second.b, -1});
            pairs.erase(it);
        }
    };
    events.clear();
    for (const TriggerOverlap& o : triggerOverlaps) {
        auto [it, fresh] = triggerPairs.try_emplace(PairKey(*o.a, *o.b));
        if (fresh) it->second = PairRecord{o.a, o.b, step};
        // Marks the pair as seen, new or known; without it endUnseen would report an exit at once.
        it->second.step = step;
        events.push_back({fresh ? EventKind::TriggerEnter : EventKind::TriggerStay, it->second.a, it->second.b, -1});
    }
    endUnseen(triggerPairs, EventKind::TriggerExit);

    for (size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        auto [it, fresh] = contactPairs.try_emplace(PairKey(*g.a, *g.b));
        if (fresh) it->second = PairRecord{g.a, g.b, step};
        // Done for sleeping pairs too, so falling asleep does not look like an exit.
        it->second.step = step;
        // Sleeping pairs stay in contact without reporting.
        if (fresh || g.awake)
            events.push_back({fresh ? EventKind::ContactEnter : EventKind::ContactStay, g.a, g.b, int(i)});
    }
    endUnseen(contactPairs, EventKind::ContactExit);

    // Contact events hold an index into groups, so groups and sortedPoints must stay as they are
    // until the last event is delivered.
    for (const Event& e : events) Deliver(e);
}

}  // namespace quill
