// The weapons the player carries, in their order: which one is in hand, the switch that
// lowers the old and raises the new, cycling, picking by number, holstering, dropping, the
// grenade display, the death drop and the shop weapon given at level start.
#include "game/weapons/player_weapons.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/renderers.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"
#include "game/weapons/gun_sway.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

void QuillomarPlayerWeapons::Describe(Fields<QuillomarPlayerWeapons>& f) {
    using P = QuillomarPlayerWeapons;
    f("weaponOrder", &P::weaponOrder)("grenadeOrder", &P::grenadeOrder)("firstWeapon", &P::firstWeapon)
     ("backupWeapon", &P::backupWeapon)("maxWeapons", &P::maxWeapons)("totalWeapons", &P::totalWeapons)
     ("currentWeapon", &P::currentWeapon)("CurrentWeaponBehaviorComponent", &P::CurrentWeaponBehaviorComponent)
     ("weaponBehaviors", &P::weaponBehaviors)("currentGrenade", &P::currentGrenade)("grenadeWeapon", &P::grenadeWeapon)
     ("GrenadeWeaponBehaviorComponent", &P::GrenadeWeaponBehaviorComponent)
     ("prevWepToGrenIndex", &P::prevWepToGrenIndex)("switchTime", &P::switchTime)("switching", &P::switching)
     ("sprintSwitchTime", &P::sprintSwitchTime)("sprintSwitching", &P::sprintSwitching)
     ("displayingGrenade", &P::displayingGrenade)("grenDisplayTime", &P::grenDisplayTime)("dropWeapon", &P::dropWeapon)
     ("deadDropped", &P::deadDropped)("pullGrenadeState", &P::pullGrenadeState)
     ("grenadeThrownState", &P::grenadeThrownState)("offhandThrowActive", &P::offhandThrowActive)
     ("cameraToggleState", &P::cameraToggleState)("cameraToggleTime", &P::cameraToggleTime)("changesnd", &P::changesnd)
     ("aSources", &P::aSources)("aSource", &P::aSource)("audioPaused", &P::audioPaused)
     ("waterMuzzleFlashColor", &P::waterMuzzleFlashColor)("sunLightObj", &P::sunLightObj)
     ("shadeColor", &P::shadeColor)("shellParentTime", &P::shellParentTime)
     ("shellDzParentTime", &P::shellDzParentTime)("shellBtParentTime", &P::shellBtParentTime)
     ("playerObj", &P::playerObj)("cameraObj", &P::cameraObj)("mainCamTransform", &P::mainCamTransform)
     ("InputComponent", &P::InputComponent)("FPSWalkerComponent", &P::FPSWalkerComponent)
     ("FPSPlayerComponent", &P::FPSPlayerComponent)("IronsightsComponent", &P::IronsightsComponent)
     ("CameraControlComponent", &P::CameraControlComponent)("CameraAnimatorComponent", &P::CameraAnimatorComponent);
    f.operation("GiveAllWeaponsAndAmmo", &P::GiveAllWeaponsAndAmmo)
     .operation("UpdateTotalWeapons", &P::UpdateTotalWeapons)
     .operation("DropWeapon", &P::DropWeapon);
}


// Accepts any index and returns null for one outside the order, an empty slot or an object without
// the behavior. Callers pass saved and configured numbers without checking them first.
QuillomarWeaponBehavior* QuillomarPlayerWeapons::WeaponAt(int index) const {
    if (index < 0 || index >= int(weaponOrder.size())) return nullptr;
    GameObject* object = weaponOrder[size_t(index)].get();
    return object ? object->GetComponent<QuillomarWeaponBehavior>() : nullptr;
}

// --- start-up ---------------------------------------------------------------------------

void QuillomarPlayerWeapons::Start() {
    if (GameObject* cam = world().FindWithTag("MainCamera")) {
        mainCamTransform = &cam->transform();
        CameraControlComponent = cam->GetComponent<QuillomarCameraControl>();
        CameraAnimatorComponent = cam->GetComponent<Animator>();
        // The camera's parent is the rig.
        if (Transform* rig = cam->transform().parent()) cameraObj = &rig->gameObject();
    }
    if (CameraControlComponent) playerObj = CameraControlComponent->playerObj;
    if (GameObject* player = playerObj.get()) {
        InputComponent = player->GetComponent<QuillomarInputControl>();
        FPSWalkerComponent = player->GetComponent<QuillomarFPSRigidBodyWalker>();
        FPSPlayerComponent = player->GetComponent<QuillomarFPSPlayer>();
        IronsightsComponent = player->GetComponent<QuillomarIronsights>();
        // A source of its own on the player, heard without position, for the switch sound.
        aSource = player->AddComponent<AudioSource>();
        aSource->playOnAwake = false;
        aSource->spatialBlend = 0;
    }
    if (weaponOrder.empty()) {
        Log::Once(LogLevel::Error, "QuillomarPlayerWeapons on '" + gameObject().path() +
                                       "': the weapon order is empty; the player carries nothing.");
        // With nothing to select, the component turns itself off and skips the rest of the setup.
        setEnabled(false);
        return;
    }
    weaponBehaviors.clear();
    // Collected from the children and not from weaponOrder. GiveAllWeaponsAndAmmo goes through
    // this list.
    for (QuillomarWeaponBehavior* w : gameObject().GetComponentsInChildren<QuillomarWeaponBehavior>(true))
        weaponBehaviors.emplace_back(w);
    aSources.clear();
    for (AudioSource* s : gameObject().GetComponents<AudioSource>()) aSources.emplace_back(s);

    // Makes each weapon's number equal its position, so that the number can be passed to
    // StartSelect, as the grenade button does.
    for (size_t i = 0; i < weaponOrder.size(); ++i)
        if (QuillomarWeaponBehavior* w = WeaponAt(int(i))) w->weaponNumber = int(i);
    // Set before the first selection because SelectWeapon takes this as the old weapon to put
    // away.
    CurrentWeaponBehaviorComponent = WeaponAt(firstWeapon);

    // The shop's weapon comes with the level.
    const int shopWeapon = keys::Guns.Get() + 1;
    // The saved number is one less than the position, as position 0 is the empty hands: a saved 2
    // gives position 3. A position outside the order gives nothing.
    if (QuillomarWeaponBehavior* bought = WeaponAt(shopWeapon)) {
        bought->haveWeapon = true;
        StartSelect(shopWeapon);
    }
    const QuillomarWeaponBehavior* first = WeaponAt(firstWeapon);
    // Checked after the shop's weapon is given, so a bought weapon that is also the first one
    // counts as carried. Otherwise the player starts with position 0.
    StartSelect(first && first->haveWeapon ? firstWeapon : 0);

    // The backup weapon stays with the player: the drop key refuses it and it takes up no place
    // under the carry limit.
    if (QuillomarWeaponBehavior* backup = WeaponAt(backupWeapon)) {
        backup->droppable = false;
        backup->addsToTotalWeaps = false;
    }
    // Follows the backup's change, or the backup would still be counted.
    UpdateTotalWeapons();

    // A light set in the scene is kept. Otherwise the first enabled directional light found serves
    // as the sun.
    if (!sunLightObj)
        for (Light* light : world().FindObjectsOfType<Light>())
            if (light->type == LightType::Directional && light->enabled()) {
                sunLightObj = &light->transform();
                break;
            }
}

// Runs the switch as a routine because it waits partway. The request may still be turned down by
// the checks at its beginning.
void QuillomarPlayerWeapons::StartSelect(int index, bool isOffhandThrow, bool endOffhandThrow) {
    StartRoutine("SelectWeapon", SelectWeapon(index, isOffhandThrow, endOffhandThrow));
}

// --- switching ----------------------------------------------------------------------------

Routine QuillomarPlayerWeapons::SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
    // The switch has two halves: the old weapon is released and lowered, then after a short wait
    // the other weapons are deactivated and the new one is activated and raised.
    QuillomarWeaponBehavior* target = WeaponAt(index);
    QuillomarWeaponBehavior* old = CurrentWeaponBehaviorComponent.get();
    Animator* oldAnimator = old ? old->GetComponent<Animator>() : nullptr;
    // Cleared ahead of the checks, so even a refused request ends the automatic pick of a next
    // weapon after a drop.
    dropWeapon = false;
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!target) co_return;
    // Refuses a weapon that is not carried (position 0 is exempt), one left out of cycling unless
    // it is for an offhand throw, and any switch while the weapon is hidden or pullGrenadeState is
    // set.
    if ((!target->haveWeapon && index != 0) || (!target->cycleSelect && !isOffhandThrow) ||
        (walker && walker->hideWeapon) || pullGrenadeState)
        co_return;

    // The empty hands count as carried only while nothing else is chosen, which keeps Candidate
    // from offering them during cycling.
    if (index != 0)
        if (QuillomarWeaponBehavior* hands = WeaponAt(0)) hands->haveWeapon = false;
    // Aiming ends with the switch and does not carry over to the new weapon.
    if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->zoomed = false;
    // Its lights go dark, but it remembers whether they were on for when it comes back.
    if (old && old->useLight) old->SetLightParts(false);

    QuillomarIronsights* sights = IronsightsComponent.get();
    if (old) {
        // A reload that loads shell by shell is broken off midway, so its animator is sent back to
        // neutral and its count of loaded shells starts over.
        if (old->doReload && old->IsShellByShell() && old->reloading()) {
            if (Animator* anim = old->WeaponAnimatorComponent.get()) anim->SetTrigger("Neutral");
            old->bulletsReloaded = 0;
        }
        old->StopRoutine("Reload");
    }
    // The reload stopped above can no longer clear this shared flag, and the new weapon would seem
    // to be reloading.
    if (sights) sights->reloading = false;

    // Starts the 0.87 second window during which switching is true and HandleInput takes no input.
    switchTime = Time::time();
    const float levelTime = Time::timeSinceLevelLoad();
    // No sound or camera motion for the selections made at level start, for offhand throws, or
    // while a grenade is on display.
    if (levelTime > 1 && !isOffhandThrow && !displayingGrenade) {
        if (AudioSource* s = aSource.get(); s && changesnd) s->PlayOneShot(changesnd, 1);
        if (Animator* cam = CameraAnimatorComponent.get()) {
            cam->speed = 1;
            cam->SetTrigger("CamSwitch");
        }
    }
    // Read once before the wait, so the old weapon's way out and the new one's way in use the same
    // pose.
    const bool sprintPose = walker && (walker->canRun || walker->proneMove);
    if (old && old->gameObject().activeSelf() && oldAnimator) {
        if (sprintPose) {
            oldAnimator->SetTrigger("SprintBack");
            old->sprintAnimState = true;
        } else {
            oldAnimator->SetTrigger("Switch");
        }
    }
    // During the first two seconds of a level nothing is lowered and there is no wait, so the
    // starting weapon is in place at once.
    if (levelTime > 2) {
        // The iron sights add this offset to the weapon's target height. An upright weapon needs
        // 1.2 metres to leave the view, where others need 0.4.
        if (sights) sights->switchMove = old && old->verticalWeapon && !isOffhandThrow ? -1.2f : -0.4f;
        // Gives the old weapon time to sink before the loop below deactivates it.
        co_await WaitForSeconds{0.2f};
    }

    // Goes through the whole order and not just the old weapon, so that one weapon object is left
    // active whatever was active before.
    for (size_t i = 0; i < weaponOrder.size(); ++i) {
        GameObject* object = weaponOrder[i].get();
        QuillomarWeaponBehavior* weapon = WeaponAt(int(i));
        if (!object || !weapon) continue;
        if (int(i) != index) {
            if (object->activeSelf()) {
                if (Animator* anim = object->GetComponent<Animator>()) anim->SetTrigger("SprintBack");
                if (CurrentWeaponBehaviorComponent) CurrentWeaponBehaviorComponent->sprintAnimState = true;
            }
            weapon->sprintState = true;
            object->SetActive(false);
            if (weaponOrder.size() > 1)
                if (GameObject* second = weaponOrder[1].get()) second->transform().setPosition(transform().position());
            continue;
        }
        // The iron sights, the hub and the camera control each keep their own reference to the
        // weapon in hand. They are all updated before the object is activated, so none of them
        // works with the old weapon once the new one runs.
        if (sights) {
            sights->gunObj = object;
            sights->gun = &object->transform();
            sights->WeaponBehaviorComponent = weapon;
        }
        if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->WeaponBehaviorComponent = weapon;
        if (QuillomarCameraControl* cam = CameraControlComponent.get()) cam->CurrentWeaponBehaviorComponent = weapon;
        CurrentWeaponBehaviorComponent = weapon;
        object->SetActive(true);
        if (endOffhandThrow) {
            weapon->isOffhandThrow = true;
            // Backdating by half a second shortens the lock on input: 0.87 - 0.5 leaves 0.37
            // seconds after an offhand throw.
            switchTime = Time::time() - 0.5f;
        }
        // Refreshed here so that InitializeWeapon runs with the current value. After a normal wait
        // of 0.2 seconds it is still true, as 0.2 is below 0.87.
        switching = Time::time() < switchTime + 0.87f;
        weapon->InitializeWeapon();
        // Changes only now, so during the wait currentWeapon still names the old weapon.
        currentWeapon = index;
        // It starts below the view and the iron sights raise it into place. They leave the
        // empty hands where they are, so lowering those would add up on every selection.
        if (!weapon->unarmed) {
            Vector3 p = object->transform().localPosition();
            // A resting height of -0.1 becomes -0.5.
            p.y = p.y * 2 - 0.3f;
            object->transform().setLocalPosition(p);
        }
        if (Animator* anim = object->GetComponent<Animator>()) {
            // Beyond the first two seconds the lowering offset is taken back, which lets the iron
            // sights bring the weapon up. Earlier it was never lowered and goes straight to idle.
            if (Time::timeSinceLevelLoad() > 2) {
                if (sights) sights->switchMove = 0;
                if (sprintPose) {
                    anim->SetTrigger("SprintBack");
                    weapon->sprintAnimState = true;
                } else {
                    anim->SetTrigger("SwitchReverse");
                }
            } else {
                anim->SetTrigger("IdleForward");
            }
        } else if (sights && Time::timeSinceLevelLoad() > 2) {
            // A weapon without an animator needs its offset taken back as well, or it would stay
            // below the view.
            sights->switchMove = 0;
        }
    }
}

// Counts from position 1, so the empty hands never take a place, and leaves out weapons such as
// the backup that do not add to the total. Must be called after any change of haveWeapon.
void QuillomarPlayerWeapons::UpdateTotalWeapons() {
    totalWeapons = 0;
    for (size_t i = 1; i < weaponOrder.size(); ++i)
        if (const QuillomarWeaponBehavior* w = WeaponAt(int(i)); w && w->haveWeapon && w->addsToTotalWeaps)
            ++totalWeapons;
}

// Takes the weapon away, throws its pickup into the world and chooses what comes next. It does not
// look at droppable, so callers that care must check it first.
void QuillomarPlayerWeapons::DropWeapon(int weapon) {
    QuillomarWeaponBehavior* dropped = WeaponAt(weapon);
    if (!dropped || !dropped->haveWeapon) return;
    // Cleared before the recount and the next selection, so neither still sees the dropped weapon.
    dropped->haveWeapon = false;
    if (aSources.size() > 1 && aSources[1]) aSources[1]->Stop();

    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const QuillomarInputControl* in = InputComponent.get();
    const bool dead = hub && hub->hitPoints < 1;
    const float moveY = in ? in->moveY : 0;
    // Walking forward throws harder so that the player does not run into the pickup: alive it is 8
    // forward, 4 standing and 2 backward, dead it is 4 forward and 2 otherwise.
    const float strength = dead ? (moveY > 0 ? 4.0f : 2.0f) : moveY > 0 ? 8.0f : moveY < 0 ? 2.0f : 4.0f;

    // Asks HandleInput to move on to the next weapon. The empty hands do not trigger this, and the
    // backup does so only on death.
    if (currentWeapon != 0 && (dead || currentWeapon != backupWeapon)) dropWeapon = true;
    UpdateTotalWeapons();

    // Without a pickup object, a player or a camera the weapon is simply gone.
    if (GameObject* pickup = dropped->weaponDropObj.get(); pickup && playerObj && mainCamTransform) {
        const Transform& player = playerObj->transform();
        const bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
        // In third person the camera is away from the body, so the throw starts at the player's
        // position. Either way it begins a quarter metre ahead and a quarter metre lower.
        const Vector3 from = (thirdPerson ? player.position() : mainCamTransform->position()) +
                             player.forward() * 0.25f - vec3::up * 0.25f;
        GameObject* copy = world().Instantiate(*pickup, from, mainCamTransform->rotation());
        if (Rigidbody* body = copy ? copy->GetComponent<Rigidbody>() : nullptr) {
            body->AddForce(player.forward() * strength, ForceMode::Impulse);
            // Each of the two spins takes its direction at random, so that dropped weapons do not
            // all tumble alike.
            const float spinUp = Random::value() > 0.5f ? 7.0f : -7.0f;
            const float spinRight = Random::value() > 0.5f ? 7.0f : -7.0f;
            body->AddTorque(copy->transform().up() * spinUp, ForceMode::Impulse);
            body->AddTorque(copy->transform().right() * spinRight, ForceMode::Impulse);
        }
    }

    if (!dead) {
        // With weapons left the next frame's cycling picks one.
        if (totalWeapons > 0 || currentWeapon == 0 || currentWeapon == backupWeapon) return;
        // Nothing that counts is left, so the backup comes to hand if it is carried, and the empty
        // hands otherwise.
        const QuillomarWeaponBehavior* backup = WeaponAt(backupWeapon);
        StartSelect(backup && backup->haveWeapon && hub && hub->hitPoints > 1 ? backupWeapon : 0);
    } else {
        StartSelect(0);
    }
}

// Shows the chosen grenade for a second, then returns to the weapon held before. Passing
// endOffhandThrow makes that return lock input for a shorter time.
Routine QuillomarPlayerWeapons::DisplayGrenadeSwitch() {
    co_await WaitForSeconds{1};
    StartSelect(prevWepToGrenIndex, false, true);
}

void QuillomarPlayerWeapons::GiveAllWeaponsAndAmmo() {
    for (const Ref<QuillomarWeaponBehavior>& w : weaponBehaviors)
        if (QuillomarWeaponBehavior* weapon = w.get()) {
            weapon->haveWeapon = true;
            weapon->ammo = weapon->maxAmmo;
        }
    UpdateTotalWeapons();
}

// Also works for a weapon already carried, which just gains the ammunition. It does not bring the
// weapon to hand, and returns false when the position holds no weapon.
bool QuillomarPlayerWeapons::GiveWeapon(int index, int ammoToAdd) {
    QuillomarWeaponBehavior* weapon = WeaponAt(index);
    if (!weapon) return false;
    weapon->haveWeapon = true;
    GiveAmmo(index, ammoToAdd);
    UpdateTotalWeapons();
    return true;
}

bool QuillomarPlayerWeapons::GiveAmmo(int index, int ammoToAdd) {
    QuillomarWeaponBehavior* weapon = WeaponAt(index);
    if (!weapon) return false;
    // A negative amount counts as 0 and the sum stops at the maximum: 95 plus 20 with a maximum of
    // 100 gives 100.
    weapon->ammo = std::min(weapon->ammo + std::max(ammoToAdd, 0), weapon->maxAmmo);
    return true;
}

// --- every frame --------------------------------------------------------------------------

void QuillomarPlayerWeapons::Update() {
    const float now = Time::time();
    QuillomarWeaponBehavior* current = CurrentWeaponBehaviorComponent.get();
    // A one-time reset that puts the weapon, the camera angles and the camera animator back to
    // rest. The flag is cleared at the end so it does not repeat each frame.
    if (cameraToggleState) {
        if (current) {
            if (Animator* anim = current->GetComponent<Animator>()) anim->SetTrigger("IdleForward");
            current->gunAnglesTarget = Vector3(0);
            if (current->bulletsToReload <= 1 && currentWeapon != 0)
                if (Animator* anim = current->WeaponAnimatorComponent.get()) anim->SetTrigger("Neutral");
        }
        if (QuillomarCameraControl* cam = CameraControlComponent.get()) cam->CameraAnglesAnim = Vector3(0);
        if (Animator* cam = CameraAnimatorComponent.get()) {
            cam->speed = 1;
            cam->SetTrigger("CamIdle");
        }
        cameraToggleState = false;
    }
    // Once a grenade has been thrown, the weapon held before it comes back, and the three throw
    // flags are cleared together so this runs once per throw.
    if (grenadeThrownState) {
        StartSelect(prevWepToGrenIndex, false, true);
        pullGrenadeState = grenadeThrownState = offhandThrowActive = false;
    }

    HandleInput();

    // Follows HandleInput, so a switch time written there already counts in this frame.
    switching = now < switchTime + 0.87f;
    // The grenade is shown for one second, but the flag lasts two. The return switch thus still
    // finds it set and stays silent, and the grenade button does not respond until it clears.
    if (displayingGrenade && now > grenDisplayTime + 2) displayingGrenade = false;
    sprintSwitching = now < sprintSwitchTime + 0.44f;

    // The second source is paused along with the game. audioPaused records that the pause was made
    // here, so only a sound stopped that way is resumed.
    if (aSources.size() > 1 && aSources[1]) {
        AudioSource& other = *aSources[1];
        if (Time::timeScale() == 0) {
            if (other.isPlaying()) {
                other.Pause();
                audioPaused = true;
            }
        } else if (audioPaused) {
            other.UnPause();
            audioPaused = false;
        }
    }
}

void QuillomarPlayerWeapons::LateUpdate() {
    // The root follows the camera; while the gun sway turns it, only in place.
    const Transform* cam = mainCamTransform.get();
    if (!cam) return;
    const QuillomarGunSway* sway = GetComponent<QuillomarGunSway>();
    if (sway && sway->enabled())
        transform().setPosition(cam->position());
    else
        transform().setPositionAndRotation(cam->position(), cam->rotation());
}

void QuillomarPlayerWeapons::HandleInput() {
    const QuillomarInputControl* in = InputComponent.get();
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const QuillomarWeaponBehavior* current = CurrentWeaponBehaviorComponent.get();
    if (!in || !walker || !hub) return;
    const bool dead = hub->hitPoints < 1;
    // Input waits for the first two seconds of a level, while paused, when sprinting in the air,
    // during a switch, while the camera toggle is held and while an object is carried. Shooting
    // blocks it too, except when dead, so that a death in mid-fire still drops the weapon.
    if (Time::timeSinceLevelLoad() <= 2 || Time::timeScale() <= 0 || !(walker->grounded || !walker->sprintActive) ||
        switching || in->toggleCameraHold || (current && current->shooting && !dead) || walker->holdingObject)
        return;

    // Grenade button: the next grenade type that has rounds, shown for a moment.
    if (in->selectGrenPress && !displayingGrenade && !grenadeOrder.empty()) {
        // Yields the grenade's behavior only if it is carried and has rounds, and null otherwise.
        auto owned = [&](size_t i) {
            const GameObject* g = grenadeOrder[i].get();
            const QuillomarWeaponBehavior* w = g ? g->GetComponent<QuillomarWeaponBehavior>() : nullptr;
            return w && w->haveWeapon && w->ammo > 0 ? w : nullptr;
        };
        // With three types and number 2 current, next is 3, past the end, so type 0 is tried. If
        // the type tried has no rounds, the current one stays chosen.
        const size_t next = size_t(currentGrenade) + 1;
        if (next < grenadeOrder.size() && owned(next)) currentGrenade = int(next);
        else if (next >= grenadeOrder.size() && owned(0)) currentGrenade = 0;
        // The choice is tested again because it may not have changed and may have run out. In that
        // case nothing is shown.
        if (const QuillomarWeaponBehavior* chosen = owned(size_t(std::clamp(currentGrenade, 0, int(grenadeOrder.size()) - 1)))) {
            grenadeWeapon = chosen->weaponNumber;
            GrenadeWeaponBehaviorComponent = const_cast<QuillomarWeaponBehavior*>(chosen);
            // Noted before the selection replaces currentWeapon, as this is the position that the
            // display and a throw return to.
            prevWepToGrenIndex = currentWeapon;
            // Set ahead of the selection so that SelectWeapon leaves out the switch sound and
            // camera motion.
            displayingGrenade = true;
            grenDisplayTime = Time::time();
            // The offhand flag lets a grenade through even though it may be left out of cycling.
            StartSelect(grenadeWeapon, true, false);
            StartRoutine("DisplayGrenadeSwitch", DisplayGrenadeSwitch());
        }
    }
    // Sits after the grenade button, which therefore still works in the 0.44 seconds after
    // sprintSwitchTime.
    if (sprintSwitching) return;

    // A weapon that came from an endless pickup cannot be thrown away, nor can any weapon while
    // running or with a grenade pulled.
    if ((in->dropPress || in->padDpadDownPress) && currentWeapon != 0 && !pullGrenadeState && !walker->canRun &&
        current && current->droppable && !current->dropWillDupe)
        DropWeapon(currentWeapon);

    // On death the weapon in hand falls once. deadDropped keeps later frames from dropping again.
    if (dead && !deadDropped) {
        if (QuillomarWeaponBehavior* inHand = CurrentWeaponBehaviorComponent.get()) {
            inHand->droppable = true;
            // A player killed in mid-shot would otherwise leave the muzzle flash showing.
            if (MeshRenderer* flash = inHand->FPmuzzleRenderer.get()) flash->setEnabled(false);
        }
        deadDropped = true;
        DropWeapon(currentWeapon);
    }

    const bool rotating = CameraControlComponent && CameraControlComponent->rotating;
    // The wheel is ignored while the camera is rotating, but the buttons still work. The branch
    // for the next weapon also runs without a key after a drop that left other weapons.
    if ((in->mouseWheel < 0 && !rotating) || in->selectPrevPress || in->padDpadLeftPress) SelectPrevious();
    else if ((in->mouseWheel > 0 && !rotating) || in->selectNextPress || in->padDpadRightPress ||
             (dropWeapon && totalWeapons > 0))
        SelectNext();

    // The number keys are not read in a frame in which the holster key is pressed.
    if (in->holsterPress) {
        if (currentWeapon != 0) StartSelect(0);
    } else {
        SelectByNumber();
    }
}

// A weapon can be cycled to if it is carried, takes part in cycling and is not already in hand.
// skipBackup also rules out the backup.
bool QuillomarPlayerWeapons::Candidate(int i, bool skipBackup) const {
    const QuillomarWeaponBehavior* w = WeaponAt(i);
    return w && w->haveWeapon && w->cycleSelect && i != currentWeapon && !(skipBackup && i == backupWeapon);
}

// Searches downward, then again from the top. With 5 positions and 2 in hand it tries 1, 0, then
// 4, 3 and so on. From the empty hands it starts at the last position. With no candidate nothing
// happens.
void QuillomarPlayerWeapons::SelectPrevious() {
    const int last = int(weaponOrder.size()) - 1;
    const int from = currentWeapon == 0 ? last : currentWeapon - 1;
    for (int i = from; i >= 0; --i)
        if (Candidate(i, false)) return StartSelect(i);
    for (int i = last; i >= 0; --i)
        if (Candidate(i, false)) return StartSelect(i);
}

// Searches upward, then again from the start. With 5 positions and 2 in hand it tries 3, 4, then
// 0, 1 and so on. After a drop it passes over the backup, so that a weapon that counts comes to
// hand.
void QuillomarPlayerWeapons::SelectNext() {
    const int last = int(weaponOrder.size()) - 1;
    if (currentWeapon < last)
        for (int i = currentWeapon + 1; i <= last; ++i)
            if (Candidate(i, dropWeapon)) return StartSelect(i);
    // Stops short of the last position, which the first loop has tried unless it is the one in
    // hand.
    for (int i = 0; i < last; ++i)
        if (Candidate(i, dropWeapon)) return StartSelect(i);
}

// Keys 1 and 5 put the weapon away when it is already in hand; the others only select.
void QuillomarPlayerWeapons::SelectByNumber() {
    // InputComponent can be used directly here because HandleInput returns early without it.
    const QuillomarInputControl& in = *InputComponent;
    const bool presses[] = {in.selectWeap1Press, in.selectWeap2Press, in.selectWeap3Press,
                            in.selectWeap4Press, in.selectWeap5Press, in.selectWeap6Press,
                            in.selectWeap7Press, in.selectWeap8Press, in.selectWeap9Press};
    for (int key = 1; key <= 9; ++key) {
        // A key stands for the position of the same number, so an order of 4 entries answers to
        // keys 1 to 3.
        if (!presses[key - 1] || key >= int(weaponOrder.size())) continue;
        if (key != currentWeapon) StartSelect(key);
        else if (key == 1 || key == 5) StartSelect(0);
        // The lowest valid key pressed wins, and others pressed in the same frame are ignored.
        return;
    }
}

}  // namespace quill
