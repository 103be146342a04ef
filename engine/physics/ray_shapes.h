// Rays against boxes, spheres and capsules solved in closed form. Bullet casts a ray at any
// convex shape by iterating towards it (most of a sight ray's cost); these three have exact
// answers. A ray that starts inside a shape does not hit it, as with Bullet's cast.
#pragma once

#include <btBulletCollisionCommon.h>

namespace quill {

enum class ShapeRay { Miss, Hit, Other };

// The ray from..to (world space) against shape placed at pose: on Hit, fraction along it in
// [0, 1] and the outward normal in world space. Other: not one of the three (a mesh, a hull,
// a compound or a scaled shape): ask Bullet.
ShapeRay RayAgainstShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                         const btVector3& to, btScalar& fraction, btVector3& normal);

// Bullet's closest-ray and all-hits walk over the broadphase, with the three shapes above
// answered in closed form and every other shape by Bullet's own ray test. Reports to the
// callback exactly as btCollisionWorld::rayTest does.
void RayTestWorld(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& callback);

}  // namespace quill
