// Makes the physics components and the "physics" scene settings known.
#include "engine/physics/register_physics.h"

#include "engine/assets/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"

namespace quill {

// Defined beside what they register.
void RegisterPhysicsSettings();

void RegisterPhysics() {
    RegisterComponent<Rigidbody>();
    RegisterComponent<BoxCollider>();
    RegisterComponent<SphereCollider>();
    RegisterComponent<CapsuleCollider>();
    RegisterComponent<MeshCollider>();
    RegisterComponent<SpringJoint>();
    RegisterComponent<FixedJoint>();
    RegisterPhysicsSettings();
}

}  // namespace quill
