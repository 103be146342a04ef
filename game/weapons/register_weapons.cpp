// Makes the weapons' components known to scenes.
#include "game/weapons/register_weapons.h"

#include "engine/assets/registry.h"
#include "game/weapons/fade_out_decals.h"
#include "game/weapons/gun_sway.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/pickups.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/weapon_behavior.h"
#include "game/weapons/weapon_effects.h"
#include "game/weapons/weapon_pivot.h"

namespace quill {

// Registers the component types one template call at a time with the engine's registry. No name or
// option is passed, so the template argument alone says which type is meant, and including a
// component's header does not register it: a type needs its own line here. The function takes
// nothing, returns nothing and keeps no state between calls.
void RegisterWeapons() {
    RegisterComponent<QuillomarObjectPool>();
    RegisterComponent<QuillomarTempAudioTimer>();
    RegisterComponent<QuillomarWeaponEffects>();
    RegisterComponent<QuillomarFadeOutDecals>();
    RegisterComponent<QuillomarPlayerWeapons>();
    RegisterComponent<QuillomarWeaponBehavior>();
    RegisterComponent<QuillomarIronsights>();
    RegisterComponent<QuillomarGunSway>();
    RegisterComponent<QuillomarWeaponPivot>();
    RegisterComponent<QuillomarWeaponPickup>();
    RegisterComponent<QuillomarAmmoPickup>();
    RegisterComponent<QuillomarWeaponSpawn>();
    RegisterComponent<QuillomarArrowObject>();
    RegisterComponent<QuillomarGrenadeObject>();
}

}  // namespace quill
