// The player's use button: the reach ray and what it finds, picking up with a tap, the
// follow and stay orders to an ally pointed at, and the order to the followers to go where
// the player points.
#include <any>

#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "game/npc/ai.h"
#include "game/npc/character_damage.h"
#include "game/npc/location_damage.h"
#include "game/npc/npc_registry.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/hide_in_chest.h"
#include "game/player_state/interactable.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/pickups.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "game/world/consumables.h"

namespace quill {

namespace {
constexpr float kTapTime = 0.4f;            // seconds: a shorter press is a tap that picks up
constexpr float kAfterSprint = 0.4f;        // seconds after a sprint before things are in reach
constexpr float kCommandInterval = 0.5f;    // seconds between orders to the followers
constexpr float kCommandReach = 500;        // metres of the followers' order ray
constexpr int kGroundLayer = 0;             // where the followers can be sent
constexpr int kCharacterLayer = 13;

// A character the ray found: the AI on the hit object, or the one a body part belongs to.
QuillomarAI* CharacterOf(const GameObject& reached) {
    if (reached.layer() != kCharacterLayer) return nullptr;
    if (QuillomarAI* ai = reached.GetComponent<QuillomarAI>()) return ai;
    const auto* part = reached.GetComponent<QuillomarLocationDamage>();
    return part ? part->AIComponent.get() : nullptr;
}
}  // namespace

void QuillomarFPSPlayer::UseAction() {
    const QuillomarInputControl* input = InputComponent.get();
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    const Transform* cam = mainCamTransform.get();
    if (!input || !walker || !cam) return;
    const float now = Time::time();
    const bool useHold = input->useHold;

    // 1. Tracking the input; a press remembers what the last reach ray pointed at.
    if (!useHold) {
        if (useState) useReleaseTime = now;
        useState = false;
        pressButtonUpState = false;
    } else if (!useState) {
        usePressTime = now;
        objToPickup = hit;
        useState = true;
    }

    // 2. Busy: reloading, switching weapons, carrying something, sprinting forwards, or just
    // out of a sprint.
    const QuillomarIronsights* sights = IronsightsComponent.get();
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    const bool busy = (sights && sights->reloading) || (weapon && weapon->lastReload) ||
                      (weapons && weapons->switching) || walker->holdingObject ||
                      (walker->canRun && walker->inputY != 0) || now <= walker->sprintStopTime + kAfterSprint;
    if (busy) {
        canBackstab = false;
        if (crosshairTextureState) UpdateReticle(true);
        pickUpBtnState = !useHold;
        return;
    }

    // 3. The reach ray: along the weapon's view in first person, from ahead of the player
    // along the camera in third person.
    const QuillomarCameraControl* view = CameraControlComponent.get();
    const bool thirdPerson = view && view->thirdPersonActive;
    const Vector3 forward = cam->forward();
    const Vector3 look = !thirdPerson && weapon ? weapon->weaponLookDirection : forward;
    const Vector3 origin =
        thirdPerson ? cam->position() + forward * (view->zoomDistance + view->currentDistance + 0.5f) : cam->position();
    RaycastHit reached;
    if (Physics::Raycast(origin, look, &reached, reachDistance, uint32_t(rayMask))) {
        hit = reached.collider;
        ReachedObject(reached, now, useHold);
    } else {
        // 4. Nothing within reach: a fresh press sends the followers to the ground pointed at.
        canBackstab = false;
        if (crosshairTextureState) UpdateReticle(true);
        RaycastHit far;
        if (now > moveCommandedTime + kCommandInterval &&
            Physics::Raycast(cam->position(), look, &far, kCommandReach, uint32_t(rayMask))) {
            hit2 = far.collider;
            if (far.gameObject()->layer() == kGroundLayer && pickUpBtnState && useHold) {
                if (QuillomarNPCRegistry* registry = NPCRegistryComponent.get()) registry->MoveFolowingNpcs(far.point);
                moveCommandedTime = now;
                pickUpBtnState = false;
            }
        }
    }

    // 8. Whether the input was up at the end of this frame.
    pickUpBtnState = !useHold;
}

// 5. Something within reach.
void QuillomarFPSPlayer::ReachedObject(const RaycastHit& reached, float now, bool useHold) {
    GameObject& object = *reached.gameObject();

    // A living character with its back to the player can be stabbed with a melee weapon.
    canBackstab = false;
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    if (weapon && weapon->meleeSwingDelay > 0)
        if (QuillomarAI* ai = CharacterOf(object)) {
            AIComponent = ai;
            const QuillomarCharacterDamage* health = ai->CharacterDamageComponent.get();
            canBackstab = ai->playerIsBehind && health && health->hitPoints > 0;
        }
    collectingPrompts_ = true;
    openButtonShown_ = false;
    Prompts(object);
    collectingPrompts_ = false;
    ShowOpenButton(openButtonShown_);

    if (object.CompareTag("Chest")) {
        hideButtonShown_ = true;
        if (GameObject* button = HideButton.get())
            if (auto* hide = button->GetComponent<QuillomarHideUnhide>()) hide->ChestObj = &object;
    }

    if (!object.CompareTag("Usable")) {
        CommandOrAim(object, useHold);
        return;
    }

    // 6. A usable object: a tap shorter than kTapTime on the same object picks it up, on the
    // frame after the release, or at once for a press soon after the last release.
    if (pickUpBtnState && usePressTime - useReleaseTime < kTapTime && now < usePressTime + kTapTime &&
        objToPickup.get() == reached.collider)
        PickUp(object);
    if (pickUpBtnState) pickupTex = PickupSprite(object);
    UpdateReticle(false);
}

void QuillomarFPSPlayer::Prompts(GameObject& reached) {
    const std::vector<QuillomarInteractable*> things = reached.GetComponents<QuillomarInteractable>();
    bool answered = false;
    for (QuillomarInteractable* thing : things) {
        if (!thing->StoryPrompt(*this)) continue;
        answered = true;
        pendingInteraction = interactionType.empty() ? nullptr : thing;
        break;
    }
    if (!answered) {
        detectedObject = nullptr;
        interactionType.clear();
        pendingInteraction = nullptr;
        ShowOpenButton(false);
        SetPrompt(" ");
    }
    for (QuillomarInteractable* thing : things) thing->ItemPrompt(*this);
}

// A weapon pickup applies its own rules (the carry limit, topping up, endless pickups and
// racks); every pickup answers "PickUpItem", and item traps "ActivateObject".
void QuillomarFPSPlayer::PickUp(GameObject& used) {
    used.SendMessageUpwards("PickUpItem", std::any(&gameObject()));
    used.SendMessageUpwards("ActivateObject");
    pickUpBtnState = true;
    if (QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get()) walker->cancelSprint = true;
    usePressTime = -8;  // the same tap cannot pick again
    objToPickup = nullptr;
}

std::string QuillomarFPSPlayer::PickupSprite(const GameObject& used) const {
    const auto own = [this](const std::string& sprite) { return sprite.empty() ? pickupReticle : sprite; };
    if (const auto* pickup = used.GetComponent<QuillomarWeaponPickup>()) {
        const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
        const QuillomarWeaponBehavior* b = weapons ? weapons->WeaponAt(pickup->weaponNumber) : nullptr;
        if (!b) return own(pickup->weaponPickupReticle);
        if (!b->haveWeapon && !b->dropWillDupe) {
            const bool full = weapons->totalWeapons == weapons->maxWeapons && b->addsToTotalWeaps;
            return full && useSwapReticle ? swapReticle : own(pickup->weaponPickupReticle);
        }
        return pickup->removeOnUse ? own(pickup->weaponPickupReticle) : noPickupReticle;
    }
    if (const auto* health = used.GetComponent<QuillomarHealthPickup>()) return own(health->healthPickupReticle);
    if (const auto* ammo = used.GetComponent<QuillomarAmmoPickup>()) return own(ammo->ammoPickupReticle);
    return pickupReticle;
}

// 7. Not usable: an ally that answers the use button takes a follow or stay order.
void QuillomarFPSPlayer::CommandOrAim(GameObject& reached, bool useHold) {
    objToPickup = nullptr;
    QuillomarAI* ai = CharacterOf(reached);
    if (!ai) {
        if (crosshairTextureState) UpdateReticle(true);
        return;
    }
    AIComponent = ai;
    if (ai->factionNum != 1 || !ai->followOnUse || !ai->enabled()) {
        UpdateReticle(true);
        return;
    }
    pickupTex = pickupReticle;
    UpdateReticle(false);
    if (pickUpBtnState && useHold) {
        ai->CommandNPC();
        pickUpBtnState = false;
        if (QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get()) walker->cancelSprint = true;
    }
}

}  // namespace quill
