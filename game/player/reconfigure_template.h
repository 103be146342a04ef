// Draws the held weapon either with the main camera alone or with a second camera that draws
// only the weapon, large and close, over the world (so it never sinks into walls).
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace quill {

class Camera;
class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarWeaponBehavior;

class QuillomarReconfigureTemplate : public Component {
public:
    bool TwoCameraSetup = true;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<Camera> WeaponCamera;            // scene: draws only the weapon
    Ref<Camera> MainCamera;
    Ref<GameObject> WeaponObj;
    float twoCamWeaponScale = 20;        // > 0
    float oneCamWeaponScale = 1;         // > 0
    float oneCamNearPlane = 0.02f;       // m, > 0
    float twoCamNearPlane = 0.22f;       // m, > 0
    float weaponCamNearPlane = 0.45f;    // m, > 0
    bool shadeWeaponByRaycast = true;
    std::vector<Ref<QuillomarWeaponBehavior>> WeaponBehaviorComponents;
    int mainTwoCamMask = -1;             // scene: the main camera's layers with a weapon camera
    int mainOneCamMask = -1;             // scene: and without
    bool TwoCamState = false;            // the two-camera set-up is applied
    bool OneCamState = false;            // the one-camera set-up is applied

    static void Describe(Fields<QuillomarReconfigureTemplate>& f);

    void Start() override;
    void Update() override;

private:
    void Apply(bool twoCameras);
};

}  // namespace quill
