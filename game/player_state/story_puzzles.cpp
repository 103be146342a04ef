// The story's actions, its restore at start-up, the locker and the end of the game.
#include "game/player_state/story_puzzles.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"
#include "game/player_state/story_items.h"
#include "game/player_state/use_prompts.h"

namespace quill {

namespace {

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void SaveFlag(const SavedKey<int>& key) {
    key.Set(1);
    progress::Save();
}

// The world rotation the right mirror takes, and the clock rope's and secret door's turns.
const Vector3 kMirrorTurned{0, 95, 0};
const Vector3 kRopeUsed{-180, 0, 0};
// This turn and kRopeUsed also end the prompts in StoryObject::ItemPrompt, which offers the door
// and the rope only while their local rotation is still the identity.
const Vector3 kSecretDoorOpen{0, 90, 0};
const Vector3 kLockerHandleTurned{0, 0, 100};
const Vector3 kLockerDoorOpen{0, -100, 0};

}  // namespace

// An empty reference is skipped, so callers can pass scene objects that were never assigned.
void StoryPuzzles::Show(const Ref<GameObject>& obj, bool shown) {
    if (GameObject* o = obj.get()) o->SetActive(shown);
}

// The downcast is unchecked: it holds only while each StoryPuzzles is the base part of a
// QuillomarFPSPlayer. Creating one on its own would make this undefined behaviour.
QuillomarFPSPlayer& StoryPuzzles::hub() { return static_cast<QuillomarFPSPlayer&>(*this); }

bool StoryPuzzles::IsPlaced(int index) const { return Contains(placedPartIndexes, index); }
bool StoryPuzzles::IsCollected(int index) const { return Contains(collectedPartIndexes, index); }

// --- start-up ---

void StoryPuzzles::RestoreStory() {
    QuillomarFPSPlayer& player = hub();
    // Stays null when the player object has no PlayerInventory; TakeCard and TryUnlock both test
    // for that.
    inventory = player.gameObject().GetComponent<PlayerInventory>();
    timer = timerDuration;

    // The closed position is read from the drawer as it stands, so this must run before any
    // toggle; a drawer already open would have its open place recorded as closed. A closed z of
    // 1.0 gives an open z of 1.3.
    if (GameObject* drawer = Interactobj.get()) {
        closedPosition = drawer->transform().localPosition();
        openPosition = closedPosition + Vector3(0, 0, 0.3f);
    }
    if (GameObject* drawer = Interactobj1.get()) {
        closedPosition1 = drawer->transform().localPosition();
        openPosition1 = closedPosition1 + Vector3(0, 0, 0.5f);
    }

    // Both lists are rebuilt from the saved keys, and clearing them first keeps a repeated call
    // from doubling entries. The order becomes index order, not the order of pickup.
    collectedPartIndexes.clear();
    for (int j = 0; j < int(paintingParts.size()); ++j)
        if (keys::PaintingPart(j).Get() == 1) {
            Show(paintingParts[size_t(j)], false);
            collectedPartIndexes.push_back(j);
        }
    placedPartIndexes.clear();
    for (int i = 0; i < int(paintingFrames.size()); ++i) {
        const bool placed = keys::PlacedPart(i).Get() == 1;
        Show(paintingFrames[size_t(i)], placed);
        if (placed) placedPartIndexes.push_back(i);
    }
    // A card the player already took stays gone, whichever of the two starts first.
    for (int k = 0; k < int(cardObjects.size()); ++k) {
        GameObject* card = cardObjects[size_t(k)].get();
        if (!card) continue;
        // Card 0 is there from the start; card k waits for piece k - 1. With piece 2 placed, card
        // 3 shows, the same pairing PlacePart uses with index + 1.
        bool shown = k == 0 || IsPlaced(k - 1);
        if (const CardData* data = card->GetComponent<CardData>(); data && shown)
            if (const int n = CardNumber(data->cardID); n >= 0 && keys::CardPicked(n).Get() == 1) shown = false;
        card->SetActive(shown);
    }

    for (int m = 0; m < int(mirrors.size()); ++m) {
        if (keys::Mirror(m).Get() != 1) continue;
        // Mirrors repeat the result of UseMirror: the correct one is turned and stays, a wrong one
        // disappears.
        if (m == correctMirrorIndex) {
            if (GameObject* mirror = mirrors[size_t(m)].get()) mirror->transform().setEulerAngles(kMirrorTurned);
        } else {
            Show(mirrors[size_t(m)], false);
        }
    }
    Show(Hammerobj1, keys::Hammerobj1.Get() == 1);
    isQuizAnsweredCorrectly = keys::QuizInteractCompleted.Get() == 1;
}

void StoryPuzzles::RestoreFoundItems() {
    // The comma keeps both steps under the if. This has to run after RestoreStory, which shows the
    // hammer from its own flag and would bring a taken one back.
    if (keys::HammerPickup1.Get() == 1) HammerPickup1 = true, Show(Hammerobj1, false);
    if (keys::BarrierPickup1.Get() == 1) BarrierPickup1 = true;
    if (keys::Interact.Get() == 1) InteractPickup = true, Show(Interactobj, false);
    if (keys::RopPickup.Get() == 1) RopPickup = true, Show(Ropobj, false);
    if (keys::RopPickup1.Get() == 1) RopPickup1 = true, Show(ropobj1, false);
    if (keys::MaskPickup.Get() == 1) MaskPickup = true, Show(Maskobj, false);
    if (keys::BallPickup.Get() == 1) BallPickup = true, Show(Ballobj, false);
    if (keys::Door1Pickup.Get() == 1) Door1Pickup = true, Show(Door1obj, false);
}

void StoryPuzzles::UpdateStory() {
    if (isTimerRunning) {
        // Real time: the quiz freezes the game, not its clock.
        timer -= Time::unscaledDeltaTime();
        // The quiz index can lie outside the list of texts; the countdown then goes on without a
        // display. Rounding up shows 12.3 seconds as 13, so 0 appears only when time has run out.
        if (currentQuizIndex >= 0 && currentQuizIndex < int(timerText.size()))
            if (UIText* text = timerText[size_t(currentQuizIndex)].get())
                text->text = "Time Left: " + std::to_string(int(std::ceil(timer))) + "s";
        if (timer <= 0) {
            // Stopping the timer here makes the panel appear once instead of on every later
            // update.
            isTimerRunning = false;
            Show(GameOverPanel, true);
        }
    }
    // Written again on every update, so another prompt cannot replace the closing message for
    // long.
    if (RopPickup1) SetPrompt(kGameCompleted);
}

// --- the open button's actions ---

void StoryPuzzles::CollectPart(GameObject* piece) {
    // Relies on StoryPrompt having set currentPartIndex to a piece not yet collected. The index is
    // recorded and saved even if the piece object is null.
    collectedPartIndexes.push_back(currentPartIndex);
    SaveFlag(keys::PaintingPart(currentPartIndex));
    if (piece) piece->SetActive(false);
}

void StoryPuzzles::PlacePart() {
    const int index = currentPartIndex;
    if (GameObject* frame = At(paintingFrames, index)) frame->SetActive(true);
    // Piece 4 fills frame 4 and reveals card 5. A null frame or card is skipped, and the piece
    // still counts as placed.
    placedPartIndexes.push_back(index);
    SaveFlag(keys::PlacedPart(index));
    if (GameObject* card = At(cardObjects, index + 1)) card->SetActive(true);
    // Comparing sizes works only while each piece is placed once. StoryPrompt ensures this by
    // offering only unplaced pieces; a duplicate entry would throw the count off.
    if (placedPartIndexes.size() == paintingFrames.size()) SetPrompt(kPaintingComplete);
}

void StoryPuzzles::TakeCard(CardData& card) {
    // The card is held under its identifier as written, whatever that is, but saved only if it has
    // a number. A card named "x" therefore opens its door in this run and is not restored later.
    if (PlayerInventory* held = inventory.get()) held->AddCard(card.cardID);
    if (const int n = CardNumber(card.cardID); n >= 0) SaveFlag(keys::CardPicked(n));
    card.gameObject().SetActive(false);
}

void StoryPuzzles::OpenDoor(DoorData& door) {
    if (door.isUnlocked) return;
    door.TryUnlock(inventory.get());
    // TryUnlock returns nothing, so the flag is the only sign of success; without the card,
    // nothing below may be saved.
    if (!door.isUnlocked) return;
    // Saved under the door's number too (TryUnlock saved it under its card).
    SaveFlag(keys::DoorUnlocked(door.doorID));
    // Checked after the save above, so that opening door 27 itself can complete the condition.
    if (keys::CardPicked(27).Get() == 1 && keys::DoorUnlocked(27).Get() == 1) {
        keys::Hammerobj1.Set(1);
        Show(Hammerobj1, true);
    }
}

void StoryPuzzles::UseMirror(GameObject& mirror) {
    // Matched by address, and the position in the list becomes the saved key. Reordering mirrors
    // would make existing saves point at different ones.
    const auto it = std::find_if(mirrors.begin(), mirrors.end(), [&](const Ref<GameObject>& m) { return m.get() == &mirror; });
    if (it == mirrors.end()) return;
    const int m = int(it - mirrors.begin());
    if (m == correctMirrorIndex) mirror.transform().setEulerAngles(kMirrorTurned);
    else mirror.SetActive(false);
    SaveFlag(keys::Mirror(m));
}

bool StoryPuzzles::ToggleDrawer1() {
    if (!anyPiecePlaced()) return false;
    if (GameObject* drawer = Interactobj1.get())
        drawer->transform().setLocalPosition(isDrawerOpen1 ? closedPosition1 : openPosition1);
    // The flag flips even without a drawer object; it is what chooses between the two positions on
    // the next press.
    isDrawerOpen1 = !isDrawerOpen1;
    return true;
}

bool StoryPuzzles::UseFoundItem(GameObject& item) {
    QuillomarFPSPlayer& player = hub();
    if (item.CompareTag("Hammer1")) {
        HammerPickup1 = true;
        keys::HammerPickup1.Set(1);
        item.SetActive(false);
    }
    if (item.CompareTag("Barrier1")) {
        BarrierPickup1 = true;
        keys::BarrierPickup1.Set(1);
        player.StartRoutine("UnlockDoorSequence", UnlockDoorSequence());
    }
    if (item.CompareTag("Mask")) {
        MaskPickup = true;
        keys::MaskPickup.Set(1);
        item.SetActive(false);
    }
    if (item.CompareTag("Ball")) {
        BallPickup = true;
        keys::BallPickup.Set(1);
        item.SetActive(false);
    }
    if (item.CompareTag("Door1")) {
        Door1Pickup = true;
        keys::Door1Pickup.Set(1);
        if (GameObject* door = Door1obj.get()) door->transform().setLocalEulerAngles(kSecretDoorOpen);
    }
    if (item.CompareTag("Interact")) {
        // While the quiz is unsolved and questions remain, a press opens the current question and
        // freezes the game instead of moving the drawer. UpdateStory counts unscaled time, so the
        // countdown goes on at time scale 0. This is the only path that returns false.
        if (keys::QuizInteractCompleted.Get() == 0 && currentQuizIndex < totalQuizzes) {
            OpenQuestion(currentQuizIndex);
            Time::setTimeScale(0);
            return false;
        }
        if (GameObject* drawer = Interactobj.get())
            drawer->transform().setLocalPosition(isDrawerOpen ? closedPosition : openPosition);
        isDrawerOpen = !isDrawerOpen;
    }
    if (item.CompareTag("Rop")) {
        RopPickup = true;
        keys::RopPickup.Set(1);
        // After this turn the rope no longer counts as untouched, so ItemPrompt hides its button.
        if (GameObject* rope = Ropobj.get()) rope->transform().setLocalEulerAngles(kRopeUsed);
        Show(Ppart13, true);
    }
    if (item.CompareTag("Rop1")) {
        // From here on UpdateStory keeps repeating the completion message until Delay changes the
        // scene.
        RopPickup1 = true;
        keys::RopPickup1.Set(1);
        item.SetActive(false);
        Show(ropobj1, false);
        SaveFlag(keys::GameCompleted.key());
        // The line keeps the message: it is shown and no longer emptied every second.
        if (UIText* line = player.InfoText.get()) {
            line->gameObject().SetActive(true);
            if (auto* clearing = line->gameObject().GetComponent<QuillomarInfoTextHelp>()) clearing->setEnabled(false);
        }
        SetPrompt(kGameCompleted);
        player.StartRoutine("Delay", Delay());
    }
    return true;
}

// --- routines ---

Routine StoryPuzzles::UnlockDoorSequence() {
    // Timeline: key at 0 s, first handle at 1 s, second handle and prompt at 2 s, door at 4 s.
    Show(key, true);
    co_await WaitForSeconds(1);
    if (Transform* h = handle.get()) h->setLocalEulerAngles(kLockerHandleTurned);
    co_await WaitForSeconds(1);
    if (Transform* h = handle1.get()) h->setLocalEulerAngles(kLockerHandleTurned);
    SetPrompt(kUnlocking);
    co_await WaitForSeconds(2);
    if (Transform* door = lockerDoor.get()) door->setLocalEulerAngles(kLockerDoorOpen);
}

Routine StoryPuzzles::Delay() {
    co_await WaitForSeconds(1);
    // The reason is stored before the load, so it is already in place when the next scene starts.
    keys::GameOver.Set(std::string(keys::kGameOverLevelComplete));
    SceneManager::LoadScene("QuillomarGameOver");
}

void StoryPuzzles::RotateHead(const std::string& headPath) {
    GameObject* head = hub().world().Find(headPath);
    if (!head) return;
    hub().StartRoutine("RotateHead", RotateHeadRoutine(&head->transform()));
}

Routine StoryPuzzles::RotateHeadRoutine(Transform* head) {
    // The raw pointer is used only before the first wait. After that the reference is asked again
    // on each step, and the turn ends quietly if the head is gone.
    Ref<Transform> target = head;
    const Quaternion from = head->rotation();
    // Multiplying on the right turns the head about its own up axis, not the world's. Halfway, at
    // 0.35 s, it has turned 46 degrees.
    const Quaternion to = from * AngleAxis(-92, vec3::up);
    float elapsed = 0;
    while (elapsed < 0.7f) {
        Transform* t = target.get();
        if (!t) co_return;
        t->setRotation(Slerp(from, to, elapsed / 0.7f));
        elapsed += Time::deltaTime();
        // Gives up control after each step; without it the whole turn would run within a single
        // frame.
        co_await WaitForSeconds(0);
    }
    // The loop ends before the fraction is set to 1, so the exact final rotation is written here.
    if (Transform* t = target.get()) t->setRotation(to);
}

// Differs from Delay only in case, in both the method and the routine name: this one blackens the
// screen for a second, the other ends the game.
void StoryPuzzles::delay() { hub().StartRoutine("delay", BlackScreenRoutine()); }

Routine StoryPuzzles::BlackScreenRoutine() {
    co_await WaitForSeconds(delayBeforeBlackScreen);
    Show(blackScreen, true);
    co_await WaitForSeconds(1);
    Show(blackScreen, false);
}

void StoryPuzzles::GoToMainMenu() {
    // Undoes the zero time scale a quiz question sets, so leaving in the middle of one does not
    // carry the freeze into the menu.
    Time::setTimeScale(1);
    SceneManager::LoadScene("QuillomarMain");
}

void StoryPuzzles::RestartGame() {
    // Same reset as in GoToMainMenu. Saved keys are not cleared here, so the reloaded scene
    // restores from them.
    Time::setTimeScale(1);
    SceneManager::LoadScene("QuillomarGamePlay");
}

void StoryPuzzles::SetPrompt(const std::string& text) { hub().SetPrompt(text); }

}  // namespace quill
