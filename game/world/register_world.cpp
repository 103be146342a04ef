// Makes the world objects' components (movers, consumables, small props, breakables, hazards
// and explosives) known to scenes.
#include "game/world/register_world.h"

#include "engine/assets/registry.h"
#include "game/world/breakable_object.h"
#include "game/world/consumables.h"
#include "game/world/drag_rigidbody.h"
#include "game/world/explosives.h"
#include "game/world/hazard_volumes.h"
#include "game/world/light_flicker.h"
#include "game/world/movers.h"

namespace quill {

// RegisterComponent is a template called once for each concrete class, so the header that declares
// the class has to be among the includes above. The calls take no arguments: the class alone
// selects what is registered. A component added to one of those headers therefore needs a line of
// its own here before scenes can use it.
void RegisterWorldObjects() {
    RegisterComponent<QuillomarMovingElevator>();
    RegisterComponent<QuillomarMovingPlatform>();
    RegisterComponent<QuillomarHealthPickup>();
    RegisterComponent<QuillomarFoodPickup>();
    RegisterComponent<QuillomarDrinkPickup>();
    RegisterComponent<QuillomarAppleFall>();
    RegisterComponent<QuillomarObjRandomSpawnChance>();
    RegisterComponent<QuillomarFenceRustle>();
    RegisterComponent<QuillomarFoliageRustle>();
    RegisterComponent<QuillomarLightFlicker>();
    RegisterComponent<QuillomarDragRigidbody>();
    RegisterComponent<QuillomarBreakableObject>();
    RegisterComponent<QuillomarDamageZone>();
    RegisterComponent<QuillomarInstantDeathCollider>();
    RegisterComponent<QuillomarElevatorCrushCollider>();
    RegisterComponent<QuillomarExplosiveObject>();
    RegisterComponent<QuillomarMineExplosion>();
}

}  // namespace quill
