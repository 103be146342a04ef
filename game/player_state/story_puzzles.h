// The story the player hub carries: painting pieces placed on their frame reveal numbered
// key cards, cards open room doors, door 27 reveals a hammer that frees the locker, a clock
// rope, mirrors, a secret door and a timed quiz guard the rest, and untying the last rope
// ends the game. Every step is saved at once; the hub's start-up puts the hotel back as the
// saved progress left it.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"

namespace quill {

class CardData;
class DoorData;
class PlayerInventory;
class QuillomarFPSPlayer;
class UIButton;
class UIText;

class StoryPuzzles {
public:
    Ref<PlayerInventory> inventory;  // the player object's, taken at start

    // --- the painting: piece n is named "Part" n and sits at index n, its frame visual too ---
    std::vector<Ref<GameObject>> paintingParts;
    std::vector<Ref<GameObject>> paintingFrames;
    std::vector<int> collectedPartIndexes;
    std::vector<int> placedPartIndexes;
    int currentPartIndex = -1;
    std::vector<Ref<GameObject>> cardObjects;  // card n + 1 lies revealed once piece n is placed

    // --- mirrors: the right one turns, the others break ---
    std::vector<Ref<GameObject>> mirrors;
    int correctMirrorIndex = 2;

    // --- drawers: 0 opens through the quiz, 1 once a piece is placed ---
    Ref<GameObject> Interactobj;
    bool isDrawerOpen = false;
    Vector3 closedPosition{0, 0, 0};
    Vector3 openPosition{0, 0, 0};
    Ref<GameObject> Interactobj1;
    bool isDrawerOpen1 = false;
    Vector3 closedPosition1{0, 0, 0};
    Vector3 openPosition1{0, 0, 0};

    // --- found items: whether each is found, and its object ---
    bool HammerPickup1 = false;
    Ref<GameObject> Hammerobj1;
    bool BarrierPickup1 = false;
    Ref<GameObject> key;         // the locker's key, shown as the locker unlocks
    Ref<Transform> handle;       // the locker's two handles and its door
    Ref<Transform> handle1;
    Ref<Transform> lockerDoor;
    bool MaskPickup = false;
    Ref<GameObject> Maskobj;
    bool BallPickup = false;
    Ref<GameObject> Ballobj;
    bool RopPickup = false;
    Ref<GameObject> Ropobj;      // the clock's rope; identity local rotation until used
    Ref<GameObject> Ppart13;     // the piece the clock gives up
    bool RopPickup1 = false;
    Ref<GameObject> ropobj1;     // the last rope
    bool Door1Pickup = false;
    Ref<GameObject> Door1obj;    // the secret door; identity local rotation until opened
    bool InteractPickup = false;

    // --- the quiz: one panel per question, a countdown on real time ---
    std::vector<Ref<GameObject>> quizPanel;
    int currentQuizIndex = 0;
    int totalQuizzes = 2;
    float timerDuration = 15;    // seconds per question, > 0
    float timer = 0;
    bool isTimerRunning = false;
    bool isQuizAnsweredCorrectly = false;
    bool isQuizAttemptedWrong = false;
    std::vector<Ref<UIText>> timerText;
    std::vector<Ref<UIText>> answerResultText;
    std::vector<Ref<UIButton>> answerButtons;
    std::vector<Ref<UIButton>> answerButtons1;
    Ref<GameObject> gobackButton;
    Ref<GameObject> gobackButton1;
    Ref<GameObject> helpbutton1;
    Ref<GameObject> wronganswerPanel;
    Ref<GameObject> GameOverPanel;

    Ref<GameObject> blackScreen;
    float delayBeforeBlackScreen = 5;  // seconds

    template <class T> static void DescribeStory(Fields<T>& f) {
        using S = StoryPuzzles;
        f("paintingParts", &S::paintingParts)("paintingFrames", &S::paintingFrames)(
            "collectedPartIndexes", &S::collectedPartIndexes)("placedPartIndexes", &S::placedPartIndexes)(
            "currentPartIndex", &S::currentPartIndex)("cardObjects", &S::cardObjects)("mirrors", &S::mirrors)(
            "correctMirrorIndex", &S::correctMirrorIndex)("Interactobj", &S::Interactobj)(
            "isDrawerOpen", &S::isDrawerOpen)("closedPosition", &S::closedPosition)("openPosition", &S::openPosition)(
            "Interactobj1", &S::Interactobj1)("isDrawerOpen1", &S::isDrawerOpen1)("closedPosition1", &S::closedPosition1)(
            "openPosition1", &S::openPosition1)(
            "HammerPickup1", &S::HammerPickup1)("Hammerobj1", &S::Hammerobj1)("BarrierPickup1", &S::BarrierPickup1)(
            "key", &S::key)("handle", &S::handle)("handle1", &S::handle1)("lockerDoor", &S::lockerDoor)(
            "MaskPickup", &S::MaskPickup)("Maskobj", &S::Maskobj)("BallPickup", &S::BallPickup)("Ballobj", &S::Ballobj)(
            "RopPickup", &S::RopPickup)("Ropobj", &S::Ropobj)("Ppart13", &S::Ppart13)("RopPickup1", &S::RopPickup1)(
            "ropobj1", &S::ropobj1)("Door1Pickup", &S::Door1Pickup)("Door1obj", &S::Door1obj)(
            "InteractPickup", &S::InteractPickup)("quizPanel", &S::quizPanel)("currentQuizIndex", &S::currentQuizIndex)(
            "totalQuizzes", &S::totalQuizzes).min(0)("timerDuration", &S::timerDuration).above(0)("timer", &S::timer)(
            "isTimerRunning", &S::isTimerRunning)("isQuizAnsweredCorrectly", &S::isQuizAnsweredCorrectly)(
            "isQuizAttemptedWrong", &S::isQuizAttemptedWrong)(
            "timerText", &S::timerText)("answerResultText", &S::answerResultText)("answerButtons", &S::answerButtons)(
            "answerButtons1", &S::answerButtons1)("gobackButton", &S::gobackButton)("gobackButton1", &S::gobackButton1)(
            "helpbutton1", &S::helpbutton1)("wronganswerPanel", &S::wronganswerPanel)("GameOverPanel", &S::GameOverPanel)(
            "blackScreen", &S::blackScreen)("delayBeforeBlackScreen", &S::delayBeforeBlackScreen).min(0);
        f.operation("CorrectAnswer", &S::CorrectAnswer)
            .operation("WrongAnswer", &S::WrongAnswer)
            .operation("TryAgain", &S::TryAgain)
            .operation("GoBack", &S::GoBack)
            .operation("CorrectAnswerSelected", &S::CorrectAnswerSelected)
            .operation("GoToMainMenu", &S::GoToMainMenu)
            .operation("RestartGame", &S::RestartGame)
            .operation("RotateHead", &S::RotateHead)
            .operation("delay", &S::delay);
    }

    // --- the actions the open button carries out ---
    // "PickupPart": piece currentPartIndex is collected; the piece object is hidden.
    void CollectPart(GameObject* piece);
    // "PlacePart": piece currentPartIndex shows on the frame and reveals the next card.
    void PlacePart();
    // "Card": the card is held and gone from the hotel.
    void TakeCard(CardData& card);
    // "Door": a locked door opens when its card is held; door 27 with card 27 reveals the hammer.
    void OpenDoor(DoorData& door);
    // "Mirror": the right mirror turns, any other breaks.
    void UseMirror(GameObject& mirror);
    // "Drawer": drawer 1 slides open or shut once a piece is placed; false when none is.
    bool ToggleDrawer1();
    // The found item under the open button, by its tag; false when the quiz opened (the
    // button stops there).
    bool UseFoundItem(GameObject& item);

    // --- quiz buttons and scene controls ---
    void CorrectAnswer();
    void WrongAnswer();
    void TryAgain();
    void GoBack();
    void CorrectAnswerSelected();
    void GoToMainMenu();
    void RestartGame();
    // Turns a head away over 0.7 s: a scare for the scene to trigger.
    void RotateHead(const std::string& headPath);
    // A black screen after delayBeforeBlackScreen, for 1 s.
    void delay();

    Routine UnlockDoorSequence();
    Routine Delay();

    // Whether the pieces' and frames' lists follow the naming rule (logged once when not).
    bool anyPiecePlaced() const { return !placedPartIndexes.empty(); }
    bool IsPlaced(int index) const;
    bool IsCollected(int index) const;

    // The prompts the story writes (the painting complete, the locker, the end).
    static constexpr const char* kPaintingComplete =
        "The painting is complete. Look for this image on a secret door to find the real killer and the missing girl.";
    static constexpr const char* kUnlocking = "Unlocking...";
    static constexpr const char* kGameCompleted = "Now Game is successfully completed";

protected:
    // The hub's start-up: first the story restore, last the found items.
    void RestoreStory();
    void RestoreFoundItems();
    // Every frame, first: the quiz countdown, then the kept game-complete prompt.
    void UpdateStory();

private:
    // Entry index of a list of scene references, or null past its end or for a missing one.
    template <class T> static T* At(const std::vector<Ref<T>>& list, int index) {
        return index >= 0 && index < int(list.size()) ? list[size_t(index)].get() : nullptr;
    }
    // Shows or hides an optional scene object.
    static void Show(const Ref<GameObject>& obj, bool shown);

    QuillomarFPSPlayer& hub();
    void SetPrompt(const std::string& text);
    void OpenQuestion(int index);
    void SetAnswerButtonsInteractable(bool interactable);
    Routine RotateHeadRoutine(Transform* head);
    Routine BlackScreenRoutine();
};

}  // namespace quill
