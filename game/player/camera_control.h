// Places and turns the main camera: follows the player at the stance height with bob and lean,
// rolls it in first person, orbits it in third person, and makes the landing dip.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"
#include "game/player/cam_and_weap_anims.h"

namespace quill {

class Animator;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarGunSway;
class QuillomarInputControl;
class QuillomarIronsights;
class QuillomarPlayerWeapons;
class QuillomarWeaponBehavior;
class QuillomarSmoothMouseLook;
class QuillomarPlayerCharacter;
class QuillomarWorldRecenter;

class QuillomarCameraControl : public Component {
public:
    // --- references ---
    Ref<GameObject> playerObj;  // scene
    Ref<GameObject> weaponObj;  // scene; the hub takes it from here
    Ref<Transform> myTransform;
    Ref<Transform> mainCameraTransform;
    Ref<Transform> playerObjTransform;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarSmoothMouseLook> MouseLookComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarCamAndWeapAnims> CamAndWeapAnimsComponent;
    Ref<Animator> AnimatorComponent;
    Ref<QuillomarIronsights> IronsightsComponent;
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<QuillomarWeaponBehavior> CurrentWeaponBehaviorComponent;
    Ref<QuillomarWorldRecenter> WorldRecenterComponent;
    Ref<QuillomarGunSway> GunSwayComponent;  // on the weapon object
    Ref<QuillomarPlayerCharacter> PlayerCharacterComponent;  // the body model registers itself
    Ref<GameObject> PlayerCharacterObj;

    Vector3 CameraAnglesAnim{0, 0, 0};  // extra angles from the camera's own clips, degrees
    bool constantLooking = false;       // third person always follows the look direction

    // --- landing dip ---
    bool landState = false;
    float landStartTime = 0;
    float landTime = 0.35f;  // seconds, > 0
    float landAmt = 1;       // dip depth per second, >= 0
    float landValue = 0;
    float gunDown = 0;

    // --- view switching ---
    bool allowThirdPerson = true;
    bool allowFirstPerson = true;
    bool thirdPersonActive = false;
    bool tpState = false;
    float tpPressTime = 0;
    bool tpPressState = true;
    bool rotating = false;
    bool idleRotating = false;
    bool rotated = false;
    bool angleState = false;
    bool tpSwitching = false;
    bool tpScopeState = false;

    // --- position smoothing ---
    float camSmoothSpeed = 0.075f;  // smoothing time of the follow, seconds, >= 0
    float lerpSpeedAmt = 0;
    Vector3 dampVel{0, 0, 0};
    float movingTime = 0;           // game time of the last teleport
    Vector3 targetPos{0, 0, 0};
    Vector3 tempLerpPos{1, 1, 1};
    Vector3 camPos{0, 0, 0};
    float dampOrg = 0;
    float dampVelocity = 0;
    float stancePos = 0;
    float stancePosAmt = 0;

    // --- first-person angles ---
    float deltaAmt = 0;
    float returnSpeedAmt = 4;       // roll return rate, 1/s
    float rollAmt = 0;
    float lookRollAmt = 0;
    Vector3 tempCamAngles{0, 0, 0};
    bool viewUnderwater = false;

    // --- third person ---
    Vector2 offset{0, 0};           // scene: sideways and vertical offset, m
    Vector2 offsetAmt{0, 0};
    float minZoom = 1.45f;          // m, > 0
    float maxZoom = 10;             // m, >= minZoom
    float vertical = 0;
    float horizontal = 0;
    float verticalMin = -25;        // degrees
    float verticalMax = 85;         // degrees
    float zoomDistance = 0;
    float previousZoomDist = 0;
    bool zoomState = false;
    float sphereSizeTpCol = 0.3f;   // radius of the line-of-sight sweep, m, > 0
    float rayTestPadding = -0.5f;   // added to the pulled-in distance, m, <= 0
    float smoothedDistance = 0;
    float targetDistance = 0;
    float currentDistance = 0;
    Vector3 direction{0, 0, -1};
    Quaternion camRotation{1, 0, 0, 0};
    float fpZoomHeadHeight = 1.27f; // head height the camera rises to when switching back, m
    float tpModeSwitchZoomDist = 0.65f;  // distance at which the view switches back, m, > 0
    float distanceVelocity = 0;
    Vector3 targetPos2{0, 0, 0};
    int clipMask = ~((1 << 2) | (1 << 11) | (1 << 12) | (1 << 20));  // scene: what pulls the camera in

    static void Describe(Fields<QuillomarCameraControl>& f);
    // The one on the main camera, through which the player rig's parts find each other; null without one.
    static QuillomarCameraControl* OfMainCamera(World& world);

    void Start() override;
    void Update() override;

    // How much a sweep from target along direction pulls the camera in (<= 0), 0 when clear.
    float AdjustLineOfSight(const Vector3& target, const Vector3& direction);
    static float ClampAngle(float angle, float min, float max);

private:
    void ToggleView();
    void ScopeInThirdPerson();
    void FollowPosition();
    void ThirdPersonView();
    void LeaveThirdPerson();
    void FirstPersonView();
    void LandingDip();
};

}  // namespace quill
