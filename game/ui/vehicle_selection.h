// The vehicle screen: a turntable of three vehicles bought with the vehicle money, the sound
// and control switches, and leaving the application.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"

namespace quill {

class UIText;

class QuillomarVehicleSelection : public Component {
public:
    Ref<Transform> mainCamera;  // found when the object wakes
    bool selectScreen = true;
    bool isLocked = false;
    Ref<UIText> totalEarningTxt;
    Vector3 cameraOffset{0, 0, 0};
    Ref<GameObject> lockedImage, rightButton, leftButton, unlockDialog, insuficientCash, vehcicleselectionPanel,
        levelSelectionPanel, loading, levelSelectionScript, vehicleSelectionScript, buyBtn, soundOnButton,
        soundOffButton, TiltButton, ArrowsButton;
    std::vector<Ref<GameObject>> vehicleList;
    int Vehicle2Price = 1000;
    int Vehicle3Price = 2500;
    int activeObjectIdx = 0;
    std::vector<Ref<UIText>> Car_Specs;
    // Build settings: the store pages opened by the two buttons.
    std::string moreAppsAddress;
    std::string rateUsAddress;
    std::string openedAddress;  // the last page asked for (the desktop has no store to open)

    static void Describe(Fields<QuillomarVehicleSelection>& f);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

    void LeftFun();
    void RightFun();
    void NextBtnFun();
    void BackButtonFun();
    void UnlockYesFun();
    void UnlockNoBtn();
    void CashOKBtnFun();
    void TurnSoundon();
    void TurnSoundOff();
    void TiltFunction();
    void TouchButtons();
    void ExitDialogYesButton();
    void MoreAppsButton();
    void RateUsButton();

private:
    void LockDisplay();
    void ShowOnly(int index);
    void HideUpToActive();
    Routine NextAfterLoading();
    Routine BackAfterLoading();
};

// Turns a shown vehicle on its stand.
class QuillomarTurntable : public Component {
public:
    float degreesPerSecond = 20;
    static void Describe(Fields<QuillomarTurntable>& f);
    void Update() override;
};

}  // namespace quill
