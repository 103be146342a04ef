// What a cast hit and what two touching colliders report to each other.
#pragma once

#include <vector>

#include "engine/math/math.h"

namespace quill {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// One point of a contact, seen from the receiver: normal points from the other collider
// towards this one; separation < 0 is penetration, in metres.
struct ContactPoint {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0;
};

// A contact between one of the receiver's colliders and another collider. gameObject and
// transform are the other collider's rigid body's when it has one, else its own.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    // Velocity of the other side minus the receiver's at the contact, before the step
    // that found it, in m/s.
    Vector3 relativeVelocity{0, 0, 0};
    std::vector<ContactPoint> contacts;  // empty on exit
    Vector3 impulse{0, 0, 0};            // total impulse the solver applied to the receiver, N s
};

struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    // Rays: from the origin to the point. Sweeps: how far the shape travelled. Metres.
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;  // the rigid body's transform when there is one
    GameObject* gameObject() const;  // the hit collider's own object
};

}  // namespace quill
