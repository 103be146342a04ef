// A body of water: a trigger volume that tells the walker how deep the player is, splashes
// when the player or a loose object falls in, leaves ripples and a trail on the surface, and
// switches the underwater look (sound, fog, light, caustics, bubbles, the surface seen from
// below) while the camera is beneath the surface.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"
#include "engine/render/render_settings.h"

namespace quill {

class AudioClip;
class AudioSource;
class Collider;
class Light;
class ParticleEmitter;
class TextureData;
class QuillomarFPSRigidBodyWalker;
class QuillomarFootsteps;
class QuillomarPlayerWeapons;
class QuillomarWeaponEffects;
class QuillomarCameraControl;

class QuillomarWaterZone : public Component {
public:
    // --- references, found at start ---
    Ref<Transform> myTransform;
    Ref<Transform> mainCamTransform;
    Ref<GameObject> playerObj;  // from the main camera's camera control
    Ref<GameObject> weaponObj;  // likewise
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarFootsteps> FootstepsComponent;  // on the camera rig
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<QuillomarWeaponEffects> WeaponEffectsComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    // Taken from the weapon effects.
    Ref<GameObject> waterSplash;  // its child particle systems form the splash
    Ref<GameObject> rippleEffect, bubblesEffect, splashTrail;

    bool swimTimeState = false;  // swimStartTime latched for this swim

    // --- sound ---
    Asset<AudioClip> underwaterSound;  // scene: looped while the camera is under water
    Ref<AudioSource> audioSource;      // added at start
    std::vector<Ref<AudioSource>> aboveWaterAudioSources;  // scene: paused under water

    // --- surfaces ---
    Ref<GameObject> waterPlane;     // scene: the surface seen from below, hidden above water
    float underwaterYpos = 0;       // its height at start
    Ref<GameObject> waterPlaneTop;  // scene: the surface seen from above, hidden under water

    // --- surface effects ---
    float rippleEmitTime = 0;
    float rippleEmitDelay = 0.5f;   // seconds between ripples of a player treading water, >= 0
    float particlesYPos = 0;
    float particleForwardPos = 0;
    Vector3 splashPos{0, 0, 0};
    float lastSplashTime = 0;
    Vector3 trailPos{0, 0, 0};
    float splashTrailTime = 0;

    // --- lighting ---
    bool changeSunlightColor = false;
    Ref<Light> SunlightObj;  // scene; empty: the first directional light on an active object
    Color underwaterSunightColor{0.15f, 0.32f, 0.4f, 1};
    bool underwaterLightEnabled = false;
    Color underwaterLightColor{0.15f, 0.32f, 0.4f, 1};  // ambient light under water
    bool useCausticsLight = false;
    Ref<Light> causticsLight;                  // scene: shown under water, its cookie animated
    std::vector<Asset<TextureData>> frames;    // scene: the caustics light's cookies in order
    float fps = 30;                            // cookie frames per second, > 0
    int index = 0;

    // --- fog ---
    bool underwaterFogEnabled = false;
    FogMode underwaterFogMode = FogMode::Linear;
    Color underwaterFogColor{0.15f, 0.32f, 0.4f, 1};
    float underwaterFogDensity = 0.15f;
    float underwaterLinearFogStart = 0;
    float underwaterLinearFogEnd = 15;

    // --- the scene's look above water, captured at start ---
    bool fogEnabled = false;
    FogMode origFogMode = FogMode::ExponentialSquared;
    Color origFogColor{0.5f, 0.5f, 0.5f, 1};
    float origFogDensity = 0.01f;
    float origLinearFogStart = 0;
    float origLinearFogEnd = 300;
    Color origLightColor{0.2f, 0.2f, 0.2f, 1};
    Color origSunightColor{1, 1, 1, 1};

    bool effectsState = false;  // the underwater look is on

    static void Describe(Fields<QuillomarWaterZone>& f);

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void EnterWater(Collider& col);
    void NextFrame();
    void StartUnderwaterEffects();
    void StopUnderwaterEffects();

    // The top of the zone's volume.
    float WaterTop() const;

private:
    // The player's body collider (its capsule): the one collider whose depth counts, so the
    // player's smaller colliders never undo what the capsule set.
    bool IsPlayerBody(const Collider& col) const;
    void ClearWalkerFlags();
    Collider* Volume() const;
};

}  // namespace quill
