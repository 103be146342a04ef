// The player hub: start-up of the player rig, the per-frame order of the player's own work,
// health, regeneration, hunger and thirst, damage with melee blocking, pain feedback and death.
#include "game/player_state/fps_player.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/devices.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/npc/ai.h"
#include "game/npc/npc_registry.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player/world_recenter.h"
#include "game/player_state/interactable.h"
#include "game/player_state/pain_fade.h"
#include "game/player_state/story_summary.h"
#include "game/ui/hud_texts.h"
#include "game/ui/in_game_menu.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "game/weapons/weapon_effects.h"
#include "game/weapons/weapon_pivot.h"

namespace quill {

namespace {
// Both warning colours serve the thirst text as well, through NeedColor.
constexpr Color kHungerYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr Color kHungerRed{1, 0, 0, 1};

// Does nothing when the reference is empty, so callers can switch optional scene objects without
// testing for them first.
void SetActiveIf(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.get()) o->SetActive(active);
}

// The colour of a hunger or thirst text: its own colour while fed, yellow then red as it rises.
template <class Display> Color NeedColor(float points, const Display* display) {
    // The higher limit has to be tested first, or red would never be reached. Both tests are
    // strict: 85 is still yellow and 65 still has the text's own colour. The limits are absolute
    // points, not shares of the maximum, so a need capped at 60 never changes colour.
    if (points > 85) return kHungerRed;
    if (points > 65) return kHungerYellow;
    return display ? display->textColor : Color{1, 1, 1, 1};
}

// The member pointer lets one function feed both the hunger and the thirst text. Only the
// displayed number is rounded; the caller's points keep their fraction.
template <class Display> void ShowNeed(const Ref<Display>& display, float Display::*value, float points) {
    if (Display* d = display.get()) d->*value = float(RoundToInt(points));
}
}  // namespace

// Binds each field name to its member, with the limits the code relies on. Intervals and maxima
// stay above zero, painScreenKickAmt does too because KickCamera divides by it, and the starve and
// thirst amounts stay at or below zero because they go to HealPlayer as negative healing. Members
// that are not listed, such as aSources and IronsightsComponent, are filled at run time.
void QuillomarFPSPlayer::Describe(Fields<QuillomarFPSPlayer>& f) {
    using P = QuillomarFPSPlayer;
    f("hitPoints", &P::hitPoints)("maximumHitPoints", &P::maximumHitPoints).above(0)("showHealth", &P::showHealth)
     ("showAmmo", &P::showAmmo)("showHpUnderZero", &P::showHpUnderZero)("invulnerable", &P::invulnerable)
     ("regenerateHealth", &P::regenerateHealth)("maxRegenHealth", &P::maxRegenHealth)
     ("healthRegenDelay", &P::healthRegenDelay).min(0)("healthRegenRate", &P::healthRegenRate).min(0)
     ("timeLastDamaged", &P::timeLastDamaged)
     ("usePlayerHunger", &P::usePlayerHunger)("maxHungerPoints", &P::maxHungerPoints).above(0)
     ("hungerInterval", &P::hungerInterval).above(0)
     ("hungerPoints", &P::hungerPoints)("lastHungerTime", &P::lastHungerTime)
     ("lastStarveTime", &P::lastStarveTime)
     ("starveInterval", &P::starveInterval).above(0)("starveDmgAmt", &P::starveDmgAmt).max(0)
     ("usePlayerThirst", &P::usePlayerThirst)("maxThirstPoints", &P::maxThirstPoints).above(0)
     ("thirstInterval", &P::thirstInterval).above(0)
     ("thirstPoints", &P::thirstPoints)("lastThirstTime", &P::lastThirstTime)
     ("lastThirstDmgTime", &P::lastThirstDmgTime)("thirstDmgInterval", &P::thirstDmgInterval).above(0)
     ("thirstDmgAmt", &P::thirstDmgAmt).max(0)
     ("gotHitTimer", &P::gotHitTimer)("PainColor", &P::PainColor)("painFadeColor", &P::painFadeColor)
     ("painScreenKickAmt", &P::painScreenKickAmt).above(0)("painLittle", &P::painLittle)("painBig", &P::painBig)
     ("painDrown", &P::painDrown)("die", &P::die)("dieDrown", &P::dieDrown)("jumpfx", &P::jumpfx)
     ("gasp", &P::gasp)("catchBreath", &P::catchBreath)("otherfx", &P::otherfx)("hitmarkfx", &P::hitmarkfx)
     ("blockState", &P::blockState)("blockAngle", &P::blockAngle)("blockParticles", &P::blockParticles)
     ("blockParticlesPos", &P::blockParticlesPos)("blockParticleSys", &P::blockParticleSys)
     ("healthUiObj", &P::healthUiObj)("HealthText", &P::HealthText)
     ("healthUiText", &P::healthUiText)("hungerUiObj", &P::hungerUiObj)
     ("hungerUiObjShadow", &P::hungerUiObjShadow)("thirstUiObj", &P::thirstUiObj)
     ("thirstUiObjShadow", &P::thirstUiObjShadow)("HungerText", &P::HungerText)("HungerText2", &P::HungerText2)
     ("HungerUIText", &P::HungerUIText)("ThirstText", &P::ThirstText)("ThirstText2", &P::ThirstText2)
     ("ThirstUIText", &P::ThirstUIText)("healthbar", &P::healthbar)("painFadeObj", &P::painFadeObj)
     ("painFadeComponent", &P::painFadeComponent)("painFadeImage", &P::painFadeImage)("canvasObj", &P::canvasObj)("ammoUiObj", &P::ammoUiObj)
     ("waveUiObj", &P::waveUiObj)("waveUiObjShadow", &P::waveUiObjShadow)("warmupUiObj", &P::warmupUiObj)
     ("warmupUiObjShadow", &P::warmupUiObjShadow)
     ("restarting", &P::restarting)("initialFixedTime", &P::initialFixedTime)
     ("removeTemplateRoot", &P::removeTemplateRoot)
     ("allowBulletTime", &P::allowBulletTime)("bulletTimeSpeed", &P::bulletTimeSpeed).range(0, 1)
     ("sloMoMoveSpeed", &P::sloMoMoveSpeed)("bulletTimeActive", &P::bulletTimeActive)
     ("bullettimefxstate", &P::bullettimefxstate)("enterBulletTimeFx", &P::enterBulletTimeFx)
     ("exitBulletTimeFx", &P::exitBulletTimeFx)("hitMarker", &P::hitMarker)
     ("zoomed", &P::zoomed)("zoomStart", &P::zoomStart)("zoomStartState", &P::zoomStartState)
     ("zoomEnd", &P::zoomEnd)("zoomEndState", &P::zoomEndState)("zoomDelay", &P::zoomDelay).min(0)
     ("zoomBtnState", &P::zoomBtnState)("zoomStopTime", &P::zoomStopTime)("dzAiming", &P::dzAiming)
     ("raycastCrosshair", &P::raycastCrosshair)
     ("crosshairEnabled", &P::crosshairEnabled)("crosshairVisibleState", &P::crosshairVisibleState)
     ("hitmarkerReticle", &P::hitmarkerReticle)
     ("initialReticleColor", &P::initialReticleColor)("hitmarkerColor", &P::hitmarkerColor)
     ("hitTime", &P::hitTime)("hitMarkerState", &P::hitMarkerState)("camCrosshairPos", &P::camCrosshairPos)
     ("crosshairUiRect", &P::crosshairUiRect)("hitmarkerUiObj", &P::hitmarkerUiObj)
     ("hitmarkerUiImage", &P::hitmarkerUiImage)("hitmarkerUiRect", &P::hitmarkerUiRect)
     ("menuDisplayed", &P::menuDisplayed)("menuTime", &P::menuTime)
     ("usePressTime", &P::usePressTime)("useReleaseTime", &P::useReleaseTime)
     ("reachDistance", &P::reachDistance).above(0)("rayMask", &P::rayMask)("hit", &P::hit)("hit2", &P::hit2)
     ("useState", &P::useState)("pressButtonUpState", &P::pressButtonUpState)
     ("pickUpBtnState", &P::pickUpBtnState)("objToPickup", &P::objToPickup)("canBackstab", &P::canBackstab)
     ("moveCommandedTime", &P::moveCommandedTime)("AIComponent", &P::AIComponent)
     ("OpenButton", &P::OpenButton)("InfoText", &P::InfoText)("HideButton", &P::HideButton)
     ("CurrentObj", &P::CurrentObj)("detectedObject", &P::detectedObject)("interactionType", &P::interactionType)
     ("pendingInteraction", &P::pendingInteraction)
     ("aimingReticle", &P::aimingReticle)("pickupReticle", &P::pickupReticle)("swapReticle", &P::swapReticle)
     ("noPickupReticle", &P::noPickupReticle)("pickupTex", &P::pickupTex)("useSwapReticle", &P::useSwapReticle)
     ("crosshairTextureState", &P::crosshairTextureState)("pickupReticleColor", &P::pickupReticleColor)
     ("reticleColor", &P::reticleColor)("crosshairUiObj", &P::crosshairUiObj)("crosshairUiImage", &P::crosshairUiImage)
     ("InputComponent", &P::InputComponent)("FPSWalkerComponent", &P::FPSWalkerComponent)
     ("MouseLookComponent", &P::MouseLookComponent)("CameraControlComponent", &P::CameraControlComponent)
     ("mainCamTransform", &P::mainCamTransform)("myTransform", &P::myTransform)("weaponObj", &P::weaponObj)
     ("NPCMgrObj", &P::NPCMgrObj)("WeaponPivotComponent", &P::WeaponPivotComponent)
     ("MainMenuComponent", &P::MainMenuComponent);
    // Die is also sent by its name, as a message, from ApplyDamage and Hunger, so renaming it
    // means changing those strings too.
    f.operation("ApplyDamageArray", &P::ApplyDamageArray)
     .operation("UpdateHunger", &P::UpdateHunger)
     .operation("UpdateThirst", &P::UpdateThirst)
     .operation("Die", &P::Die)
     .operation("RestartMap", &P::RestartMap)
     .operation("GameOver", &P::GameOver)
     .operation("OpenButtonfn", &P::OpenButtonfn)
     .operation("UpdateHitTime", &P::UpdateHitTime);
    DescribeStory(f);
}


// --- start-up ---------------------------------------------------------------------------

// The scene goes: what its story came to stays for the run's summary.
void QuillomarFPSPlayer::OnDestroy() { RememberStory(world(), *this); }

// The order matters. The rig leaves its template root before references are looked up, and
// FindReferences has to run before the menu lookup, which starts from mainCamTransform.
// SetUpPainImage reads the authored pain colour before a hit can ask for it.
void QuillomarFPSPlayer::Start() {
    RestoreStory();
    if (removeTemplateRoot) RemoveTemplateRoot();
    FindReferences();
    SetUpPainImage();

    // The main menu is looked for on the camera's parent. Without a camera or a parent the
    // reference is left as it was.
    if (Transform* rig = mainCamTransform ? mainCamTransform->parent() : nullptr)
        MainMenuComponent = rig->gameObject().GetComponent<QuillomarMainMenu>();
    menuDisplayed = false;
    SetActiveIf(canvasObj, true);

    if (GameObject* manager = world().Find("NPC Manager")) {
        NPCMgrObj = manager;
        NPCRegistryComponent = manager->GetComponent<QuillomarNPCRegistry>();
    }

    // The list is rebuilt from the components, and their order on the player object decides their
    // role: the first becomes otherfx, the second hitmarkfx. With a single source, hitmarkfx keeps
    // whatever it held before.
    aSources.clear();
    for (AudioSource* source : gameObject().GetComponents<AudioSource>()) aSources.emplace_back(source);
    if (aSources.size() > 0) otherfx = aSources[0];
    if (aSources.size() > 1) hitmarkfx = aSources[1];
    if (otherfx) otherfx->spatialBlend = 0;
    if (hitmarkfx) hitmarkfx->spatialBlend = 0;

    // The time scale belongs to the engine's clock and not to this object, so a slowed or frozen
    // value could otherwise carry over into the new start.
    Time::setTimeScale(1);
    initialFixedTime = Time::fixedDeltaTime();
    usePressTime = 0;
    useReleaseTime = -8;

    // Shells, rag-doll parts and the player never collide with each other.
    Physics::IgnoreLayerCollision(11, 12);
    Physics::IgnoreLayerCollision(12, 12);
    Physics::IgnoreLayerCollision(8, 2);
    Physics::IgnoreLayerCollision(8, 13);
    Physics::IgnoreLayerCollision(8, 12);
    Physics::IgnoreLayerCollision(8, 11);
    Physics::IgnoreLayerCollision(8, 10);

    SetUpCrosshair();

    SetUpHealthDisplays();

    RestoreFoundItems();
}

// Lifts every child of the parent, the player among them, to the top level and then destroys the
// emptied parent. A player that has no parent is left alone.
void QuillomarFPSPlayer::RemoveTemplateRoot() {
    Transform* parent = transform().parent();
    if (!parent) return;
    GameObject& root = parent->gameObject();
    // This is a copy on purpose: SetParent takes children away from the parent, which would
    // disturb a loop running over the parent's own list.
    const std::vector<Transform*> children = parent->children();
    for (Transform* child : children) child->SetParent(nullptr, true);
    world().Destroy(&root);
}

// Follows a chain: the player object gives its own components, the main camera gives the mouse
// look on its parent and the camera control on itself, the camera control gives the weapon object,
// and that gives the weapon components. A missing link leaves the references behind it unfilled,
// which is why the other methods test theirs before use.
void QuillomarFPSPlayer::FindReferences() {
    if (Camera* cam = Camera::MainOf(world())) mainCamTransform = &cam->transform();
    myTransform = &transform();
    IronsightsComponent = GetComponent<QuillomarIronsights>();
    InputComponent = GetComponent<QuillomarInputControl>();
    FPSWalkerComponent = GetComponent<QuillomarFPSRigidBodyWalker>();
    WorldRecenterComponent = GetComponent<QuillomarWorldRecenter>();
    // The player's own components are already found at this point; everything below depends on the
    // camera.
    if (!mainCamTransform) {
        Log::Once(LogLevel::Error, "QuillomarFPSPlayer: no camera tagged \"MainCamera\"; the player has no view.");
        return;
    }
    if (Transform* rig = mainCamTransform->parent())
        MouseLookComponent = rig->gameObject().GetComponent<QuillomarSmoothMouseLook>();
    CameraControlComponent = mainCamTransform->gameObject().GetComponent<QuillomarCameraControl>();
    if (CameraControlComponent) weaponObj = CameraControlComponent->weaponObj;
    if (weaponObj) {
        WeaponEffectsComponent = weaponObj->GetComponent<QuillomarWeaponEffects>();
        PlayerWeaponsComponent = weaponObj->GetComponent<QuillomarPlayerWeapons>();
        // A pivot that is already assigned is kept; the search through the children is only the
        // fallback.
        if (!WeaponPivotComponent) WeaponPivotComponent = weaponObj->GetComponentInChildren<QuillomarWeaponPivot>();
    }
}

void QuillomarFPSPlayer::SetUpPainImage() {
    GameObject* fade = painFadeObj.get();
    if (!fade) return;
    fade->SetActive(true);
    painFadeComponent = fade->GetComponent<QuillomarPainFade>();
    if (!painFadeImage) painFadeImage = fade->GetComponent<UIImage>();
    // The fade component gets the same image whose colour is read below, so the tint and the fade
    // work on one picture.
    if (QuillomarPainFade* pain = painFadeComponent.get()) pain->painImageComponent = painFadeImage;
    // Read here, before the first fade, so that PainColor holds the authored colour. ApplyDamage,
    // Hunger and Thirst all start from it.
    if (painFadeImage) PainColor = painFadeImage->color;
    // The overlay stays off until ShowPain switches it on.
    fade->SetActive(false);
}

void QuillomarFPSPlayer::SetUpHealthDisplays() {
    if (QuillomarHealthText* text = HealthText.get()) text->healthGui = hitPoints;
    if (UIText* text = healthUiText.get()) text->color = Color{1, 1, 1, 1};
    if (!showHealth) SetActiveIf(healthUiObj, false);
    if (!usePlayerHunger) {
        SetActiveIf(hungerUiObj, false);
        SetActiveIf(hungerUiObjShadow, false);
    }
    if (!usePlayerThirst) {
        SetActiveIf(thirstUiObj, false);
        SetActiveIf(thirstUiObjShadow, false);
    }
}

// --- every frame ------------------------------------------------------------------------

void QuillomarFPSPlayer::Update() {
    // 1. The quiz countdown; 2. the hide button shows only while a chest is in reach, and
    // the game-complete text is kept.
    UpdateStory();
    // Cleared first and applied only after UseAction, so the button follows what this frame found
    // and does not stay on from an earlier one.
    hideButtonShown_ = false;

    // 3. The bar is scaled to 100 points, not to the maximum: above 100 it is simply full.
    if (UIImage* bar = healthbar.get()) bar->fillAmount = Clamp01(hitPoints / 100.0f);

    MenuKey();
    if (allowBulletTime) BulletTime();
    ZoomDelay();

    Regenerate();
    Hunger();
    Thirst();

    AimingState();
    UpdateHitmarker();
    CrosshairVisibility();
    CrosshairAlpha();

    // 13. The use action, its prompts and crosshair sprites.
    UseAction();
    SetActiveIf(HideButton, hideButtonShown_);
}

// Heals in frame-sized portions: at 25 points per second, a frame of 0.02 s adds 0.5. The limit is
// tested before the healing, so the last portion may end slightly above maxRegenHealth, for
// example 99.8 becoming 100.3. Starvation and thirst hits also restart the delay, since they set
// timeLastDamaged.
void QuillomarFPSPlayer::Regenerate() {
    if (regenerateHealth && hitPoints < maxRegenHealth && Time::time() > timeLastDamaged + healthRegenDelay)
        HealPlayer(healthRegenRate * Time::deltaTime(), false);
}

void QuillomarFPSPlayer::Hunger() {
    if (!usePlayerHunger) {
        if (hungerUiObj) {
            SetActiveIf(hungerUiObj, false);
            SetActiveIf(hungerUiObjShadow, false);
        }
        return;
    }
    SetActiveIf(hungerUiObj, true);
    SetActiveIf(hungerUiObjShadow, true);
    const float now = Time::time();
    // UpdateHunger resets lastHungerTime, so this adds one point per interval and does not catch
    // up after a long gap. With the defaults, 100 points at 7 s each take about 700 s from sated
    // to starving.
    if (now > lastHungerTime + hungerInterval) UpdateHunger(1);
    // The exact comparison of floats works because UpdateHunger clamps to maxHungerPoints, so a
    // full need holds precisely that value.
    if (hungerPoints == maxHungerPoints && now > lastStarveTime + starveInterval && hitPoints > 0) {
        // The amount is negative and the flag is true, so health drops directly without passing
        // through ApplyDamage: no blocking, pain sound, rumble or camera kick. The fade and the
        // death test therefore have to follow here.
        HealPlayer(starveDmgAmt, true);
        ShowPain(PainColor);
        if (hitPoints < 1) gameObject().SendMessage("Die");
        // Stamping timeLastDamaged holds regeneration back. With the defaults a hit comes every 3
        // s and regeneration waits 7 s, so nothing heals while the player starves.
        timeLastDamaged = lastStarveTime = now;
    }
}

void QuillomarFPSPlayer::Thirst() {
    if (!usePlayerThirst) {
        if (thirstUiObj) {
            SetActiveIf(thirstUiObj, false);
            SetActiveIf(thirstUiObjShadow, false);
        }
        return;
    }
    SetActiveIf(thirstUiObj, true);
    SetActiveIf(thirstUiObjShadow, true);
    const float now = Time::time();
    if (now > lastThirstTime + thirstInterval) UpdateThirst(1);
    // Works like starvation but on its own timer, so the two can hurt side by side. With the
    // default of 5 points every 3 s, thirst alone takes 100 health in 20 hits, about a minute.
    if (thirstPoints == maxThirstPoints && now > lastThirstDmgTime + thirstDmgInterval && hitPoints > 0) {
        HealPlayer(thirstDmgAmt, true);
        ShowPain(PainColor);
        if (hitPoints < 1) Die();
        timeLastDamaged = lastThirstDmgTime = now;
    }
}

// A positive amount makes the player hungrier and a negative one feeds. Points stop at both ends:
// 30 points fed with -50 become 0, not -20. The dead no longer change.
void QuillomarFPSPlayer::UpdateHunger(float hungerAmt) {
    if (hitPoints < 1) return;
    hungerPoints = Clamp(hungerPoints + hungerAmt, 0.0f, maxHungerPoints);
    ShowNeed(HungerText, &QuillomarHungerText::hungerGui, hungerPoints);
    ShowNeed(HungerText2, &QuillomarHungerText::hungerGui, hungerPoints);
    // The colour is judged on the unrounded points, so 65.4 shows as 65 but is already yellow.
    // Without a HungerText to take the normal colour from, NeedColor falls back to white.
    if (UIText* text = HungerUIText.get()) text->color = NeedColor(hungerPoints, HungerText.get());
    lastHungerTime = Time::time();  // feeding restarts the interval too
}

void QuillomarFPSPlayer::UpdateThirst(float thirstAmt) {
    if (hitPoints < 1) return;
    // The upper clamp is what lets Thirst recognise a full need by equality.
    thirstPoints = Clamp(thirstPoints + thirstAmt, 0.0f, maxThirstPoints);
    ShowNeed(ThirstText, &QuillomarThirstText::thirstGui, thirstPoints);
    ShowNeed(ThirstText2, &QuillomarThirstText::thirstGui, thirstPoints);
    if (UIText* text = ThirstUIText.get()) text->color = NeedColor(thirstPoints, ThirstText.get());
    // Drinking restarts the interval as well, so the next point comes a full thirstInterval later.
    lastThirstTime = Time::time();
}

// --- damage and healing -------------------------------------------------------------------

void QuillomarFPSPlayer::ApplyDamage(float damage, Transform* attacker, bool isMeleeAttack) {
    // A dead player gets no further effects, and no second Die message is sent from here.
    if (hitPoints < 1) {
        if (!showHpUnderZero) hitPoints = 0;
        return;
    }
    const float now = Time::time();
    // The result is not needed: TryBlock lowers damage through its reference and sets blockState.
    // It has to run before health is reduced, because the health loss, sound, rumble and kick
    // below all use the lowered amount.
    TryBlock(attacker, isMeleeAttack, damage);

    timeLastDamaged = now;
    if (!invulnerable) hitPoints -= damage;
    SetHealthGui();

    if (!blockState) {
        painFadeColor = PainColor;
        // The tint is copied afresh from PainColor on each unblocked hit, so the random extra
        // alpha of up to 0.1 varies the flash without adding up over many hits.
        painFadeColor.a += Random::value() * 0.1f;
        ShowPain(painFadeColor);
    }
    // Called after health was lowered, so the choice of the heavier sound sees the health that is
    // left.
    PlayPainSound(damage);
    // A short buzz in the hand, harder for a heavier hit.
    if (damage > 0)
        InputDevices::Of(world()).Rumble(0.35f + 0.65f * Clamp(damage / 50.0f, 0.0f, 1.0f),
                                         0.12f + 0.13f * Clamp(damage / 50.0f, 0.0f, 1.0f));
    if (!(CameraControlComponent && CameraControlComponent->thirdPersonActive)) KickCamera(damage);

    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    // This comes after the sound and the kick because both still read this hit's blockState. A
    // weapon whose block breaks ends the aiming state; for other blocking weapons only the flag is
    // dropped, so the next hit is judged anew.
    if (weapon && weapon->zoomIsBlock) {
        if (weapon->hitCancelsBlock)
            zoomed = false;  // the block is broken
        else
            blockState = false;
    }
    // Tested last, so the fatal hit still gets its full feedback. It goes out as a message on the
    // game object rather than as a direct call, which lets other components there answer too.
    if (hitPoints < 1) gameObject().SendMessage("Die");
}

// Runs through the conditions for a block and changes damage and blockState only when all of them
// hold; a false return leaves both untouched. Hits without an attacker, such as falls and
// drowning, cannot be blocked.
bool QuillomarFPSPlayer::TryBlock(Transform* attacker, bool isMeleeAttack, float& damage) {
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    if (!attacker || !weapon) return false;
    const float defense = weapon->blockDefenseAmt;
    // For a blocking weapon, zoomed means that the block is being held.
    if (!weapon->zoomIsBlock || defense <= 0 || !zoomed) return false;
    if (weapon->onlyBlockMelee && !isMeleeAttack) return false;
    // Mid-swing the weapon cannot block.
    if (Time::time() <= weapon->shootStartTime + weapon->fireRate)
        return false;

    const Vector3 toAttacker = Normalized(attacker->position() - transform().position());
    // Both vectors have unit length, so this is the cosine of the angle between them: 1 straight
    // ahead, 0 at the side, -1 behind. A blockCoverage of 0.5 blocks attackers less than 60
    // degrees off the forward direction. Height counts too, since the direction is not flattened.
    blockAngle = Dot(toAttacker, transform().forward());
    if (blockAngle <= weapon->blockCoverage) return false;

    if (AudioSource* fx = otherfx.get()) {
        if (weapon->blockSound) fx->PlayOneShot(weapon->blockSound, 1);
    }
    if (GameObject* sparks = blockParticles.get(); sparks && mainCamTransform) {
        const Transform& cam = *mainCamTransform;
        const QuillomarCameraControl* control = CameraControlComponent.get();
        // In third person the sparks are placed from the player's position, slightly raised.
        // Otherwise they are placed from the camera, with the camera control's two distances added
        // when there is one.
        if (control && control->thirdPersonActive)
            sparks->transform().setPosition(transform().position() + cam.forward() * blockParticlesPos +
                                            transform().up() * 0.5f);
        else
            sparks->transform().setPosition(
                cam.position() +
                cam.forward() * (blockParticlesPos + (control ? control->zoomDistance + control->currentDistance : 0)));
        // The emitters sit on the children. Each fires a single burst whose particle count is its
        // rounded emission rate; children without an emitter are skipped.
        for (Transform* child : sparks->transform().children()) {
            blockParticleSys = child->gameObject().GetComponent<ParticleEmitter>();
            if (ParticleEmitter* emitter = blockParticleSys.get()) emitter->Emit(RoundToInt(emitter->emissionRate));
        }
    }
    blockState = true;
    // A defence of 0.75 turns a hit of 40 into 10, and a defence of 1 removes it entirely.
    damage *= 1 - defense;
    return true;
}

// Unpacks a loosely typed message into an ordinary ApplyDamage call. The pointer form of any_cast
// gives null on a wrong type instead of throwing, so each element can be tried against several
// types.
void QuillomarFPSPlayer::ApplyDamageArray(DamageArray damageArray) {
    float damage = 0;
    Transform* attacker = nullptr;
    bool isMeleeAttack = false;
    bool ok = damageArray.size() == 3;
    if (ok) {
        // any_cast matches the stored type exactly and converts nothing, so a whole number or a
        // double needs its own branch.
        const std::any& d = damageArray[0];
        if (auto* f = std::any_cast<float>(&d)) damage = *f;
        else if (auto* i = std::any_cast<int>(&d)) damage = float(*i);
        else if (auto* x = std::any_cast<double>(&d)) damage = float(*x);
        else ok = false;
        // An empty value or a nullptr means there is no attacker and is accepted; any other
        // unknown type rejects the hit.
        const std::any& a = damageArray[1];
        if (auto* t = std::any_cast<Transform*>(&a)) attacker = *t;
        else if (auto* r = std::any_cast<Ref<Transform>>(&a)) attacker = r->get();
        else if (a.has_value() && !std::any_cast<std::nullptr_t>(&a)) ok = false;
        // Only a real bool passes; an int of 1 is refused.
        if (auto* b = std::any_cast<bool>(&damageArray[2])) isMeleeAttack = *b;
        else ok = false;
    }
    // One bad element drops the whole hit, so a half-read message never reaches ApplyDamage.
    if (!ok) {
        Log::Error("QuillomarFPSPlayer.ApplyDamageArray: expected [damage (float), attacker (Transform or "
                   "nothing), isMeleeAttack (bool)]; the hit is ignored.");
        return;
    }
    ApplyDamage(damage, attacker, isMeleeAttack);
}

void QuillomarFPSPlayer::HealPlayer(float healAmt, bool isHungryThirsty) {
    if (hitPoints < 1) return;  // the dead are not healed
    // The cap comes first: 190 health plus 25 gives 200 with the default maximum. A negative
    // amount without the flag becomes a normal hit, so -20 calls ApplyDamage with 20 and brings
    // pain and possibly death. With the flag the amount is simply added, and the caller handles
    // pain and death.
    if (hitPoints + healAmt > maximumHitPoints)
        hitPoints = maximumHitPoints;
    else if (healAmt < 0 && !isHungryThirsty)
        ApplyDamage(-healAmt, nullptr, false);
    else
        hitPoints += healAmt;
    SetHealthGui();
}

void QuillomarFPSPlayer::SetHealthGui() {
    // The rounded value goes to the display only. Regeneration often adds less than a point per
    // frame, and rounding hitPoints itself would lose or inflate those portions.
    if (QuillomarHealthText* text = HealthText.get()) text->healthGui = float(RoundToInt(hitPoints));
}

// --- pain feedback ------------------------------------------------------------------------

void QuillomarFPSPlayer::ShowPain(const Color& color) {
    GameObject* fade = painFadeObj.get();
    QuillomarPainFade* pain = painFadeComponent.get();
    if (!fade || !pain) return;
    // SetUpPainImage left the overlay switched off, so it is turned on before its fade begins.
    fade->SetActive(true);
    pain->StartRoutine("FadeIn", pain->FadeIn(color, 0.75f));
}

void QuillomarFPSPlayer::PlayPainSound(float damage) {
    const float now = Time::time();
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    // Stays null when no sound is due; in that case the timer below is not touched either.
    const Asset<AudioClip>* clip = nullptr;
    // While the breath is held only the drowning sound can play, and it does so whether or not the
    // hit was blocked.
    if (walker && walker->holdingBreath) {
        if (now > gotHitTimer && painDrown) clip = &painDrown;
    } else if (!blockState && now > gotHitTimer && painBig && painLittle) {
        // The heavier sound is for a hard hit or a weak player: 35 damage at full health and 10
        // damage at 30 health both choose painBig, while 10 damage at 80 health chooses
        // painLittle.
        clip = damage > 30 || hitPoints < 40 ? &painBig : &painLittle;
    }
    if (!clip) return;
    PlayOnOtherfx(*clip);
    // The random pause of 0.5 to 0.75 s keeps a burst of hits from crying out each time and avoids
    // an even rhythm.
    gotHitTimer = now + Random::Range(0.5f, 0.75f);
}

void QuillomarFPSPlayer::KickCamera(float damage) {
    Transform* cam = mainCamTransform.get();
    if (!cam) return;
    // Never a barely visible kick: small values are pushed out to 50.
    auto kick = [] {
        int v = Random::Range(-100, 100);
        // A draw of 20 becomes 50 and -3 becomes -50, while 70 stays. An exact 0 is left alone, so
        // one axis may get no kick at all.
        if (v != 0 && std::abs(v) < 50) v = v < 0 ? -50 : 50;
        return float(v);
    };
    const float verticalKick = kick();
    const float sidewaysKick = kick();
    const Vector3 e = cam->localEulerAngles();
    const Quaternion target = Euler(e.x - verticalKick, e.y - sidewaysKick, e.z);

    // The strength is a fraction of the way to the target, and a larger painScreenKickAmt softens
    // it: 10 damage with an amount of 10 gives 0.1. With the default of 0.016 the divisor is 0.16,
    // so damage of 0.024 or more already reaches the cap below.
    float t = damage / (painScreenKickAmt * 10.0f);
    // Aiming cuts the kick to a third, except with a blocking weapon, where zoomed means a raised
    // block.
    if (zoomed && !(WeaponBehaviorComponent && WeaponBehaviorComponent->zoomIsBlock)) t /= 3.0f;
    // Set after the other steps so that it replaces them: a blocked hit gives the same small kick
    // whatever its damage.
    if (blockState) t = 0.025f;
    t = Clamp(t, 0.0f, 0.15f);
    // Moves only part of the way: a target 100 degrees off on one axis turns the view by at most
    // 15 degrees, at the cap of 0.15.
    cam->setLocalRotation(Slerp(cam->localRotation(), target, t));
}

void QuillomarFPSPlayer::PlayOnOtherfx(const Asset<AudioClip>& clip) {
    if (AudioSource* fx = otherfx.get(); fx && clip) fx->PlayOneShot(clip, 1);
}

// --- death and restart --------------------------------------------------------------------

void QuillomarFPSPlayer::Die() {
    // Does not test health itself, so callers must have done so. Bullet time is ended here so that
    // it does not stay active past death.
    bulletTimeActive = false;
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    PlayOnOtherfx(walker && walker->drowning ? dieDrown : die);
    if (walker) {
        // The walker keeps its input values between calls, so they are cleared to stop the body
        // from walking on.
        walker->inputX = walker->inputY = 0;
        walker->cancelSprint = true;
    }
}

void QuillomarFPSPlayer::RestartMap() {
    Time::setTimeScale(1);
    restarting = true;
    if (QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get()) {
        walker->inputX = walker->inputY = 0;
        walker->cancelSprint = true;
    }
    // Clears the firing state of the weapon in hand, so that a shot in progress does not run on
    // into the restart.
    if (QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get()) weapon->shooting = false;
}

// Brings time back to normal speed, whether it was slowed or frozen.
void QuillomarFPSPlayer::GameOver() { Time::setTimeScale(1); }

}  // namespace quill
