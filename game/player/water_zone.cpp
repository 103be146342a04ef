// A body of water: depth flags for the walker, splashes, ripples, the splash trail and the
// underwater look.
#include "game/player/water_zone.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "game/player/camera_control.h"
#include "game/player/footsteps.h"
#include "game/player/rigid_body_walker.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_effects.h"

namespace quill {

// Tracks two depths separately: how far the player's body is in the water, and whether the camera
// is under the surface. Start looks up the player, weapon and camera components and records the
// scene's fog and light. The trigger callbacks hand colliders to EnterWater, which writes the
// depth flags on the walker and emits trail or ripple particles for the body. Update tests a point
// near the camera and switches the underwater look, with effectsState remembering which side is
// current. A repeating timer steps the caustics cookie.
void QuillomarWaterZone::Describe(Fields<QuillomarWaterZone>& f) {
    using Z = QuillomarWaterZone;
    f("myTransform", &Z::myTransform)("mainCamTransform", &Z::mainCamTransform)("playerObj", &Z::playerObj)
     ("weaponObj", &Z::weaponObj)("FPSWalkerComponent", &Z::FPSWalkerComponent)
     ("FootstepsComponent", &Z::FootstepsComponent)("PlayerWeaponsComponent", &Z::PlayerWeaponsComponent)
     ("WeaponEffectsComponent", &Z::WeaponEffectsComponent)("CameraControlComponent", &Z::CameraControlComponent)
     ("waterSplash", &Z::waterSplash)("rippleEffect", &Z::rippleEffect)("bubblesEffect", &Z::bubblesEffect)
     ("splashTrail", &Z::splashTrail)("swimTimeState", &Z::swimTimeState);
    f("underwaterSound", &Z::underwaterSound)("audioSource", &Z::audioSource)
     ("aboveWaterAudioSources", &Z::aboveWaterAudioSources)("waterPlane", &Z::waterPlane)
     ("underwaterYpos", &Z::underwaterYpos)("waterPlaneTop", &Z::waterPlaneTop);
    f("rippleEmitTime", &Z::rippleEmitTime)("rippleEmitDelay", &Z::rippleEmitDelay).min(0)
     ("particlesYPos", &Z::particlesYPos)("particleForwardPos", &Z::particleForwardPos)("splashPos", &Z::splashPos)
     ("lastSplashTime", &Z::lastSplashTime)("trailPos", &Z::trailPos)("splashTrailTime", &Z::splashTrailTime);
    // The bound on fps matters because Start divides by it to get the caustics timer's interval.
    f("changeSunlightColor", &Z::changeSunlightColor)("SunlightObj", &Z::SunlightObj)
     ("underwaterSunightColor", &Z::underwaterSunightColor)("underwaterLightEnabled", &Z::underwaterLightEnabled)
     ("underwaterLightColor", &Z::underwaterLightColor)("useCausticsLight", &Z::useCausticsLight)
     ("causticsLight", &Z::causticsLight)("frames", &Z::frames)("fps", &Z::fps).above(0)("index", &Z::index);
    f("underwaterFogEnabled", &Z::underwaterFogEnabled)("underwaterFogMode", &Z::underwaterFogMode)
     ("underwaterFogColor", &Z::underwaterFogColor)("underwaterFogDensity", &Z::underwaterFogDensity).min(0)
     ("underwaterLinearFogStart", &Z::underwaterLinearFogStart)("underwaterLinearFogEnd", &Z::underwaterLinearFogEnd);
    f("fogEnabled", &Z::fogEnabled)("origFogMode", &Z::origFogMode)("origFogColor", &Z::origFogColor)
     ("origFogDensity", &Z::origFogDensity)("origLinearFogStart", &Z::origLinearFogStart)
     ("origLinearFogEnd", &Z::origLinearFogEnd)("origLightColor", &Z::origLightColor)
     ("origSunightColor", &Z::origSunightColor)("effectsState", &Z::effectsState);
    // Start schedules its timer with the string "NextFrame", so the name here and the one there
    // must change together.
    f.operation("NextFrame", &Z::NextFrame)
        .operation("StartUnderwaterEffects", &Z::StartUnderwaterEffects)
        .operation("StopUnderwaterEffects", &Z::StopUnderwaterEffects);
}

namespace {

// A particle system fires its rate of particles at once, halves rounding to even.
void EmitItsRate(ParticleEmitter* emitter) {
    if (emitter) emitter->Emit(RoundToInt(emitter->emissionRate));
}

ParticleEmitter* EmitterOf(const GameObject* object) {
    return object ? object->GetComponent<ParticleEmitter>() : nullptr;
}

void Show(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetFog(RenderSettings& look, bool on, const Color& color, float density, FogMode mode, float start, float end) {
    look.fog = on;
    look.fogColor = color;
    look.fogDensity = density;
    look.fogMode = mode;
    look.fogStartDistance = start;
    look.fogEndDistance = end;
}

bool SplashesWhenDropped(const GameObject& object) {
    static const char* const kTags[] = {"Usable", "Metal", "Wood", "Glass", "Flesh"};
    for (const char* tag : kTags)
        if (object.CompareTag(tag)) return true;
    return object.name == "Chest";
}

}  // namespace

Collider* QuillomarWaterZone::Volume() const { return GetComponent<Collider>(); }

// Reads the collider's bounds on each call, so the surface follows a volume that moves or is
// resized. With no collider the object's own height stands in.
float QuillomarWaterZone::WaterTop() const {
    const Collider* volume = Volume();
    return volume ? volume->bounds().max().y : transform().position().y;
}

// The tag is tested first, then identity with the walker's capsule. While the walker or its
// capsule is missing, any collider tagged Player counts as the body.
bool QuillomarWaterZone::IsPlayerBody(const Collider& col) const {
    if (!col.gameObject().CompareTag("Player")) return false;
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    return !walker || !walker->capsule || walker->capsule.get() == &col;
}

// Dropping the swimTimeState latch lets the next swim record a new start time, and clearing
// holdingBreath does the same for the next dive.
void QuillomarWaterZone::ClearWalkerFlags() {
    if (QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get()) {
        walker->inWater = walker->holdingBreath = walker->belowWater = walker->swimming = false;
        walker->canWaterJump = true;
    }
    swimTimeState = false;
}

// --- lifecycle -------------------------------------------------------------------------------

void QuillomarWaterZone::Start() {
    myTransform = &transform();
    Collider* volume = Volume();
    if (!volume) {
        Log::Once(LogLevel::Error, "QuillomarWaterZone on '" + gameObject().path() +
                                       "' needs a trigger collider on its object for the water's volume");
        setEnabled(false);
        return;
    }
    // The lookups form a chain: the main camera gives the camera control, that gives the player
    // and weapon objects, and those give the walker, weapon and effects components. Each step
    // tolerates a missing link, but the order must stay.
    if (Camera* cam = Camera::MainOf(world())) {
        mainCamTransform = &cam->transform();
        CameraControlComponent = cam->GetComponent<QuillomarCameraControl>();
        if (Transform* rig = cam->transform().parent())
            FootstepsComponent = rig->gameObject().GetComponent<QuillomarFootsteps>();
    }
    if (QuillomarCameraControl* control = CameraControlComponent.get()) {
        playerObj = control->playerObj;
        weaponObj = control->weaponObj;
    }
    if (playerObj) FPSWalkerComponent = playerObj->GetComponent<QuillomarFPSRigidBodyWalker>();
    if (weaponObj) {
        PlayerWeaponsComponent = weaponObj->GetComponent<QuillomarPlayerWeapons>();
        WeaponEffectsComponent = weaponObj->GetComponent<QuillomarWeaponEffects>();
    }
    if (const QuillomarWeaponEffects* effects = WeaponEffectsComponent.get()) {
        waterSplash = effects->waterSplash;
        rippleEffect = effects->rippleEffect;
        bubblesEffect = effects->bubblesEffect;
        splashTrail = effects->splashTrail;
    }
    if (const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get()) {
        // Leaning out over the water must not bump into it.
        Collider* lean = walker->leanCol.get();
        if (!lean && walker->leanObj) lean = walker->leanObj->GetComponent<Collider>();
        if (lean) Physics::IgnoreCollision(*volume, *lean, true);
    }

    AudioSource* sound = gameObject().AddComponent<AudioSource>();
    sound->playOnAwake = false;
    sound->clip = underwaterSound;
    sound->loop = true;
    sound->volume = 0.8f;
    audioSource = sound;

    // StopUnderwaterEffects writes these values back, so they have to be read before the look is
    // first switched on. Later changes to the scene's fog or ambient light are not captured.
    const RenderSettings& look = RenderSettings::Of(world());
    fogEnabled = look.fog;
    origFogMode = look.fogMode;
    origFogColor = look.fogColor;
    origFogDensity = look.fogDensity;
    origLinearFogStart = look.fogStartDistance;
    origLinearFogEnd = look.fogEndDistance;
    origLightColor = look.ambientLight;
    if (!SunlightObj) {
        for (Light* light : world().FindObjectsOfType<Light>())
            if (light->type == LightType::Directional && light->gameObject().activeInHierarchy()) {
                SunlightObj = light;
                break;
            }
    }
    if (const Light* sun = SunlightObj.get()) origSunightColor = sun->color;

    if (waterPlane) {
        // The height is recorded once. StartUnderwaterEffects later moves the plane only in x and
        // z and keeps it at this height.
        underwaterYpos = waterPlane->transform().position().y;
        waterPlane->SetActive(false);
    }
    if (Light* caustics = causticsLight.get()) {
        // Cast from above, the caustics light only what lies under the surface.
        if (waterPlaneTop || waterPlane) {
            caustics->cutAbove = true;
            // The upper plane's height is preferred; the fallback underwaterYpos was set just
            // above, so this block must follow that one.
            caustics->cutHeight = waterPlaneTop ? waterPlaneTop->transform().position().y : underwaterYpos;
        }
        caustics->gameObject().SetActive(false);
    }
    Show(waterPlaneTop.get(), true);
    ClearWalkerFlags();
    // At the default 30 fps the timer first fires after about 0.033 s and then at the same
    // interval. With no cookie frames it is not started.
    if (!frames.empty()) InvokeRepeating("NextFrame", 1 / fps, 1 / fps);
}

// --- depth -----------------------------------------------------------------------------------

void QuillomarWaterZone::EnterWater(Collider& col) {
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!walker || !IsPlayerBody(col)) return;
    const float now = Time::time();
    const float top = WaterTop();
    const float playerTop = col.bounds().max().y;
    walker->inWater = true;
    // Depth is judged from the top of the body's collider. With the surface at 10, a top at 10.93
    // swims (9.98 is not above 10) but is not yet belowWater (10.03 is); at 10.8 both flags are
    // set.
    if (playerTop - 0.95f <= top) {
        walker->swimming = true;
        // Only the first call of a swim stamps the time; without the latch each stay callback
        // would push it forward.
        if (!swimTimeState) {
            walker->swimStartTime = now;
            swimTimeState = true;
        }
        walker->belowWater = playerTop - 0.9f <= top;
    } else {
        walker->swimming = false;
        walker->belowWater = false;  // wading: nothing of the body is under the surface
    }

    // The eye, not the body, decides about breath. The dive time is stamped once, when
    // holdingBreath turns true, and the return skips the trail and ripples while the eye is
    // submerged.
    if (walker->eyePos.y <= top) {
        if (!walker->holdingBreath) {
            walker->diveStartTime = now;
            walker->holdingBreath = true;
        }
        return;
    }
    walker->holdingBreath = false;
    const Vector3 at = col.transform().position();
    const Vector3 onSurface{at.x, top + 0.0005f, at.z};
    if (walker->inputX != 0 || walker->inputY != 0) {
        if (now - splashTrailTime > 0.075f && splashTrail) {
            trailPos = onSurface;
            splashTrail->transform().setPosition(trailPos);
            EmitItsRate(EmitterOf(splashTrail.get()));
            splashTrailTime = now;
        }
    } else if (rippleEffect) {
        rippleEffect->transform().setPosition(onSurface);
        if (now - rippleEmitTime > rippleEmitDelay) {
            EmitItsRate(EmitterOf(rippleEffect.get()));
            rippleEmitTime = now;
        }
    }
}

void QuillomarWaterZone::OnTriggerEnter(Collider& other) {
    const GameObject& object = other.gameObject();
    const float now = Time::time();
    const float top = WaterTop();
    const bool player = IsPlayerBody(other);
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    bool splashes;
    if (player) {
        // The player splashes only when jumping or off the ground; someone walking in gets the
        // depth flags from OnTriggerStay without a splash.
        splashes = walker && (walker->jumping || !walker->grounded);
    } else {
        // The tag test keeps the player's smaller colliders out. The height test wants the object
        // near or above the surface: with the top at 10, one at 9.7 splashes and one at 9.5 does
        // not. The 0.6 s gap counts from the last splash of any kind, the player's included.
        splashes = !object.CompareTag("Player") && SplashesWhenDropped(object) &&
                   object.transform().position().y > top - 0.4f && now - lastSplashTime > 0.6f;
    }
    if (!splashes) return;

    const Vector3 at = object.transform().position();
    const QuillomarFootsteps* footsteps = FootstepsComponent.get();
    if (player) {
        EnterWater(other);
        if (footsteps) QuillomarPlayAudioAtPos::PlayClipAt(footsteps->waterLand, at, 1, 0, 1, 1, 500);
    } else if (footsteps) {
        QuillomarPlayAudioAtPos::PlayClipAt(footsteps->waterLand, at, 1, 1, 1, 1, 500);
    }
    if (GameObject* splash = waterSplash.get()) {
        splashPos = Vector3(at.x, top + 0.01f, at.z);
        splash->transform().setPosition(splashPos);
        for (Transform* child : splash->transform().children()) EmitItsRate(EmitterOf(&child->gameObject()));
    }
    lastSplashTime = now;
}

void QuillomarWaterZone::OnTriggerStay(Collider& other) { EnterWater(other); }

void QuillomarWaterZone::OnTriggerExit(Collider& other) {
    if (IsPlayerBody(other)) ClearWalkerFlags();
}

// --- the underwater look -----------------------------------------------------------------------

void QuillomarWaterZone::Update() {
    // An inactive player resets both the flags and the look here, so neither depends on an exit
    // callback arriving.
    if (playerObj && !playerObj->activeInHierarchy()) {
        ClearWalkerFlags();
        StopUnderwaterEffects();
        return;
    }
    const Transform* cam = mainCamTransform.get();
    const Collider* volume = Volume();
    if (!cam || !volume) return;
    // Just below the eye: the look turns on as the lens meets the surface, not after it.
    const Vector3 probe = cam->position() - cam->up() * 0.2f;
    // Both calls repeat every frame and rely on effectsState to do their switching only once. The
    // test uses the whole box, so a camera beside or beneath the volume counts as out of the
    // water.
    if (volume->bounds().Contains(probe)) StartUnderwaterEffects();
    else StopUnderwaterEffects();
}

void QuillomarWaterZone::StartUnderwaterEffects() {
    const float top = WaterTop();
    // This block runs once each time the camera goes under; what follows it runs every frame while
    // it stays there.
    if (!effectsState) {
        if (AudioSource* sound = audioSource.get()) sound->Play();
        for (const Ref<AudioSource>& source : aboveWaterAudioSources)
            if (source) source->Pause();
        Show(bubblesEffect.get(), true);
        if (QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get()) {
            weapons->waterMuzzleFlashColor.r = underwaterFogColor.r;
            weapons->waterMuzzleFlashColor.g = underwaterFogColor.g;
            weapons->waterMuzzleFlashColor.b = underwaterFogColor.b;
        }
        RenderSettings& look = RenderSettings::Of(world());
        if (underwaterFogEnabled)
            SetFog(look, true, underwaterFogColor, underwaterFogDensity, underwaterFogMode, underwaterLinearFogStart,
                   underwaterLinearFogEnd);
        if (underwaterLightEnabled) look.ambientLight = underwaterLightColor;
        if (changeSunlightColor)
            if (Light* sun = SunlightObj.get()) sun->color = underwaterSunightColor;
        Show(waterPlane.get(), true);
        if (useCausticsLight && causticsLight) causticsLight->gameObject().SetActive(true);
        Show(waterPlaneTop.get(), false);
        if (QuillomarCameraControl* control = CameraControlComponent.get()) control->viewUnderwater = true;
        effectsState = true;
    }

    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    // The surface seen from below follows the player sideways while the eye is submerged, so it
    // stays overhead; its height does not change.
    if (walker && walker->holdingBreath && waterPlane && playerObj) {
        const Vector3 p = playerObj->transform().position();
        waterPlane->transform().setPosition({p.x, underwaterYpos, p.z});
    }

    const Transform* cam = mainCamTransform.get();
    if (!cam) return;
    const Vector3 eye = cam->position();
    // Deep down, the bubbles start from eye height, 3.25 along the view direction. Nearer the
    // surface they start 1.04 below it, straight under the eye: with the top at 10, an eye at 9.5
    // puts them at 8.96, while an eye at 8 looking level puts them ahead at 8.
    if (eye.y < top - 1.04f) {
        particlesYPos = eye.y;
        particleForwardPos = 3.25f;
    } else {
        particlesYPos = top - 1.04f;
        particleForwardPos = 0;
    }
    if (GameObject* bubbles = bubblesEffect.get()) {
        const Vector3 forward = cam->forward();
        bubbles->transform().setPosition({eye.x + forward.x * particleForwardPos,
                                          particlesYPos + forward.y * particleForwardPos,
                                          eye.z + forward.z * particleForwardPos});
        EmitItsRate(EmitterOf(bubbles));
    }
}

void QuillomarWaterZone::StopUnderwaterEffects() {
    // Update calls this every frame above water. Without the guard it would keep restoring the
    // values captured at Start and undo any change made to the scene's look since.
    if (!effectsState) return;
    if (AudioSource* sound = audioSource.get()) sound->Pause();
    for (const Ref<AudioSource>& source : aboveWaterAudioSources) {
        AudioSource* s = source.get();
        if (!s) continue;
        s->UnPause();
        // A source that was not playing when it was paused is not brought back by UnPause, so it
        // is started here. Each listed source is thus either resumed or started.
        if (!s->isPlaying()) s->Play();
    }
    Show(bubblesEffect.get(), false);
    RenderSettings& look = RenderSettings::Of(world());
    SetFog(look, fogEnabled, origFogColor, origFogDensity, origFogMode, origLinearFogStart, origLinearFogEnd);
    look.ambientLight = origLightColor;
    // The sun is restored only under the same flag that changed it, so the flag must not be
    // switched off while the camera is under water.
    if (changeSunlightColor)
        if (Light* sun = SunlightObj.get()) sun->color = origSunightColor;
    Show(waterPlane.get(), false);
    if (causticsLight) causticsLight->gameObject().SetActive(false);
    Show(waterPlaneTop.get(), true);
    if (QuillomarCameraControl* control = CameraControlComponent.get()) control->viewUnderwater = false;
    effectsState = false;
}

// The timer keeps ticking above water, but the hidden light makes each tick return early, so index
// holds its place until the camera goes under again.
void QuillomarWaterZone::NextFrame() {
    Light* light = causticsLight.get();
    if (!useCausticsLight || !light || !light->gameObject().activeInHierarchy() || frames.empty()) return;
    // Steps before it shows, and wraps: with three frames, index 2 goes to 0. From a fresh index
    // of 0 the first cookie set is therefore frame 1.
    index = (index + 1) % int(frames.size());
    light->cookie = frames[size_t(index)];
}

}  // namespace quill
