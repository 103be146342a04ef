// The vehicle screen.
#include "game/ui/vehicle_selection.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/quit.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/scene_flow.h"
#include "game/ui/settings.h"

namespace quill {

// Runs a screen that pages through vehicles, sells the second and third for saved money and hands
// the chosen one to level selection. The paging methods move activeObjectIdx; Update reads it each
// frame to set the arrows, the lock state and the camera, and NextBtnFun relies on the isLocked
// flag left by that pass. Money, ownership, sound and control choices are kept in saved keys
// rather than in the component. Leaving in either direction shows the loading object and finishes
// in a routine one second later. A small separate component spins its own object.
void QuillomarVehicleSelection::Describe(Fields<QuillomarVehicleSelection>& f) {
    using T = QuillomarVehicleSelection;
    f("mainCamera", &T::mainCamera)("selectScreen", &T::selectScreen)("isLocked", &T::isLocked)
     ("totalEarningTxt", &T::totalEarningTxt)("cameraOffset", &T::cameraOffset)("lockedImage", &T::lockedImage)
     ("rightButton", &T::rightButton)("leftButton", &T::leftButton)("unlockDialog", &T::unlockDialog)
     ("insuficientCash", &T::insuficientCash)("vehcicleselectionPanel", &T::vehcicleselectionPanel)
     ("levelSelectionPanel", &T::levelSelectionPanel)("loading", &T::loading)
     ("levelSelectionScript", &T::levelSelectionScript)("vehicleSelectionScript", &T::vehicleSelectionScript)
     ("buyBtn", &T::buyBtn)("soundOnButton", &T::soundOnButton)("soundOffButton", &T::soundOffButton)
     ("TiltButton", &T::TiltButton)("ArrowsButton", &T::ArrowsButton)("vehicleList", &T::vehicleList)
     ("Vehicle2Price", &T::Vehicle2Price).min(0)("Vehicle3Price", &T::Vehicle3Price).min(0)
     ("activeObjectIdx", &T::activeObjectIdx).min(0)("Car_Specs", &T::Car_Specs)
     ("moreAppsAddress", &T::moreAppsAddress)("rateUsAddress", &T::rateUsAddress);
    f.operation("LeftFun", &T::LeftFun);
    f.operation("RightFun", &T::RightFun);
    f.operation("NextBtnFun", &T::NextBtnFun);
    f.operation("BackButtonFun", &T::BackButtonFun);
    f.operation("UnlockYesFun", &T::UnlockYesFun);
    f.operation("UnlockNoBtn", &T::UnlockNoBtn);
    f.operation("CashOKBtnFun", &T::CashOKBtnFun);
    f.operation("TurnSoundon", &T::TurnSoundon);
    f.operation("TurnSoundOff", &T::TurnSoundOff);
    f.operation("TiltFunction", &T::TiltFunction);
    f.operation("TouchButtons", &T::TouchButtons);
    f.operation("ExitDialogYesButton", &T::ExitDialogYesButton);
    f.operation("MoreAppsButton", &T::MoreAppsButton);
    f.operation("RateUsButton", &T::RateUsButton);
}

// A camera already assigned in the fields is kept. If there is no main camera either, mainCamera
// stays null and Update leaves out the camera move.
void QuillomarVehicleSelection::Awake() {
    if (!mainCamera)
        if (Camera* cam = Camera::main()) mainCamera = &cam->transform();
}

// A saved 0 shows soundOnButton and a saved 1 shows soundOffButton, the same state TurnSoundOff
// and TurnSoundon leave behind. Any other value applies nothing and leaves both buttons as they
// were.
void QuillomarVehicleSelection::Start() {
    progress::FirstRunVehicleMoney();
    if (keys::Sound.Get() == 0) {
        ApplySoundSetting();
        Show(soundOnButton);
    } else if (keys::Sound.Get() == 1) {
        ApplySoundSetting();
        Show(soundOffButton);
    }
}

void QuillomarVehicleSelection::OnEnable() {
    if (UIText* t = totalEarningTxt.get()) t->text = " $ " + std::to_string(keys::TotalEarning.Get());
    isLocked = false;
    // Ownership keys count from 1 while the list counts from 0, so this is the vehicle at index 0.
    // Setting it on each enable means LockDisplay does not find the first vehicle locked.
    keys::VehicleOwned(1).Set(1);
    keys::Texture.Set(activeObjectIdx);
}

void QuillomarVehicleSelection::Update() {
    if (UIText* t = totalEarningTxt.get()) t->text = " $ " + std::to_string(keys::TotalEarning.Get());
    // An empty list gives -1, which hides both arrows and makes the range check below return
    // before the list is indexed.
    const int last = int(vehicleList.size()) - 1;
    Show(leftButton, activeObjectIdx > 0);
    Show(rightButton, activeObjectIdx < last);
    LockDisplay();
    if (activeObjectIdx < 0 || activeObjectIdx > last) return;
    Transform* cam = mainCamera.get();
    GameObject* shown = vehicleList[size_t(activeObjectIdx)].get();
    if (!cam || !shown) return;
    const Transform& v = shown->transform();
    // The goal lies 0.4 units behind the vehicle along the camera's current view direction,
    // shifted by cameraOffset.
    const Vector3 goal = v.position() - cam->forward() * 0.4f + cameraOffset;
    // Closes a share of the remaining gap: at 0.02 s per frame that is a tenth. From 0.2 s upward
    // the clamp lands the camera on the goal instead of overshooting it. The rotation is copied at
    // once, without easing.
    cam->setPosition(cam->position() + (goal - cam->position()) * Clamp01(5 * Time::deltaTime()));
    cam->setRotation(v.rotation());
}

// Begins from the unlocked state, so only a locked vehicle has to show anything. Running every
// frame, it picks up a changed ownership key without being told.
void QuillomarVehicleSelection::LockDisplay() {
    Hide(buyBtn);
    Hide(lockedImage);
    isLocked = false;
    // Only indexes 0 to 2 have an ownership test; a vehicle further down the list counts as
    // unlocked.
    const bool locked = activeObjectIdx >= 0 && activeObjectIdx <= 2 && keys::VehicleOwned(activeObjectIdx + 1).Get() == 0;
    if (locked) {
        Show(buyBtn);
        Show(lockedImage);
        isLocked = true;
    }
}

void QuillomarVehicleSelection::ShowOnly(int index) {
    for (size_t i = 0; i < vehicleList.size(); ++i) {
        Show(vehicleList[i], int(i) == index);
        // The spec cards pair with vehicles by index, and the card list may be shorter or hold
        // empty entries.
        if (i < Car_Specs.size())
            if (UIText* card = Car_Specs[i].get()) card->gameObject().SetActive(int(i) == index);
    }
}

void QuillomarVehicleSelection::LeftFun() {
    const int n = int(vehicleList.size());
    if (n == 0) return;
    // Adding n keeps the remainder from going negative: with three vehicles, index 0 gives (0 - 1
    // + 3) % 3 = 2.
    activeObjectIdx = (activeObjectIdx - 1 + n) % n;
    ShowOnly(activeObjectIdx);
}

void QuillomarVehicleSelection::RightFun() {
    const int n = int(vehicleList.size());
    if (n == 0) return;
    activeObjectIdx = (activeObjectIdx + 1) % n;
    ShowOnly(activeObjectIdx);
}

// Hides from index 0 through the current one and leaves later vehicles untouched. The size test
// stops an index beyond the list from reading past its end.
void QuillomarVehicleSelection::HideUpToActive() {
    for (int i = 0; i <= activeObjectIdx && i < int(vehicleList.size()); ++i) Hide(vehicleList[size_t(i)]);
}

void QuillomarVehicleSelection::NextBtnFun() {
    if (isLocked) {
        // The dialog wants more money than the price; the purchase itself takes equal money.
        const int money = keys::TotalEarning.Get();
        if (activeObjectIdx == 1 && Vehicle2Price < money && keys::VehicleOwned(2).Get() == 0) Show(unlockDialog);
        else if (activeObjectIdx == 2 && Vehicle3Price < money && keys::VehicleOwned(3).Get() == 0) Show(unlockDialog);
        else Show(insuficientCash);
        // A locked vehicle ends here, so neither the loading step nor the saved choice is reached.
        return;
    }
    HideUpToActive();
    Show(loading);
    StartRoutine("Next", NextAfterLoading());
}

Routine QuillomarVehicleSelection::NextAfterLoading() {
    co_await WaitForSeconds{1};
    Hide(loading);
    // Saved counting from 1, like the ownership keys: index 1 is stored as 2. The choice and the
    // level selection come before the hides, because hiding vehicleSelectionScript may end this
    // routine.
    keys::Vehicle.Set(activeObjectIdx + 1);
    Show(levelSelectionScript);
    Show(levelSelectionPanel);
    Hide(vehicleSelectionScript);   // may be this object: the routine ends here
    Hide(vehcicleselectionPanel);
}

// Checks the money again when the purchase is confirmed: 2600 against a price of 2500 leaves 100.
// Ownership is not tested here, since NextBtnFun opens the dialog only for an unowned vehicle. The
// next Update clears isLocked from the key written here.
void QuillomarVehicleSelection::UnlockYesFun() {
    const int money = keys::TotalEarning.Get();
    if (activeObjectIdx == 1 && money >= Vehicle2Price) {
        keys::TotalEarning.Set(money - Vehicle2Price);
        keys::VehicleOwned(2).Set(1);
        Hide(buyBtn);
        isLocked = true;
    } else if (activeObjectIdx == 2 && money >= Vehicle3Price) {
        keys::TotalEarning.Set(money - Vehicle3Price);
        keys::VehicleOwned(3).Set(1);
        Hide(buyBtn);
        isLocked = true;
    }
    if (UIText* t = totalEarningTxt.get()) t->text = " " + std::to_string(keys::TotalEarning.Get()) + " $";
    Hide(unlockDialog);
}

void QuillomarVehicleSelection::UnlockNoBtn() { Hide(unlockDialog); }
void QuillomarVehicleSelection::CashOKBtnFun() { Hide(insuficientCash); }

void QuillomarVehicleSelection::BackButtonFun() {
    HideUpToActive();
    Show(loading);
    StartRoutine("Back", BackAfterLoading());
}

// Saves no vehicle, unlike NextAfterLoading. vehicleSelectionScript is hidden last because it may
// be the object running this routine.
Routine QuillomarVehicleSelection::BackAfterLoading() {
    co_await WaitForSeconds{1};
    Hide(loading);
    Hide(levelSelectionScript);
    Hide(vehcicleselectionPanel);
    Hide(vehicleSelectionScript);
}

void QuillomarVehicleSelection::TurnSoundon() {
    // ApplySoundSetting takes no argument, so the new value is stored before the call.
    keys::Sound.Set(1);
    ApplySoundSetting();
    Hide(soundOnButton);
    Show(soundOffButton);
}

void QuillomarVehicleSelection::TurnSoundOff() {
    keys::Sound.Set(0);
    ApplySoundSetting();
    Hide(soundOffButton);
    Show(soundOnButton);
}

// Saves 0 for this mode, and TouchButtons saves 1. The button left showing belongs to the chosen
// mode, whereas the sound pair shows the button for the opposite state.
void QuillomarVehicleSelection::TiltFunction() {
    keys::Control.Set(0);
    Show(TiltButton);
    Hide(ArrowsButton);
}

void QuillomarVehicleSelection::TouchButtons() {
    keys::Control.Set(1);
    Hide(TiltButton);
    Show(ArrowsButton);
}

void QuillomarVehicleSelection::ExitDialogYesButton() { RequestQuit(world()); }

// Only records and logs the address. An empty one returns early, so openedAddress keeps the last
// page asked for.
void QuillomarVehicleSelection::MoreAppsButton() {
    if (moreAppsAddress.empty()) return;
    openedAddress = moreAppsAddress;
    Log::Info("Opening " + moreAppsAddress);
}

void QuillomarVehicleSelection::RateUsButton() {
    if (rateUsAddress.empty()) return;
    openedAddress = rateUsAddress;
    Log::Info("Opening " + rateUsAddress);
}

}  // namespace quill

namespace quill {

void QuillomarTurntable::Describe(Fields<QuillomarTurntable>& f) {
    f("degreesPerSecond", &QuillomarTurntable::degreesPerSecond);
}

void QuillomarTurntable::Update() {
    Transform& t = transform();
    // Multiplying on the right turns the object about its own vertical axis, and frame time keeps
    // the speed steady: 20 degrees per second over 0.05 s is 1 degree.
    t.setLocalRotation(t.localRotation() * Euler(Vector3(0, degreesPerSecond * Time::deltaTime(), 0)));
}

}  // namespace quill
