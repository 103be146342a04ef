// The weapon models the player's body holds in the third-person view, one row per weapon
// number: in the right hand, in the left hand (a bow) and on the back.
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace quill {

class MeshRenderer;

struct MultiDimensionalWeapons {
    Ref<GameObject> weaponObject;       // held in the right hand
    Ref<GameObject> weaponObject2;      // held in the left hand, such as a bow
    Ref<GameObject> weaponObjectBack;   // carried on the back
    Ref<MeshRenderer> muzzleFlashRenderer;
    Ref<Transform> muzzleSmokePos;
    Ref<Transform> shellEjectPos;

    static void Describe(Fields<MultiDimensionalWeapons>& f);
};

class QuillomarThirdPersonWeapons : public Component {
public:
    std::vector<MultiDimensionalWeapons> thirdPersonWeaponModels;  // indexed by weapon number

    static void Describe(Fields<QuillomarThirdPersonWeapons>& f);
};

}  // namespace quill
