// Elevators and platforms: one step along their path every frame, scaled to 60 per second.
#include "game/world/movers.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collision.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/shell_ejection.h"

namespace quill {

namespace {
constexpr int kShellLayer = 12;

// Shared by the collision handlers of both movers. Anything that is not on the casing layer or has
// no QuillomarShellEjection is left where it landed, and so is a casing that lands while there is
// no pool. The casing's own RBPoolIndex goes to the pool with it.
void RecycleLandedShell(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other || other->layer() != kShellLayer) return;
    const QuillomarShellEjection* shell = other->GetComponent<QuillomarShellEjection>();
    QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
    if (shell && pool) pool->RecyclePooledObj(shell->RBPoolIndex, other);
}
}  // namespace

void QuillomarMovingElevator::OnCollisionEnter(const Collision& collision) { RecycleLandedShell(collision); }
void QuillomarMovingPlatform::OnCollisionEnter(const Collision& collision) { RecycleLandedShell(collision); }

void QuillomarMovingElevator::Start() {
    myTransform = &transform();
    pointA = transform().position();
    if (!pointB) {
        // Update reads pointB without a check, so the component has to be off before its first
        // frame when none is set.
        Log::Once(LogLevel::Warning, "QuillomarMovingElevator on '" + gameObject().path() + "' has no pointB");
        setEnabled(false);
    }
}

void QuillomarMovingElevator::Update() {
    const float height = myTransform->position().y;
    // Past an end the direction is assigned, not flipped, so an elevator still outside on the next
    // frame keeps heading back. Between the ends neither test holds and the last direction stands.
    if (height > pointA.y) direction = -1;
    else if (height < pointB->position().y) direction = 1;
    myTransform->Translate(Vector3(0, 60 * Time::deltaTime() * speed * direction, 0), Space::World);
}

void QuillomarMovingPlatform::Start() {
    myTransform = &transform();
    if (!pointA || !pointB) {
        Log::Once(LogLevel::Warning, "QuillomarMovingPlatform on '" + gameObject().path() + "' needs pointA and pointB");
        setEnabled(false);
    }
}

void QuillomarMovingPlatform::Update() {
    const float z = myTransform->position().z;
    if (z < pointA->position().z) direction = 1;
    else if (z > pointB->position().z) direction = -1;
    const float step = 60 * Time::deltaTime() * speed * direction;
    // x and z change by equal and opposite amounts, so a step of 0.1 covers about 0.14 metres
    // along the diagonal.
    myTransform->Translate(Vector3(-step, 0, step), Space::World);
}


}  // namespace quill
