// The weapon models the player's body holds in the third-person view.
#include "game/player/third_person_weapons.h"

#include "engine/assets/field_codecs.h"
#include "engine/render/renderers.h"

namespace quill {

// Binds each field name to its member pointer, first for one weapon row and then for the
// component's vector of rows, where a row's position is the weapon number.
void MultiDimensionalWeapons::Describe(Fields<MultiDimensionalWeapons>& f) {
    using M = MultiDimensionalWeapons;
    f("weaponObject", &M::weaponObject)("weaponObject2", &M::weaponObject2)("weaponObjectBack", &M::weaponObjectBack)
     ("muzzleFlashRenderer", &M::muzzleFlashRenderer)("muzzleSmokePos", &M::muzzleSmokePos)
     ("shellEjectPos", &M::shellEjectPos);
}

void QuillomarThirdPersonWeapons::Describe(Fields<QuillomarThirdPersonWeapons>& f) {
    f("thirdPersonWeaponModels", &QuillomarThirdPersonWeapons::thirdPersonWeaponModels);
}

}  // namespace quill
