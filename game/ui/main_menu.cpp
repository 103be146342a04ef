// The main menu's own buttons.
#include "game/ui/main_menu.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/scene_flow.h"

namespace quill {

// Drives the title screen: starting or continuing a story, two advertisement counters and the chat
// group button. Start resets the time scale and fills in the counters unless the game is marked
// completed. NewGame and ContinueGame share the leaving_ flag, so whichever is pressed first wins
// and the other is ignored. The counters live in saved keys that can change after a button press,
// so WatchAds and RemoveAds each start an endless routine that keeps rewriting its text.
void QuillomarMainMenuScript::Describe(Fields<QuillomarMainMenuScript>& f) {
    using T = QuillomarMainMenuScript;
    f("click", &T::click)("Loading", &T::Loading)("HelpPanel", &T::HelpPanel)("AdsCount", &T::AdsCount)
     ("helpTextHuntingMode", &T::helpTextHuntingMode)("removeadscount", &T::removeadscount)
     ("continueBtn", &T::continueBtn)("chatGroupAddress", &T::chatGroupAddress);
    f.operation("NewGame", &T::NewGame);
    f.operation("ContinueGame", &T::ContinueGame);
    f.operation("WatchAds", &T::WatchAds);
    f.operation("RemoveAds", &T::RemoveAds);
    f.operation("discord", &T::discord);
}

// Shows the saved count against the target without clamping, so the first number can exceed the
// second.
void QuillomarMainMenuScript::WriteHintCount() {
    if (UIText* t = AdsCount.get()) t->text = std::to_string(keys::Help.Get()) + "/" + std::to_string(kHintsForPanel);
}

void QuillomarMainMenuScript::WriteRemoveCount() {
    if (UIText* t = removeadscount.get())
        t->text = std::to_string(keys::RMHelp.Get()) + "/" + std::to_string(kRemoveAdsTarget);
}

void QuillomarMainMenuScript::Start() {
    // The time scale is global, so a value set in the scene before, such as a pause, would
    // otherwise carry over into this menu.
    Time::setTimeScale(1);
    if (keys::GameCompleted.Get() != 1) {
        ShowBanner();
        WriteHintCount();
        WriteRemoveCount();
        Screen::SetKeepAwake(true);
        Show(continueBtn, progress::ContinueOffered());
    } else {
        Hide(continueBtn);
    }
}

void QuillomarMainMenuScript::NewGame() {
    // The flag is set once and not cleared in this class.
    if (leaving_) return;  // a second press must not clear the story under a load in flight
    leaving_ = true;
    progress::NewGame();
    if (UIText* t = helpTextHuntingMode.get()) t->text.clear();
    Show(Loading);
    StartRoutine("Load", LoadSceneAfter(std::string(scenes::kGamePlay), 2));
}

void QuillomarMainMenuScript::ContinueGame() {
    if (leaving_) return;
    leaving_ = true;
    progress::Continue();
    Show(Loading);
    StartRoutine("Load", LoadSceneAfter(std::string(scenes::kGamePlay), 2));
}

void QuillomarMainMenuScript::WatchAds() {
    keys::Disclose.Set(1);
    // For whole numbers this means the target has been reached: with a target of 3, a count of 2
    // fails since 2 > 2 is false, and a count of 3 passes. Only then does the help panel open;
    // below the target an advertisement is requested instead.
    if (keys::Help.Get() > kHintsForPanel - 1) {
        WriteHintCount();
        Show(HelpPanel);
    } else {
        ShowRewardedInterstitial();
        WriteHintCount();
        Hide(HelpPanel);
    }
    // The reward lands later, from the advertisement: keep the counter in step with it.
    if (!IsRoutineRunning("RefreshHints")) StartRoutine("RefreshHints", RefreshHints());
}

void QuillomarMainMenuScript::RemoveAds() {
    keys::RemoveAds.Set(1);
    WriteRemoveCount();
    // The same test as for hints: AdsUnlock is set once the count is at the target or above it.
    // The count is read at the moment of the press, and the routine started below only refreshes
    // the text.
    if (keys::RMHelp.Get() > kRemoveAdsTarget - 1) keys::AdsUnlock.Set(1);
    // The check keeps repeated presses from stacking up several endless loops that write the same
    // text.
    if (!IsRoutineRunning("RefreshRemoveCount")) StartRoutine("RefreshRemoveCount", RefreshRemoveCount());
}

void QuillomarMainMenuScript::discord() {
    PlayClick(*this, click);
    // With no address set the button still clicks, but openedAddress keeps its old value.
    if (chatGroupAddress.empty()) return;
    openedAddress = chatGroupAddress;
    Log::Write(LogLevel::Info, "Opening " + chatGroupAddress);
}

Routine QuillomarMainMenuScript::RefreshHints() {
    // Has no exit of its own; it rewrites the text on every second frame for as long as the
    // routine is kept running.
    for (;;) {
        co_await NextFrame{};
        co_await NextFrame{};
        WriteHintCount();
    }
}

Routine QuillomarMainMenuScript::RefreshRemoveCount() {
    for (;;) {
        co_await NextFrame{};
        co_await NextFrame{};
        WriteRemoveCount();
    }
}

}  // namespace quill
