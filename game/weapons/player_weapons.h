// The weapons the player carries, in their order: which one is in hand, the switch that
// lowers the old and raises the new, cycling, picking by number, holstering, dropping, the
// grenade display, the death drop and the shop weapon given at level start.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"

namespace quill {

class Animator;
class AudioClip;
class AudioSource;
class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarInputControl;
class QuillomarIronsights;
class QuillomarWeaponBehavior;

class QuillomarPlayerWeapons : public Component {
public:
    std::vector<Ref<GameObject>> weaponOrder;   // position 0 is the empty hands
    std::vector<Ref<GameObject>> grenadeOrder;  // the grenade weapons, in cycling order
    int firstWeapon = 0;      // selected at start when owned
    int backupWeapon = 1;     // never dropped, never counted against the limit
    int maxWeapons = 10;      // carry limit, enforced by the pickups
    int totalWeapons = 0;
    int currentWeapon = 0;
    Ref<QuillomarWeaponBehavior> CurrentWeaponBehaviorComponent;
    std::vector<Ref<QuillomarWeaponBehavior>> weaponBehaviors;
    int currentGrenade = 0;
    int grenadeWeapon = 0;
    Ref<QuillomarWeaponBehavior> GrenadeWeaponBehaviorComponent;
    int prevWepToGrenIndex = 0;
    float switchTime = -16;   // game time the last switch began
    bool switching = false;   // within 0.87 s of switchTime
    float sprintSwitchTime = -16;
    bool sprintSwitching = false;
    bool displayingGrenade = false;
    float grenDisplayTime = -16;
    bool dropWeapon = false;  // a weapon was just dropped: the next frame cycles on
    bool deadDropped = false;
    bool pullGrenadeState = false;
    bool grenadeThrownState = false;
    bool offhandThrowActive = false;
    bool cameraToggleState = false;
    float cameraToggleTime = 0;
    Asset<AudioClip> changesnd;
    std::vector<Ref<AudioSource>> aSources;
    Ref<AudioSource> aSource;  // switch sound, added to the player
    bool audioPaused = false;
    Color waterMuzzleFlashColor{0.3f, 0.45f, 0.5f, 1};
    Ref<Transform> sunLightObj;
    Color shadeColor{0.5f, 0.5f, 0.5f, 1};
    float shellParentTime = 0.5f, shellDzParentTime = 0.1f, shellBtParentTime = 0.2f;

    // --- references, found at start ---
    Ref<GameObject> playerObj;
    Ref<GameObject> cameraObj;
    Ref<Transform> mainCamTransform;
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarIronsights> IronsightsComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<Animator> CameraAnimatorComponent;

    static void Describe(Fields<QuillomarPlayerWeapons>& f);

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // The only way the current weapon changes.
    Routine SelectWeapon(int index, bool isOffhandThrow = false, bool endOffhandThrow = false);
    // Starts SelectWeapon as the routine "SelectWeapon".
    void StartSelect(int index, bool isOffhandThrow = false, bool endOffhandThrow = false);
    void DropWeapon(int weapon);
    void UpdateTotalWeapons();
    Routine DisplayGrenadeSwitch();
    void GiveAllWeaponsAndAmmo();

    // The component of the weapon at a position, or null.
    QuillomarWeaponBehavior* WeaponAt(int index) const;
    // Makes the weapon at a position owned and adds cartridges to its reserve (capped);
    // for pickups. False when there is no such weapon.
    bool GiveWeapon(int index, int ammoToAdd);
    bool GiveAmmo(int index, int ammoToAdd);

private:
    void HandleInput();
    void SelectPrevious();
    void SelectNext();
    void SelectByNumber();
    bool Candidate(int i, bool skipBackup) const;
};

}  // namespace quill
