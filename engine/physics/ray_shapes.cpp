/*
 * Casts a world-space segment through a Bullet world, solving boxes with slab tests and spheres
 * and capsules with quadratics. RayTestWorld hands a RayVisit to the broadphase, which calls
 * process for objects whose bounds the ray meets. Those that pass the callback's filter go to
 * RayAgainstShape, which moves the ray into the shape's frame, rejects a start inside it and picks
 * a solver. Shapes answered Other go to Bullet's rayTestSingle. The solvers rely on a start
 * outside the shape, so the inside tests must run first.
 */
#include "engine/physics/ray_shapes.h"

#include <cmath>

namespace quill {
namespace {

// RayBox compares this with a length, the other two solvers with squared lengths, where it means
// about 1e-6 units.
constexpr btScalar kParallel = btScalar(1e-12);

// Entry of a ray a + t d (t in [0, 1]) into the box |p_i| <= h_i; a starts outside it.
bool RayBox(const btVector3& h, const btVector3& a, const btVector3& d, btScalar& t, btVector3& n) {
    // The ray is in the box while it is between the planes of all three axes, so enter keeps the
    // latest entry and leave the earliest exit. With h.x = 1, a.x = -3 and d.x = 4, the x planes
    // give 0.5 and 1, and the normal is -x.
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < kParallel) {
            // Parallel to these planes: between them the axis sets no limit, outside them no t can
            // hit.
            if (a[i] < -h[i] || a[i] > h[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t0 = (-h[i] - a[i]) * inv, t1 = (h[i] - a[i]) * inv;
        btScalar s = -1;  // entering through the face facing -d
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
        // Also catches a box behind the start, whose leave falls below 0.
        if (enter > leave) return false;
    }
    if (axis < 0) return false;  // entered at t = 0: the start is on the surface
    t = enter;
    n.setValue(0, 0, 0);
    n[axis] = side;
    return true;
}

// Smallest t in [0, 1] where a + t d meets the sphere of radius r about c; a starts outside.
bool RaySphere(const btVector3& c, btScalar r, const btVector3& a, const btVector3& d, btScalar& t) {
    const btVector3 m = a - c;
    const btScalar dd = d.dot(d);
    if (dd < kParallel) return false;
    // Half-b form of dd t^2 + 2 b t + k = 0. A start outside makes k positive, so real roots share
    // a sign and the smaller is the entry.
    const btScalar b = m.dot(d), k = m.dot(m) - r * r;
    if (b > 0) return false;  // heading away from the centre
    const btScalar disc = b * b - dd * k;
    if (disc < 0) return false;
    const btScalar root = (-b - std::sqrt(disc)) / dd;
    if (root < 0 || root > 1) return false;
    t = root;
    return true;
}

// A capsule along axis u: the segment from -hh to hh on it, grown by r.
bool RayCapsule(int u, btScalar hh, btScalar r, const btVector3& a, const btVector3& d, btScalar& t, btVector3& n) {
    // Beyond the valid range of t, so it means no hit yet.
    btScalar best = 2;
    // The side: the infinite cylinder about u, entered between the end caps.
    const int v = (u + 1) % 3, w = (u + 2) % 3;
    const btScalar qa = d[v] * d[v] + d[w] * d[w];
    if (qa > kParallel) {
        const btScalar qb = a[v] * d[v] + a[w] * d[w];
        const btScalar qc = a[v] * a[v] + a[w] * a[w] - r * r;
        const btScalar disc = qb * qb - qa * qc;
        if (qb < 0 && disc >= 0) {
            const btScalar root = (-qb - std::sqrt(disc)) / qa;
            const btScalar along = a[u] + root * d[u];
            // Past the segment's ends the point is on the infinite cylinder but not on the
            // capsule; the end spheres decide there.
            if (root >= 0 && root <= 1 && along >= -hh && along <= hh) {
                best = root;
                n.setValue(0, 0, 0);
                n[v] = a[v] + root * d[v];
                n[w] = a[w] + root * d[w];
            }
        }
    }
    // The two end spheres.
    for (btScalar end : {-hh, hh}) {
        btVector3 c(0, 0, 0);
        c[u] = end;
        btScalar root = 0;
        if (RaySphere(c, r, a, d, root) && root < best) {
            best = root;
            n = a + d * root - c;
        }
    }
    if (best > 1) return false;
    t = best;
    return true;
}

bool InsideCapsule(int u, btScalar hh, btScalar r, const btVector3& p) {
    // Takes away the nearest point of the segment: with hh = 1, 1.5 along u becomes 0.5 and 0.4
    // becomes 0.
    btVector3 q = p;
    q[u] = q[u] > hh ? q[u] - hh : q[u] < -hh ? q[u] + hh : 0;
    return q.length2() <= r * r;
}

// Bullet's world ray walk (btSingleRayCallback), with the closed-form shapes answered here.
struct RayVisit : btBroadphaseRayCallback {
    RayVisit(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb)
        : from(from), to(to), cb(cb) {
        fromT.setIdentity();
        fromT.setOrigin(from);
        toT.setIdentity();
        toT.setOrigin(to);
        // The broadphase culls bounds with the base fields set below. A zero component gets a huge
        // inverse instead of a division by zero, and m_lambda_max comes out as the ray's length
        // because dir is a unit vector.
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[unsigned(i)] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (cb.m_closestHitFraction == btScalar(0)) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
        btScalar fraction = 0;
        btVector3 normal;
        switch (RayAgainstShape(*o->getCollisionShape(), o->getWorldTransform(), from, to, fraction, normal)) {
            case ShapeRay::Hit:
                // A closest-hit callback lowers m_closestHitFraction as it accepts hits, so
                // farther ones are dropped here.
                if (fraction < cb.m_closestHitFraction) {
                    btCollisionWorld::LocalRayResult r(o, nullptr, normal, fraction);
                    cb.addSingleResult(r, true);
                }
                break;
            case ShapeRay::Miss: break;
            case ShapeRay::Other:
                btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
                break;
        }
        return true;
    }

    btVector3 from, to;
    btTransform fromT, toT;
    btCollisionWorld::RayResultCallback& cb;
};

}  // namespace

ShapeRay RayAgainstShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                         const btVector3& to, btScalar& fraction, btVector3& normal) {
    const int type = shape.getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE)
        return ShapeRay::Other;
    if (!(shape.getLocalScaling() == btVector3(1, 1, 1))) return ShapeRay::Other;
    const btTransform inv = pose.inverse();
    const btVector3 a = inv * from;
    // Left unnormalised, so t is the same fraction of the ray as in world space.
    const btVector3 d = inv * to - a;
    btScalar t = 0;
    btVector3 n(0, 0, 0);
    bool hit = false;
    if (type == BOX_SHAPE_PROXYTYPE) {
        const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        if (std::fabs(a.x()) <= h.x() && std::fabs(a.y()) <= h.y() && std::fabs(a.z()) <= h.z()) return ShapeRay::Miss;
        hit = RayBox(h, a, d, t, n);
    } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
        if (a.length2() <= r * r) return ShapeRay::Miss;
        hit = RaySphere(btVector3(0, 0, 0), r, a, d, t);
        n = a + d * t;
    } else {
        const auto& c = static_cast<const btCapsuleShape&>(shape);
        const int u = c.getUpAxis();
        if (InsideCapsule(u, c.getHalfHeight(), c.getRadius(), a)) return ShapeRay::Miss;
        hit = RayCapsule(u, c.getHalfHeight(), c.getRadius(), a, d, t, n);
    }
    // A zero radius can give a zero normal, which normalized() could not scale.
    if (!hit || n.length2() <= btScalar(0)) return ShapeRay::Miss;
    fraction = t;
    normal = (pose.getBasis() * n).normalized();
    return ShapeRay::Hit;
}

void RayTestWorld(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& callback) {
    RayVisit visit(from, to, callback);
    world.getBroadphase()->rayTest(from, to, visit);
}

}  // namespace quill
