// Monster triggers and item traps.
#include "game/npc/monster_trigger.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace quill {

namespace {
// Listed objects are deactivated in Start and activated together once, either by the player
// entering a volume or by a call to ActivateObject. Both components go through SetAllActive, which
// passes over empty references, and both guard the activation with their own fired_ flag.
void SetAllActive(const std::vector<Ref<GameObject>>& objects, bool active) {
    for (const Ref<GameObject>& o : objects)
        if (GameObject* object = o.get()) object->SetActive(active);
}
}  // namespace

void QuillomarMonsterTrigger::Describe(Fields<QuillomarMonsterTrigger>& f) {
    f("npcsToTrigger", &QuillomarMonsterTrigger::npcsToTrigger);
}

void QuillomarMonsterTrigger::Start() { SetAllActive(npcsToTrigger, false); }

void QuillomarMonsterTrigger::OnTriggerEnter(Collider& other) {
    if (fired_ || !other.gameObject().CompareTag("Player")) return;
    // Set before the objects are activated, so a second collider of the player returns at the
    // check above.
    fired_ = true;
    SetAllActive(npcsToTrigger, true);  // the characters start as they are enabled
    world().Destroy(&gameObject());
}

void QuillomarMonsterItemTrap::Describe(Fields<QuillomarMonsterItemTrap>& f) {
    f("npcsToTrigger", &QuillomarMonsterItemTrap::npcsToTrigger);
    f.operation("ActivateObject", &QuillomarMonsterItemTrap::ActivateObject);
}

void QuillomarMonsterItemTrap::Start() { SetAllActive(npcsToTrigger, false); }

void QuillomarMonsterItemTrap::ActivateObject() {
    if (fired_) return;
    // The trap stays in the scene after use, so this flag alone makes later calls do nothing.
    fired_ = true;
    SetAllActive(npcsToTrigger, true);
}

}  // namespace quill
