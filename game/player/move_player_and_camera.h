// Moves the player with camera, weapons and body to a point in one frame, and swaps the view
// to a fixed cinema camera and back. Insert, Delete and End call it by hand while developing.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/input/input.h"
#include "engine/math/math.h"

namespace quill {

class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarIronsights;
class QuillomarPlayerCharacter;
class QuillomarPlayerWeapons;
class QuillomarSmoothMouseLook;

class QuillomarMovePlayerAndCamera : public Component {
public:
    Ref<GameObject> CinemaCameraObj;   // scene, optional: the fixed camera
    Ref<Transform> movePos;            // scene, optional: where Insert moves the player
    float moveCamPitch = 0;            // scene: view on arrival, degrees
    float moveCamYaw = 0;              // scene: 0 keeps the current view direction
    bool toggleState = false;          // the cinema view is on
    bool toggleGuiState = false;       // the HUD is hidden
    bool noCrosshair = false;          // the hub draws no crosshair at all
    // --- references, found at start ---
    Ref<GameObject> FPSWeaponsObj;
    Ref<GameObject> FPSPlayerObj;
    Ref<GameObject> FPSCameraObj;      // the camera rig
    Ref<GameObject> MainCameraObj;
    Ref<GameObject> PlayerCharacterObj;
    Ref<QuillomarPlayerCharacter> PlayerCharacterComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<QuillomarSmoothMouseLook> MouseLookComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<QuillomarIronsights> IronsightsComponent;
    bool playerModelToggleState = false;  // the body model is hidden

    static void Describe(Fields<QuillomarMovePlayerAndCamera>& f);

    void Start() override;
    void Update() override;

    // Teleports the player (position is the body's centre); camYaw 0 keeps the view direction.
    void MovePlayer(const Vector3& position, float camYaw, float camPitch);
    // Ends what the player was doing: weapon routines, stances, draws, aiming and reloads.
    void CancelPlayerActions();
    void ReleaseMainCamera();
    void ReleaseMainCameraAndMovePlayer();
    void ToggleCinemaCamera();
    void ToggleGuiDisplay();
    void TogglePlayerCharacterVisibility();
    // Moves the player's feet to movePos, when there is one.
    void MoveToTarget();
    // Takes the rig from the main camera (done at start); false while there is none.
    bool FindRig();

private:
    // The player's objects and the first-person body come and go together; the full body's renderers flip.
    void ShowPlayer(bool shown);
    void ToggleBodyRenderers();

    Input* input_ = nullptr;
    InputButton insertKey_, deleteKey_, endKey_;
};

}  // namespace quill
