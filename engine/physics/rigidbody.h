// A rigid body: the physics moves its object (and the colliders it owns) under forces,
// gravity and contacts, or follows the object when kinematic.
//
// Pose: writing the object's transform teleports the body at the next sync (velocity is
// kept; a kinematic body gets no velocity from it). Kinematic bodies moved by
// MovePosition/MoveRotation travel there during the next step and push what they meet.
// After each step a dynamic body writes its pose back to its transform.
//
// Forces in every mode accumulate and are applied by the next physics step, so velocity()
// reads the value from before them until then.
#pragma once

#include <memory>

#include "engine/assets/fields.h"
#include "engine/core/component.h"

namespace quill {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

template <> struct EnumNames<RigidbodyInterpolation> {
    static constexpr const char* names[] = {"None", "Interpolate", "Extrapolate"};
};
template <> struct EnumNames<CollisionDetectionMode> {
    static constexpr const char* names[] = {"Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative"};
};

struct BodyState;

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1;                 // kg, > 0
    float drag = 0;                 // 1/s, >= 0: each step v <- v / (1 + drag * dt)
    float angularDrag = 0.05f;      // 1/s, >= 0, applied to spin the same way
    float maxAngularVelocity = 7;   // rad/s, > 0
    bool useGravity = true;
    bool isKinematic = false;       // moved only by its transform or MovePosition
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;  // stored; poses are not interpolated
    // Any continuous mode sweeps a fast body of one collider so it cannot pass through walls.
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    bool freezeRotationX = false;   // world axes
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    bool detectCollisions = true;   // false: no contacts or triggers (casts still hit it)
    bool neverSleep = false;        // keeps contact stay events coming while at rest

    static void Describe(Fields<Rigidbody>& f) {
        f("mass", &Rigidbody::mass).above(0)("drag", &Rigidbody::drag).min(0)("angularDrag", &Rigidbody::angularDrag).min(0)
         ("maxAngularVelocity", &Rigidbody::maxAngularVelocity).above(0)("useGravity", &Rigidbody::useGravity)
         ("isKinematic", &Rigidbody::isKinematic)("interpolation", &Rigidbody::interpolation)
         ("collisionDetectionMode", &Rigidbody::collisionDetectionMode)("freezeRotationX", &Rigidbody::freezeRotationX)
         ("freezeRotationY", &Rigidbody::freezeRotationY)("freezeRotationZ", &Rigidbody::freezeRotationZ)
         ("detectCollisions", &Rigidbody::detectCollisions)("neverSleep", &Rigidbody::neverSleep);
    }

    void setFreezeRotation(bool freeze) { freezeRotationX = freezeRotationY = freezeRotationZ = freeze; }
    bool freezeRotation() const { return freezeRotationX && freezeRotationY && freezeRotationZ; }

    // m/s and rad/s, world space. Writes wake the body; a kinematic body ignores them.
    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& w);
    // Velocity of the body at a world point, m/s.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    // Force: N; Acceleration: m/s^2; Impulse: N s; VelocityChange: m/s. World space.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // In the body's own axes.
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // Torque: N m (Force), rad/s^2 (Acceleration), N m s (Impulse), rad/s (VelocityChange).
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    // A push away from centre, falling off linearly to 0 at radius (0: no fall-off), measured
    // to the centre of mass. The direction starts upwardsModifier metres below centre.
    void AddExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // Where the next step takes the body: a kinematic body travels there, a dynamic one jumps.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    // The body's pose (its object's pose); the setters teleport at once.
    Vector3 position() const;
    Quaternion rotation() const;
    void setPosition(const Vector3& p);
    void setRotation(const Quaternion& q);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    // Centre of mass in world space (follows the colliders when they are added or removed).
    Vector3 centerOfMass() const;

    void OnEnable() override;
    void OnDisable() override;

    BodyState* physicsState() const { return state_.get(); }

private:
    std::unique_ptr<BodyState> state_;  // Bullet body, compound and the forces waiting for the next step
};

}  // namespace quill
