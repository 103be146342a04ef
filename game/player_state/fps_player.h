// The player hub: start-up of the player rig, the per-frame order of the player's own work,
// health, regeneration, hunger and thirst, damage with melee blocking, pain feedback and death.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/math/math.h"
#include "game/player_state/story_puzzles.h"

namespace quill {

class AudioClip;
class AudioSource;
class Collider;
struct RaycastHit;
class QuillomarAI;
class QuillomarAmmoText;
class QuillomarHealthText;
class QuillomarHungerText;
class QuillomarInteractable;
class QuillomarMainMenu;
class QuillomarThirstText;
class QuillomarNPCRegistry;
class ParticleEmitter;
class QuillomarCameraControl;
class QuillomarFPSRigidBodyWalker;
class QuillomarInputControl;
class QuillomarIronsights;
class QuillomarWeaponEffects;
class QuillomarPlayerWeapons;
class QuillomarWeaponBehavior;
class QuillomarWeaponPivot;
class QuillomarPainFade;
class QuillomarSmoothMouseLook;
class QuillomarWorldRecenter;
class UIImage;
class UIRect;
class UIText;

// ApplyDamageArray's argument: [0] damage (float), [1] attacker (Transform* or Ref<Transform>,
// may be empty), [2] isMeleeAttack (bool).
using DamageArray = std::vector<std::any>;

// The story it carries is StoryPuzzles (story_puzzles.h).
class QuillomarFPSPlayer : public Component, public StoryPuzzles {
public:
    // --- health ---
    float hitPoints = 100;         // current health, may fall below 0
    float maximumHitPoints = 200;  // healing cap, > 0
    bool showHealth = true;        // false hides the health text at start
    bool showAmmo = true;          // read by the weapons to show the ammunition text
    bool showHpUnderZero = true;   // false: a hit on a dead player sets health to exactly 0
    bool invulnerable = false;     // hits keep every effect but do not lower health
    bool regenerateHealth = false;
    float maxRegenHealth = 100;    // regeneration stops here, health points
    float healthRegenDelay = 7;    // seconds after the last hit before regenerating, >= 0
    float healthRegenRate = 25;    // health points per second, >= 0
    float timeLastDamaged = 0;     // game time of the last hit

    // --- hunger and thirst: points count up, 0 is sated ---
    bool usePlayerHunger = false;
    float maxHungerPoints = 100;   // starving at this many points, > 0
    float hungerInterval = 7;      // seconds per hunger point, > 0
    float hungerPoints = 0;
    float lastHungerTime = 0;
    float lastStarveTime = 0;
    float starveInterval = 3;      // seconds between starvation hits, > 0
    float starveDmgAmt = -5;       // health change per starvation hit, <= 0
    bool usePlayerThirst = false;
    float maxThirstPoints = 100;   // parched at this many points, > 0
    float thirstInterval = 7;      // seconds per thirst point, > 0
    float thirstPoints = 0;
    float lastThirstTime = 0;
    float lastThirstDmgTime = 0;
    float thirstDmgInterval = 3;   // seconds between thirst hits, > 0
    float thirstDmgAmt = -5;       // health change per thirst hit, <= 0

    // --- pain feedback ---
    float gotHitTimer = -1;            // no new pain sound before this game time
    Color PainColor{1, 1, 1, 1};       // replaced at start by the pain image's authored colour
    Color painFadeColor{1, 1, 1, 1};   // tint of the current hit
    float painScreenKickAmt = 0.016f;  // divisor scale of the camera kick, > 0
    Asset<AudioClip> painLittle;
    Asset<AudioClip> painBig;
    Asset<AudioClip> painDrown;
    Asset<AudioClip> die;
    Asset<AudioClip> dieDrown;
    Asset<AudioClip> jumpfx;       // played by the walker
    Asset<AudioClip> gasp;         // played by the walker on surfacing
    Asset<AudioClip> catchBreath;  // played by the walker when stamina runs out
    Ref<AudioSource> otherfx;      // first audio source of the player object, non-spatial
    Ref<AudioSource> hitmarkfx;    // second audio source of the player object, non-spatial
    std::vector<Ref<AudioSource>> aSources;

    // --- blocking ---
    bool blockState = false;         // the last hit was blocked
    float blockAngle = 0;            // dot(direction to attacker, forward) of the last blockable hit
    Ref<GameObject> blockParticles;  // optional: parent of the block emitters
    float blockParticlesPos = 0;     // distance of the block effect ahead of the view, m
    Ref<ParticleEmitter> blockParticleSys;  // the emitter being fired

    // --- displays (optional scene objects; the game's own text components are reached by
    // registered name and set at run time until their classes exist) ---
    Ref<GameObject> healthUiObj;
    Ref<QuillomarHealthText> HealthText;
    Ref<UIText> healthUiText;
    Ref<GameObject> hungerUiObj;
    Ref<GameObject> hungerUiObjShadow;
    Ref<GameObject> thirstUiObj;
    Ref<GameObject> thirstUiObjShadow;
    Ref<QuillomarHungerText> HungerText;   // the hunger text and its shadow
    Ref<QuillomarHungerText> HungerText2;
    Ref<UIText> HungerUIText;    // the coloured hunger text
    Ref<QuillomarThirstText> ThirstText;
    Ref<QuillomarThirstText> ThirstText2;
    Ref<UIText> ThirstUIText;
    Ref<UIImage> healthbar;      // a filled image: fill = hitPoints / 100
    Ref<GameObject> painFadeObj;
    Ref<QuillomarPainFade> painFadeComponent;
    Ref<UIImage> painFadeImage;
    Ref<GameObject> canvasObj;
    Ref<GameObject> ammoUiObj;   // carries the ammunition text the weapon in hand feeds
    Ref<GameObject> waveUiObj;   // the wave texts and their shadows, fed by a wave manager
    Ref<GameObject> waveUiObjShadow;
    Ref<GameObject> warmupUiObj;
    Ref<GameObject> warmupUiObjShadow;

    // --- restart ---
    bool restarting = false;          // set by RestartMap; movement and input stop
    float initialFixedTime = 0.02f;   // physics step length at start, seconds
    bool removeTemplateRoot = true;   // lift the rig out of its template root at start

    // --- bullet time ---
    bool allowBulletTime = true;    // the bullet-time key and the easing of the time scale
    float bulletTimeSpeed = 0.35f;  // the time scale bullet time eases toward, 0..1
    float sloMoMoveSpeed = 2;       // walking speed factor in bullet time (never below 1)
    bool bulletTimeActive = false;
    bool bullettimefxstate = false; // the enter sound played and the exit sound not yet
    Asset<AudioClip> enterBulletTimeFx;
    Asset<AudioClip> exitBulletTimeFx;
    Asset<AudioClip> hitMarker;

    // --- aiming ---
    bool zoomed = false;            // aiming, or holding the block with a blocking weapon
    float zoomStart = -2;
    bool zoomStartState = false;
    float zoomEnd = 0;
    bool zoomEndState = false;
    float zoomDelay = 0.4f;         // a press shorter than this toggles, seconds (set from the zoom mode)
    bool zoomBtnState = true;
    float zoomStopTime = 0;         // game time aiming last ended
    bool dzAiming = false;          // free-aim zoom, written by the weapon pivot
    bool raycastCrosshair = false;  // the crosshair follows the weapon's aim, written by the weapon pivot

    // --- crosshair and hit marker (the sprites the use action picks are below) ---
    bool crosshairEnabled = true;
    bool crosshairVisibleState = true;
    std::string hitmarkerReticle;             // UI sprite name, content/sprites/NAME.png
    Color initialReticleColor{1, 1, 1, 1};    // the crosshair image's authored colour, read at start
    Color hitmarkerColor{1, 1, 1, 1};
    float hitTime = -10;            // game time of the last hit of the player's shot
    bool hitMarkerState = false;
    Vector3 camCrosshairPos{0.5f, 0.5f, 0};  // the crosshair's viewport position
    Ref<UIRect> crosshairUiRect;
    Ref<GameObject> hitmarkerUiObj;
    Ref<UIImage> hitmarkerUiImage;
    Ref<UIRect> hitmarkerUiRect;

    // --- menu key and use state ---
    bool menuDisplayed = false;
    float menuTime = 1;             // the time scale saved when the menu key froze time
    float usePressTime = 0;
    float useReleaseTime = -8;

    // --- the use action (use_action.cpp) ---
    float reachDistance = 2.1f;     // metres, > 0: how far the player reaches to use things
    // Layers the reach and command rays (and the crosshair ray) hit; by default all but 2
    // (ignore casts), 11 (the player's body), 12 (shells) and 20 (the lean collider).
    int rayMask = ~((1 << 2) | (1 << 11) | (1 << 12) | (1 << 20));
    Ref<Collider> hit;              // what the reach ray hit last; kept until a cast hits again
    Ref<Collider> hit2;             // what the last command ray hit
    bool useState = false;          // the use input is down, as far as the tracking knows
    bool pressButtonUpState = false;  // set by the dragger when it takes a press; cleared while use is up
    bool pickUpBtnState = true;     // the use input was up at the end of the last frame
    Ref<Collider> objToPickup;      // what the reach ray pointed at when the input went down
    bool canBackstab = false;       // the character in reach can be stabbed from behind
    float moveCommandedTime = 0;    // game time of the last "go there" order

    // --- prompts and the open button (use_prompts.cpp) ---
    Ref<GameObject> OpenButton;     // the on-screen open button, bound to OpenButtonfn
    Ref<UIText> InfoText;           // the one-line prompt
    Ref<GameObject> HideButton;     // the on-screen hide button, carrying QuillomarHideUnhide
    Ref<GameObject> CurrentObj;     // what the pending or last interaction acts on
    Ref<GameObject> detectedObject; // the card, door or mirror a pending interaction acts on
    // "Card", "Door", "PickupPart", "PlacePart", "Mirror", "Drawer" or empty: what the open
    // button does next.
    std::string interactionType;
    Ref<QuillomarInteractable> pendingInteraction;  // the thing that offered interactionType

    // --- crosshair sprites (UI sprite names, content/sprites/NAME.png) ---
    std::string aimingReticle;
    std::string pickupReticle;      // anything usable without a sprite of its own
    std::string swapReticle;        // a weapon that takes the place of one carried
    std::string noPickupReticle;    // a weapon the player has and cannot take more of
    std::string pickupTex;          // the pickup sprite chosen for what is in reach
    bool useSwapReticle = true;
    bool crosshairTextureState = false;  // a pickup sprite is showing
    Color pickupReticleColor{1, 1, 1, 1};  // alpha set to 0.95 at start
    Color reticleColor{1, 1, 1, 1};
    Ref<GameObject> crosshairUiObj;
    Ref<UIImage> crosshairUiImage;

    // --- references, found at start ---
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarSmoothMouseLook> MouseLookComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<Transform> mainCamTransform;
    Ref<Transform> myTransform;
    Ref<GameObject> weaponObj;
    Ref<GameObject> NPCMgrObj;
    Ref<QuillomarIronsights> IronsightsComponent;        // on the player object
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;  // on the weapon object
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;  // the weapon in hand, written by weapon switching
    Ref<QuillomarNPCRegistry> NPCRegistryComponent;  // on "NPC Manager"
    Ref<QuillomarWorldRecenter> WorldRecenterComponent;  // on the player object, optional
    Ref<QuillomarWeaponEffects> WeaponEffectsComponent;  // on the weapon object
    Ref<QuillomarMainMenu> MainMenuComponent;  // on the camera rig
    Ref<QuillomarWeaponPivot> WeaponPivotComponent;  // on the weapon object's child
    Ref<QuillomarAI> AIComponent;            // the character last pointed at

    static void Describe(Fields<QuillomarFPSPlayer>& f);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // Places the crosshair and the hit marker where the weapon aims.
    void LateUpdate() override;

    // A shot of the player hit a character or a target: the hit marker shows for 0.3 s.
    void UpdateHitTime();
    // Holds bullet time on for duration seconds; a running bullet time is not extended.
    Routine ActivateBulletTime(float duration);
    void UpdateHitmarker();

    // The player side of the damage contract; attacker is null for hazards, falls and drowning.
    void ApplyDamage(float damage, Transform* attacker = nullptr, bool isMeleeAttack = false);
    void ApplyDamageArray(DamageArray damageArray);
    // Adds health (negative removes it, with pain unless isHungryThirsty); the dead are not healed.
    void HealPlayer(float healAmt, bool isHungryThirsty = false);
    void UpdateHunger(float hungerAmt);
    void UpdateThirst(float thirstAmt);
    // Answers the "Die" message.
    void Die();
    // Below 1 health the player is dead: not healed, not hunted.
    bool dead() const { return hitPoints < 1; }
    // Freezes the player for a level restart.
    void RestartMap();
    void GameOver();

    // The open button: carries out the interaction offered by what the reach ray rests on.
    void OpenButtonfn();
    // true: the aiming sprite in reticleColor; false: pickupTex in pickupReticleColor.
    void UpdateReticle(bool reticleType);
    // For interactables: the prompt line's text and the open button.
    void SetPrompt(const std::string& text);
    void ShowOpenButton(bool shown);

private:
    void RemoveTemplateRoot();
    void FindReferences();
    void SetUpPainImage();
    void SetUpHealthDisplays();
    void Regenerate();
    void Hunger();
    void Thirst();
    void SetHealthGui();
    void ShowPain(const Color& color);
    void PlayPainSound(float damage);
    void KickCamera(float damage);
    bool TryBlock(Transform* attacker, bool isMeleeAttack, float& damage);
    // Picks up what is in reach, commands the ally pointed at, sends the followers to a spot.
    void UseAction();
    // What the reach ray rests on: prompts, the chest, usable things and characters.
    void ReachedObject(const RaycastHit& reached, float now, bool useHold);
    void Prompts(GameObject& reached);
    void PickUp(GameObject& used);
    // The pickup sprite for what is in reach.
    std::string PickupSprite(const GameObject& used) const;
    void CommandOrAim(GameObject& reached, bool useHold);
    void PlayOnOtherfx(const Asset<AudioClip>& clip);
    // The aiming state's steps of the frame, in their order.
    void SetUpCrosshair();
    void MenuKey();
    void BulletTime();
    void ZoomDelay();
    void AimingState();
    void CrosshairVisibility();
    void CrosshairAlpha();

    // The buttons change once a frame, with the frame's outcome: switching one off and on
    // again within a frame would drop a finger's press on it.
    bool collectingPrompts_ = false;
    bool openButtonShown_ = false;
    bool hideButtonShown_ = false;
};

}  // namespace quill
