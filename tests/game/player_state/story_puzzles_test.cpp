// The story's puzzles on a small stage: pieces and frame, cards and doors, the hammer and the
// locker, mirrors, the clock rope, the secret door, the quiz and the last rope. Each step is
// saved at once, and a restart over the same store puts the hotel back as it was left.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/app/summary.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"
#include "game/player_state/story_items.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Three pieces, four cards ("5" lies out at the start, then "27", "9" and one past the last
// piece), two doors, the hammer and its locker, four mirrors, the two drawers, the quiz on a
// canvas, the clock rope, the secret door and the last rope.
const char* kStage = R"([
  { "name": "Floor", "transform": { "position": [0, -0.5, 0] }, "components": [ { "type": "BoxCollider", "size": [60, 1, 60] } ] },
  { "name": "Part0", "tag": "PaintingPart" }, { "name": "Part1", "tag": "PaintingPart" }, { "name": "Part2", "tag": "PaintingPart" },
  { "name": "Frame", "tag": "PaintingFrame", "children": [ { "name": "F0" }, { "name": "F1" }, { "name": "F2" } ] },
  { "name": "Card5", "components": [ { "type": "CardData", "cardID": "5", "roomNumber": 5 } ] },
  { "name": "Card27", "components": [ { "type": "CardData", "cardID": "27", "roomNumber": 27 } ] },
  { "name": "Card9", "components": [ { "type": "CardData", "cardID": "9", "roomNumber": 9 } ] },
  { "name": "Card12", "components": [ { "type": "CardData", "cardID": "12", "roomNumber": 12 } ] },
  { "name": "Door5", "components": [ { "type": "DoorData", "requiredCardID": "5", "doorID": 105, "handle": "Door5/Handle", "Card": "Behind5" } ],
    "children": [ { "name": "Handle" } ] },
  { "name": "Behind5", "active": false },
  { "name": "Door27", "components": [ { "type": "DoorData", "requiredCardID": "27", "doorID": 27 } ] },
  { "name": "Hammer", "tag": "Hammer1" }, { "name": "Barrier", "tag": "Barrier1" },
  { "name": "Key" }, { "name": "LockerHandle" }, { "name": "LockerHandle1" }, { "name": "LockerDoor" },
  { "name": "M0", "tag": "Mirror" }, { "name": "M1", "tag": "Mirror" }, { "name": "M2", "tag": "Mirror" }, { "name": "M3", "tag": "Mirror" },
  { "name": "QuizDrawer", "tag": "Interact", "transform": { "position": [1, 1, 1] } },
  { "name": "Drawer1", "tag": "Interact1", "transform": { "position": [2, 1, 2] } },
  { "name": "ClockRope", "tag": "Rop" }, { "name": "FinalRope", "tag": "Rop1" }, { "name": "Binding" },
  { "name": "SecretDoor", "tag": "Door1" }, { "name": "Mask", "tag": "Mask" }, { "name": "Ball", "tag": "Ball" },
  { "name": "PorterHead" }, { "name": "BlackScreen", "active": false },
  { "name": "UI", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Prompt", "components": [ { "type": "UIRect" }, { "type": "UIText" } ] },
    { "name": "Q0", "active": false, "children": [
      { "name": "Timer", "components": [ { "type": "UIRect" }, { "type": "UIText" } ] },
      { "name": "Result", "components": [ { "type": "UIRect" }, { "type": "UIText" } ] },
      { "name": "Right", "components": [ { "type": "UIRect" }, { "type": "UIButton" } ] },
      { "name": "Wrong", "components": [ { "type": "UIRect" }, { "type": "UIButton" } ] } ] },
    { "name": "Q1", "active": false, "children": [
      { "name": "Timer", "components": [ { "type": "UIRect" }, { "type": "UIText" } ] },
      { "name": "Result", "components": [ { "type": "UIRect" }, { "type": "UIText" } ] },
      { "name": "Right", "components": [ { "type": "UIRect" }, { "type": "UIButton" } ] },
      { "name": "Wrong", "components": [ { "type": "UIRect" }, { "type": "UIButton" } ] } ] },
    { "name": "GoBack", "active": false }, { "name": "GoBack1", "active": false }, { "name": "Help", "active": false },
    { "name": "WrongPanel", "active": false }, { "name": "GameOverPanel", "active": false } ] },
)";

// Wires the hub to the stage by object name or path, so a rename in kStage has to be made here
// too. Pieces and frames pair up by index. cardObjects has one entry more than the pieces, because
// placing piece i reveals card i + 1 and card 0 lies out from the start. Part2 is also Ppart13,
// the piece the clock gives up. isQuizAttemptedWrong starts true so that a later test can see it
// cleared.
const char* kHub = R"({
  "InfoText": "UI/Prompt",
  "paintingParts": ["Part0", "Part1", "Part2"], "paintingFrames": ["Frame/F0", "Frame/F1", "Frame/F2"],
  "cardObjects": ["Card5", "Card27", "Card9", "Card12"],
  "mirrors": ["M0", "M1", "M2", "M3"],
  "Interactobj": "QuizDrawer", "Interactobj1": "Drawer1",
  "Hammerobj1": "Hammer", "key": "Key", "handle": "LockerHandle", "handle1": "LockerHandle1", "lockerDoor": "LockerDoor",
  "Ropobj": "ClockRope", "Ppart13": "Part2", "ropobj1": "Binding", "Door1obj": "SecretDoor", "Maskobj": "Mask", "Ballobj": "Ball",
  "quizPanel": ["UI/Q0", "UI/Q1"], "timerText": ["UI/Q0/Timer", "UI/Q1/Timer"], "answerResultText": ["UI/Q0/Result", "UI/Q1/Result"],
  "answerButtons": ["UI/Q0/Right", "UI/Q0/Wrong"], "answerButtons1": ["UI/Q1/Right", "UI/Q1/Wrong"],
  "gobackButton": "UI/GoBack", "gobackButton1": "UI/GoBack1", "helpbutton1": "UI/Help",
  "wronganswerPanel": "UI/WrongPanel", "GameOverPanel": "UI/GameOverPanel",
  "blackScreen": "BlackScreen", "isQuizAttemptedWrong": true
})";

// Tests call the hub directly instead of walking the player up to things, then look at the scene,
// the saved keys and the prompt. Calling Start() again in a test replaces the scene but keeps the
// world and its store, so what is still there afterwards came from saved keys. Pointers and
// references to scene objects taken before that call are no longer valid.
class Story : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Log::ClearCaptured();
        // If an ASSERT inside Start() fails here, gtest skips the test body, so tests can use hub
        // without checking it.
        Start();
    }
    void TearDown() override { Log::SetQuiet(false); }

    // Loads the stage (again, over the same store: a Continue).
    void Start() {
        // hub is null only on the first call, when there is no scene to unload yet.
        if (hub) t.world.UnloadScene(false);
        Json rig = {{"template", "PlayerRig"}};
        // Overrides are keyed by object and then by component, so kHub lands on the hub component
        // of the rig's Player.
        rig["overrides"]["Player"]["QuillomarFPSPlayer"] = Json::parse(kHub);
        // kStage stops after a comma with its array still open; the rig entry and the closing
        // bracket complete the JSON.
        ASSERT_EQ(t.Load(std::string(kStage) + rig.dump() + "]"), "");
        // One frame runs the start-up code, which restores the saved story; hub is looked up only
        // after it.
        t.Step();
        hub = t.Get<QuillomarFPSPlayer>("Player");
        ASSERT_NE(hub, nullptr);
    }

    // Finds an object by bare name, inactive ones included, and prefers one at the root, so that a
    // child of the same name elsewhere does not get in the way. Names that occur twice below the
    // root, such as Timer under Q0 and Q1, give whichever comes first in the world's list.
    GameObject& Obj(const std::string& name) const {
        for (const auto& obj : t.world.objects())
            if (obj->name == name && obj->transform().parent() == nullptr) return *obj;
        for (const auto& obj : t.world.objects())
            if (obj->name == name) return *obj;
        ADD_FAILURE() << "no object " << name;
        // A reference has to refer to something, so after recording the failure the first object
        // is handed back.
        return *t.world.objects().front();
    }
    std::string Prompt() const { return t.Get<UIText>("UI/Prompt")->text; }
    void Collect(int index) {
        // CollectPart is given the object but not its number, so the index has to be set first.
        hub->currentPartIndex = index;
        hub->CollectPart(&Obj("Part" + std::to_string(index)));
    }
    void Place(int index) {
        // PlacePart takes no argument at all; the current index is all that tells it which piece
        // is meant.
        hub->currentPartIndex = index;
        hub->PlacePart();
    }
    void Take(const std::string& card) { hub->TakeCard(*Obj(card).GetComponent<CardData>()); }
    void Open(const std::string& door) { hub->OpenDoor(*Obj(door).GetComponent<DoorData>()); }
    // Turns a 0 to 360 angle into a signed one, so a door at 280 reads as -80 and can be compared
    // near zero without jumping to 360. The angle is in world space.
    static float Yaw(const GameObject& o) {
        const float y = o.transform().eulerAngles().y;
        return y > 180 ? y - 360 : y;
    }

    TestWorld t;
    QuillomarFPSPlayer* hub = nullptr;
};

TEST_F(Story, EachPlacedPieceRevealsTheNextCardAndTheLastCompletesThePainting) {
    const char* cards[] = {"Card5", "Card27", "Card9", "Card12"};
    // Gives one digit per card in the order of cardObjects, so "1100" means that Card5 and Card27
    // are showing.
    auto shownCards = [&] {
        std::string out;
        for (const char* c : cards) out += Obj(c).activeSelf() ? "1" : "0";
        return out;
    };
    EXPECT_EQ(shownCards(), "1000") << "a fresh game shows only the first card";
    for (const char* f : {"F0", "F1", "F2"}) EXPECT_FALSE(Obj(f).activeSelf()) << f;

    Collect(0);
    EXPECT_FALSE(Obj("Part0").activeSelf());
    EXPECT_EQ(keys::PaintingPart(0).Get(), 1);
    Place(0);
    EXPECT_TRUE(Obj("F0").activeSelf());
    EXPECT_EQ(keys::PlacedPart(0).Get(), 1);
    EXPECT_EQ(shownCards(), "1100");
    EXPECT_NE(Prompt(), StoryPuzzles::kPaintingComplete);

    // The comma operator makes both calls the loop body, so each piece is collected before it is
    // placed.
    for (int i : {1, 2}) Collect(i), Place(i);
    EXPECT_EQ(shownCards(), "1111") << "the card past the last piece shows too";
    EXPECT_EQ(Prompt(), StoryPuzzles::kPaintingComplete);

    // Continue: pieces stay collected and hidden, frames placed and shown, cards revealed.
    Start();
    // Both lists were rebuilt from the saved keys, one index for each piece.
    EXPECT_EQ(hub->collectedPartIndexes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(hub->placedPartIndexes, (std::vector<int>{0, 1, 2}));
    for (const char* f : {"F0", "F1", "F2"}) EXPECT_TRUE(Obj(f).activeSelf()) << f;
    for (const char* p : {"Part0", "Part1", "Part2"}) EXPECT_FALSE(Obj(p).activeSelf()) << p;
    EXPECT_EQ(shownCards(), "1111");
}

TEST_F(Story, TheRunSummaryKeepsTheStoryOnceItsSceneIsGone) {
    for (int i : {0, 1}) Collect(i), Place(i);
    const Json story = BuildSummary(t.world, "test", 1)["story"];
    // "pieces" is the size of the painting, 3, not the number collected, which is 2 here;
    // "completed" stays false while one is unplaced.
    EXPECT_EQ(story, (Json{{"pieces", 3}, {"placed", 2}, {"completed", false}}));
    // From here on the fixture's hub points into an unloaded scene, so the rest of the test goes
    // through the world only.
    t.world.UnloadScene(false);  // on to a scene without a hub, as the game-over scene is
    ASSERT_EQ(t.Load(R"([ { "name": "Game Over Panel" } ])"), "");
    t.Step();
    EXPECT_EQ(BuildSummary(t.world, "test", 2)["story"], story);
}

// Taking a card does three things: it enters the inventory, hides the object and saves
// Card_5_Picked. The inventory itself is not carried over; the restart fills it again from the
// saved key.
TEST_F(Story, ACardTakenStaysGoneAndIsHeldAfterARestart) {
    Take("Card5");
    EXPECT_TRUE(hub->inventory->HasCard("5"));
    EXPECT_FALSE(Obj("Card5").activeSelf());
    EXPECT_EQ(keys::CardPicked(5).Get(), 1);
    Start();
    EXPECT_FALSE(Obj("Card5").activeSelf()) << "the first card is shown by the hub, hidden by its own start";
    EXPECT_TRUE(hub->inventory->HasCard("5"));
    EXPECT_FALSE(hub->inventory->HasCard("27"));
}

TEST_F(Story, ACardWalkedIntoIsSavedButHeldOnlyFromTheNextStart) {
    // Calls the trigger handler directly with the player's collider, in place of a physics
    // contact. This route saves the key and hides the card but does not touch the inventory, so
    // door 5 stays shut until a restart reads the key.
    Obj("Card5").GetComponent<CardData>()->OnTriggerEnter(*t.Get<Collider>("Player"));
    EXPECT_FALSE(Obj("Card5").activeSelf());
    EXPECT_EQ(keys::CardPicked(5).Get(), 1);
    EXPECT_FALSE(hub->inventory->HasCard("5"));
    Open("Door5");
    EXPECT_FALSE(Obj("Door5").GetComponent<DoorData>()->isUnlocked);
    Start();
    EXPECT_TRUE(hub->inventory->HasCard("5"));
}

// The opening is timed from the unlock: nothing moves before 0.9 s, the handle has turned by 1.1 s
// while the door is still shut, and the door stands at -80 degrees by 2.1 s.
TEST_F(Story, ADoorOpensWithItsCardInTwoStepsUnderBothKeysAndStaysOpen) {
    DoorData* door = Obj("Door5").GetComponent<DoorData>();
    Open("Door5");
    EXPECT_FALSE(door->isUnlocked);
    EXPECT_TRUE(Log::Contains("Required card not found: 5"));
    EXPECT_EQ(keys::DoorUnlocked(5).Get(), 0);

    Take("Card5");
    Open("Door5");
    EXPECT_TRUE(door->isUnlocked);
    EXPECT_EQ(keys::DoorUnlocked(5).Get(), 1) << "under its card";
    // The stage gives this door card "5" but doorID 105, so that the two keys differ and each can
    // be checked by itself.
    EXPECT_EQ(keys::DoorUnlocked(105).Get(), 1) << "and under its number";
    EXPECT_TRUE(Obj("Behind5").activeSelf()) << "the card behind it shows at once";
    const Transform& handle = Obj("Handle").transform();
    t.StepSeconds(0.9f);
    EXPECT_NEAR(handle.localEulerAngles().z, 0, 1e-3);
    t.StepSeconds(0.2f);
    // Euler angles read back in the range 0 to 360, so a turn of -34 shows as 326.
    EXPECT_NEAR(handle.localEulerAngles().z, 360 - 34, 1e-2);
    EXPECT_NEAR(Yaw(Obj("Door5")), 0, 1e-3);
    t.StepSeconds(1.0f);
    EXPECT_NEAR(Yaw(Obj("Door5")), -80, 1e-2);

    Start();
    // Looked up again, because door and handle refer to the scene that Start() has just unloaded.
    EXPECT_TRUE(Obj("Door5").GetComponent<DoorData>()->isUnlocked);
    EXPECT_NEAR(Yaw(Obj("Door5")), -80, 1e-2) << "open at once on a restart";
    EXPECT_NEAR(Obj("Handle").transform().localEulerAngles().z, 360 - 34, 1e-2);
    EXPECT_TRUE(Obj("Behind5").activeSelf());
}

TEST_F(Story, DoorWithoutAnInventoryReportsAndStaysLocked) {
    DoorData* door = Obj("Door5").GetComponent<DoorData>();
    // Passes the null straight to the door, since the hub always has an inventory of its own in
    // these tests.
    door->TryUnlock(nullptr);
    EXPECT_FALSE(door->isUnlocked);
    EXPECT_TRUE(Log::Contains("Inventory is NULL!"));
}

// Follows the chain from card to locker: card 27 opens door 27, which saves Hammerobj1 and shows
// the hammer; the hammer then lets the barrier start the locker. Restarts in the middle and at the
// end check that each stage is restored.
TEST_F(Story, Door27WithCard27RevealsTheHammerWhichFreesTheLocker) {
    EXPECT_FALSE(Obj("Hammer").activeSelf()) << "hidden until door 27 opens";
    Take("Card27");
    Open("Door27");
    EXPECT_EQ(keys::Hammerobj1.Get(), 1);
    EXPECT_TRUE(Obj("Hammer").activeSelf());
    Start();
    EXPECT_TRUE(Obj("Hammer").activeSelf()) << "the hammer stays revealed after a restart";

    // UseFoundItem is given just the object, and the tag, here Hammer1, picks what happens.
    hub->UseFoundItem(Obj("Hammer"));
    EXPECT_TRUE(hub->HammerPickup1);
    EXPECT_FALSE(Obj("Hammer").activeSelf());
    EXPECT_EQ(keys::HammerPickup1.Get(), 1);

    // Hidden by hand, as the stage starts with the key visible and the reveal would otherwise not
    // show.
    Obj("Key").SetActive(false);
    hub->UseFoundItem(Obj("Barrier"));
    EXPECT_EQ(keys::BarrierPickup1.Get(), 1);
    EXPECT_TRUE(Obj("Key").activeSelf()) << "the key shows at once";
    auto z = [&](const char* name) { return Obj(name).transform().localEulerAngles().z; };
    // The locker moves in stages: the first handle is at 100 degrees by 1.05 s, the second by 2.05
    // s, and the door, still shut then, is at -100 by 4.05 s.
    t.StepSeconds(1.05f);
    EXPECT_NEAR(z("LockerHandle"), 100, 1e-2);
    EXPECT_NEAR(z("LockerHandle1"), 0, 1e-3);
    t.StepSeconds(1.0f);
    EXPECT_NEAR(z("LockerHandle1"), 100, 1e-2);
    EXPECT_EQ(Prompt(), "Unlocking...");
    EXPECT_NEAR(Yaw(Obj("LockerDoor")), 0, 1e-3);
    t.StepSeconds(2.0f);
    EXPECT_NEAR(Yaw(Obj("LockerDoor")), -100, 1e-2);

    Start();
    EXPECT_TRUE(hub->HammerPickup1);
    EXPECT_TRUE(hub->BarrierPickup1);
    // Hammerobj1 and HammerPickup1 are both saved as 1 at this point, and the pickup has to win.
    EXPECT_FALSE(Obj("Hammer").activeSelf()) << "a hammer taken is not revealed again";
}

// The saved value is 1 for a turned mirror and for a broken one alike. Only the mirror's number
// tells a restart what to do: mirror 2 turns to 95 degrees, mirror 0 is hidden.
TEST_F(Story, TheRightMirrorTurnsTheOthersBreakAndBothSurviveARestart) {
    hub->UseMirror(Obj("M2"));
    hub->UseMirror(Obj("M0"));
    EXPECT_NEAR(Yaw(Obj("M2")), 95, 1e-2);
    EXPECT_TRUE(Obj("M2").activeSelf());
    EXPECT_FALSE(Obj("M0").activeSelf());
    EXPECT_EQ(keys::Mirror(2).Get(), 1);
    EXPECT_EQ(keys::Mirror(0).Get(), 1);
    EXPECT_EQ(keys::Mirror(1).Get(), 0);
    Start();
    EXPECT_NEAR(Yaw(Obj("M2")), 95, 1e-2);
    EXPECT_FALSE(Obj("M0").activeSelf());
    EXPECT_TRUE(Obj("M1").activeSelf());
    // M1 was never used, so its key reads 0 and the restart leaves it standing unturned.
    EXPECT_NEAR(Yaw(Obj("M1")), 0, 1e-3);
}

TEST_F(Story, FoundItemsAreSetByTheirTagsAndRestoredHidden) {
    // flag is a pointer to a member of StoryPuzzles, read through the hub with ->*, so one loop
    // can check a different bool for each item. hidden says whether the object vanishes as soon as
    // it is used.
    struct Case { const char* object; bool StoryPuzzles::*flag; const IntKey* key; bool hidden; };
    const Case cases[] = {{"Mask", &StoryPuzzles::MaskPickup, &keys::MaskPickup, true},
                          {"Ball", &StoryPuzzles::BallPickup, &keys::BallPickup, true},
                          {"ClockRope", &StoryPuzzles::RopPickup, &keys::RopPickup, false},
                          {"SecretDoor", &StoryPuzzles::Door1Pickup, &keys::Door1Pickup, false}};
    // Part2 is hidden first so that the clock can be seen to bring it back.
    Obj("Part2").SetActive(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_TRUE(hub->UseFoundItem(Obj(c.object)));
        EXPECT_TRUE(hub->*c.flag);
        EXPECT_EQ(c.key->Get(), 1);
        // The mask and the ball go at once, while the rope and the secret door stay in view for
        // now.
        EXPECT_EQ(Obj(c.object).activeSelf(), !c.hidden);
    }
    // The dot product of two unit vectors is the cosine of the angle between them: -1 is exactly
    // upside down, and -0.99 allows about 8 degrees off.
    EXPECT_LT(Dot(Obj("ClockRope").transform().up(), vec3::up), -0.99f) << "the rope hangs upside down";
    EXPECT_TRUE(Obj("Part2").activeSelf()) << "the clock gives up its piece";
    EXPECT_NEAR(Yaw(Obj("SecretDoor")), 90, 1e-2);

    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_TRUE(hub->*c.flag);
        // Unlike right after use, all four objects are hidden now, the rope and the secret door
        // too.
        EXPECT_FALSE(Obj(c.object).activeSelf()) << "a found item is gone after a restart";
    }
}

// Opening the quiz sets the time scale to 0, so the countdown has to run on unscaled time. The
// first right answer moves on to the second question with a fresh 15 s, and the second one solves
// the quiz and stops the timer.
TEST_F(Story, TheQuizFreezesTheGameWhileItsCountdownRunsOnRealTime) {
    GameObject& drawer = Obj("QuizDrawer");
    EXPECT_FALSE(hub->UseFoundItem(drawer)) << "the open button stops at the quiz";
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(Obj("Q0").activeSelf());
    EXPECT_TRUE(hub->isTimerRunning);

    const double gameTime = t.world.time.time;
    t.StepSeconds(0.8f);
    // Compared exactly, since with a time scale of 0 nothing at all may be added to game time.
    EXPECT_EQ(t.world.time.time, gameTime) << "game time stands still";
    EXPECT_EQ(hub->timerText[0].get()->text, "Time Left: 15s") << "14.2 s left rounds up";
    t.StepSeconds(1.0f);
    // 15 - 1.8 leaves 13.2 s, which rounds up to 14.
    EXPECT_EQ(hub->timerText[0].get()->text, "Time Left: 14s");

    hub->CorrectAnswer();
    const UIText* result = hub->answerResultText[0].get();
    EXPECT_EQ(result->text, "Correct Answer!");
    EXPECT_EQ(result->color, (Color{0, 1, 0, 1}));
    EXPECT_FALSE(Obj("Q0").activeSelf());
    EXPECT_TRUE(Obj("Q1").activeSelf());
    EXPECT_EQ(Time::timeScale(), 1) << "the second question runs in normal time";
    EXPECT_FLOAT_EQ(hub->timer, 15);
    EXPECT_FALSE(hub->timerText[0]->gameObject().activeSelf());
    EXPECT_TRUE(hub->timerText[1]->gameObject().activeSelf());

    hub->CorrectAnswer();
    EXPECT_TRUE(hub->isQuizAnsweredCorrectly);
    EXPECT_FALSE(hub->isTimerRunning);
    EXPECT_EQ(keys::QuizInteractCompleted.Get(), 1);

    // Solved: the drawer slides open, then shut.
    const Vector3 closed = drawer.transform().localPosition();
    EXPECT_TRUE(hub->UseFoundItem(drawer));
    EXPECT_NEAR(drawer.transform().localPosition().z, closed.z + 0.3f, 1e-5);
    // The same call toggles: the first opens the drawer by 0.3 along its local z, the second
    // brings it back.
    hub->UseFoundItem(drawer);
    EXPECT_NEAR(drawer.transform().localPosition().z, closed.z, 1e-5);

    Start();
    EXPECT_TRUE(hub->isQuizAnsweredCorrectly) << "a solved quiz stays solved";
    // True here means that the call did not stop at the quiz again. The drawer is looked up anew
    // because the earlier reference belongs to the old scene.
    EXPECT_TRUE(hub->UseFoundItem(Obj("QuizDrawer")));
}

// Walks the way back from a wrong answer: the answers lock and the timer stops, GoBack swaps the
// question for the wrong-answer panel, and TryAgain unlocks everything and restores normal time.
// The drawer must then be used again to reopen the question.
TEST_F(Story, AWrongAnswerLocksTheAnswersUntilTryAgainReopensAFreshCountdown) {
    hub->UseFoundItem(Obj("QuizDrawer"));
    t.StepSeconds(3);
    hub->WrongAnswer();
    const UIText* result = hub->answerResultText[0].get();
    EXPECT_EQ(result->text, "Wrong Answer!");
    EXPECT_EQ(result->color, (Color{1, 0, 0, 1}));
    // The buttons of both questions lock, not only those of the one on show.
    for (const auto* list : {&hub->answerButtons, &hub->answerButtons1})
        for (const Ref<UIButton>& b : *list) EXPECT_FALSE(b->interactable) << b->gameObject().name;
    EXPECT_FALSE(hub->isTimerRunning);
    for (const char* b : {"GoBack", "GoBack1", "Help"}) EXPECT_TRUE(Obj(b).activeSelf()) << b;

    hub->GoBack();
    EXPECT_TRUE(Obj("WrongPanel").activeSelf());
    EXPECT_FALSE(Obj("Q0").activeSelf());
    hub->TryAgain();
    EXPECT_FALSE(Obj("WrongPanel").activeSelf());
    for (const auto* list : {&hub->answerButtons, &hub->answerButtons1})
        for (const Ref<UIButton>& b : *list) EXPECT_TRUE(b->interactable) << b->gameObject().name;
    for (const char* b : {"GoBack", "GoBack1", "Help"}) EXPECT_FALSE(Obj(b).activeSelf()) << b;
    EXPECT_EQ(Time::timeScale(), 1);

    EXPECT_FALSE(hub->UseFoundItem(Obj("QuizDrawer"))) << "the drawer reopens the same question";
    EXPECT_TRUE(Obj("Q0").activeSelf());
    // The countdown was down to about 12 s when the answer was given, so 15 shows a restart and
    // not a resume.
    EXPECT_FLOAT_EQ(hub->timer, 15);
    EXPECT_EQ(hub->currentQuizIndex, 0);
}

TEST_F(Story, TheQuizTimesOutIntoTheGameOverPanelAfterShowingZero) {
    hub->UseFoundItem(Obj("QuizDrawer"));
    // Leaves 0.05 s on the clock, which still rounds up to 1, just short of the timeout.
    t.StepSeconds(14.95f);
    EXPECT_FALSE(Obj("GameOverPanel").activeSelf());
    EXPECT_EQ(hub->timerText[0].get()->text, "Time Left: 1s");
    std::string last;
    // Steps frame by frame to catch the moment the panel opens. The limit is on unscaled time,
    // because game time is frozen during the quiz and would never reach 20.
    while (!Obj("GameOverPanel").activeSelf() && t.world.time.unscaledTime < 20) {
        last = hub->timerText[0].get()->text;
        t.Step();
    }
    EXPECT_TRUE(Obj("GameOverPanel").activeSelf());
    EXPECT_EQ(hub->timerText[0].get()->text, "Time Left: 0s") << "the count reaches 0 first";
    EXPECT_FALSE(hub->isTimerRunning);
}

TEST_F(Story, TheLastRopeCompletesTheGameAndASecondLaterTheEscapeIsTold) {
    hub->UseFoundItem(Obj("FinalRope"));
    EXPECT_FALSE(Obj("FinalRope").activeSelf());
    EXPECT_FALSE(Obj("Binding").activeSelf());
    EXPECT_EQ(keys::RopPickup1.Get(), 1);
    EXPECT_EQ(keys::GameCompleted.Get(), 1);
    EXPECT_EQ(Prompt(), "Now Game is successfully completed");
    // Blanked by hand, so that the line can only come back if the hub writes it again in the next
    // frame.
    t.Get<UIText>("UI/Prompt")->text = "";
    t.Step();
    EXPECT_EQ(Prompt(), "Now Game is successfully completed") << "the hub keeps the line";
    // The pickup and completion keys are saved at once, but the game-over outcome waits for the
    // delay and is not there yet.
    EXPECT_EQ(keys::GameOver.Get(), "");
    t.StepSeconds(1.1f);
    EXPECT_EQ(keys::GameOver.Get(), "LevelComplete");
    const SceneManager& scenes = t.world.GetSystem<SceneManager>();
    // Accepts either outcome: the scene became active, or the load failed with an error that names
    // it. Both show that the request was made.
    EXPECT_TRUE(scenes.activeScene() == "QuillomarGameOver" ||
                scenes.lastError().find("QuillomarGameOver") != std::string::npos)
        << "the game-over scene was asked for";
}

TEST_F(Story, SceneControlsTurnAHeadAwayFlashTheBlackScreenAndMarkTheQuizSolved) {
    hub->RotateHead("PorterHead");
    t.StepSeconds(0.35f);
    // Half of the 0.7 s has passed, so an even turn would be near -46; the bounds leave room for
    // easing and frame steps.
    const float halfway = Yaw(Obj("PorterHead"));
    EXPECT_LT(halfway, -30);
    EXPECT_GT(halfway, -62) << "the head turns over 0.7 s, not at once";
    t.StepSeconds(0.5f);
    // At 0.85 s the turn is over, and the head stays at -92 without overshooting.
    EXPECT_NEAR(Yaw(Obj("PorterHead")), -92, 1e-3);

    hub->delay();
    // Brackets the delay between 4.9 s and 5.1 s; the check at 6.1 s then finds the screen off
    // again.
    t.StepSeconds(4.9f);
    EXPECT_FALSE(Obj("BlackScreen").activeSelf());
    t.StepSeconds(0.2f);
    EXPECT_TRUE(Obj("BlackScreen").activeSelf()) << "after delayBeforeBlackScreen";
    t.StepSeconds(1.0f);
    EXPECT_FALSE(Obj("BlackScreen").activeSelf()) << "for one second";

    EXPECT_TRUE(hub->isQuizAttemptedWrong) << "the scene's value";
    hub->CorrectAnswerSelected();
    EXPECT_TRUE(hub->isQuizAnsweredCorrectly);
    EXPECT_FALSE(hub->isQuizAttemptedWrong);
}

TEST_F(Story, Drawer1OpensOnlyOnceAPieceIsPlaced) {
    GameObject& drawer = Obj("Drawer1");
    const Vector3 closed = drawer.transform().localPosition();
    EXPECT_FALSE(hub->ToggleDrawer1());
    EXPECT_EQ(drawer.transform().localPosition(), closed);
    // One piece of the three is enough; the painting need not be complete.
    Collect(0), Place(0);
    EXPECT_TRUE(hub->ToggleDrawer1());
    EXPECT_NEAR(drawer.transform().localPosition().z, closed.z + 0.5f, 1e-5);
    // Returns true for closing as well as for opening, so the result says that the drawer moved,
    // not which way.
    EXPECT_TRUE(hub->ToggleDrawer1());
    EXPECT_NEAR(drawer.transform().localPosition().z, closed.z, 1e-5);
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// What the prompt line and the open button offer with each story object in reach.
TEST(StoryPrompts, EachStoryObjectOffersItsPromptAndButton) {
    // Each row puts one object in front of the player. before changes the hub's state ahead of the
    // look; prompt and button are what should then be on screen. A prompt of one space is the
    // blank line shown when there is nothing to say.
    struct Case {
        const char* name;
        const char* object;  // the thing's tag and components
        std::function<void(QuillomarFPSPlayer&)> before;
        const char* prompt;
        bool button;
    };
    const auto none = [](QuillomarFPSPlayer&) {};
    // Begins with a comma because it is appended after a tag, to give tag-only objects a collider
    // and a StoryObject to be found by.
    const std::string story = R"(, "components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.2] }, { "type": "StoryObject" } ])";
    const Case cases[] = {
        {"Card", R"("components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.2] }, { "type": "CardData", "cardID": "5", "roomNumber": 5 } ])",
         none, "You picked up card for Room #5", true},
        {"Door", R"("components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.2] }, { "type": "DoorData", "requiredCardID": "5" } ])",
         none, "Card required", false},
        {"Door", R"("components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.2] }, { "type": "DoorData", "requiredCardID": "5" } ])",
         [](QuillomarFPSPlayer& p) { p.inventory->AddCard("5"); }, "Open door", true},
        {"Door", R"("components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.2] }, { "type": "DoorData", "requiredCardID": "5", "isUnlocked": true } ])",
         [](QuillomarFPSPlayer& p) { p.inventory->AddCard("5"); }, " ", false},
        {"Part1", R"("tag": "PaintingPart")", none, "Pick the painting piece", true},
        {"Frame", R"("tag": "PaintingFrame")", none,
         "This frame holds a secret. Find and place all missing painting pieces. Each piece gives a card to unlock new rooms. "
         "Complete the painting to open the secret door.",
         false},
        {"Frame", R"("tag": "PaintingFrame")", [](QuillomarFPSPlayer& p) { p.collectedPartIndexes = {0}; },
         "Place painting piece", true},
        {"Drawer", R"("tag": "Interact1")", none, "Place the correct painting piece first", false},
        {"Hammer", R"("tag": "Hammer1")", none, "Pick it up", true},
        {"Rope", R"("tag": "Rop1")", none, "untie the rope", true},
        {"Clock", R"("tag": "Rop")", none, "Fixed the clock", true},
        {"Clock", R"("tag": "Rop")", [](QuillomarFPSPlayer& p) { p.Ropobj->transform().setLocalEulerAngles({-180, 0, 0}); },
         " ", false},
        {"Secret", R"("tag": "Door1")", none, "Press the remote..the secret door will open.", true},
        {"Quiz", R"("tag": "Interact")", none, "solve the quiz first", true},
        {"Barrier", R"("tag": "Barrier1")", none, "First, find key.Then the locker door will open", false},
        {"Barrier", R"("tag": "Barrier1")", [](QuillomarFPSPlayer& p) { p.HammerPickup1 = true; }, " ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.prompt);
        // A new world for each row, so that a card or flag given in one does not change the next
        // row's prompt.
        TestWorld t;
        std::string object = R"({ "name": ")" + std::string(c.name) + R"(", "transform": { "position": [0, 1.89, 1.2] }, )" + c.object;
        // Card and door rows list their own components; the rest name only a tag and get the
        // shared ones.
        if (std::string(c.object).find("components") == std::string::npos) object += story;
        object += " }";
        Json rig = {{"template", "PlayerRig"}};
        // Both references point at the row's single object, whatever it is; the second clock row
        // turns the rope through Ropobj.
        rig["overrides"]["Player"]["QuillomarFPSPlayer"] = {{"Ropobj", c.name}, {"Door1obj", c.name}};
        rig["overrides"]["Weapons/Pivot/Aim/Bob/Pistol"]["QuillomarWeaponBehavior"]["haveWeapon"] = true;  // the reach follows the weapon's look
        ASSERT_EQ(t.Load(R"([{ "name": "Floor", "transform": { "position": [0, -0.5, 0] }, "components": [ { "type": "BoxCollider", "size": [20, 1, 20] } ] }, )" +
                         object + ", " + rig.dump() + "]"),
                  "");
        t.Step();
        auto* hub = t.Get<QuillomarFPSPlayer>("Player");
        // Has to come after the first frame: start-up restores the inventory and the collected
        // pieces from the store, and the rows change exactly these.
        c.before(*hub);
        t.StepSeconds(1.5f);  // the pistol is still coming up: a player switching weapons reaches nothing
        EXPECT_EQ(hub->InfoText->text, c.prompt);
        EXPECT_EQ(hub->OpenButton->activeSelf(), c.button);
    }
}

// Covers the path that the Story tests skip by calling the hub directly: the player looks at the
// card, the use key is pressed, and the card is taken and saved.
TEST(StoryPrompts, TheUseKeyTakesTheCardInReach) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Floor", "transform": { "position": [0, -0.5, 0] }, "components": [ { "type": "BoxCollider", "size": [20, 1, 20] } ] },
        { "name": "Card", "transform": { "position": [0, 1.89, 1.2] },
          "components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.2] }, { "type": "CardData", "cardID": "7", "roomNumber": 7 } ] },
        { "template": "PlayerRig", "overrides": { "Weapons/Pivot/Aim/Bob/Pistol": { "QuillomarWeaponBehavior": { "haveWeapon": true } } } }])"),
              "");
    t.StepSeconds(1.5f);
    auto* hub = t.Get<QuillomarFPSPlayer>("Player");
    // Shows that the card is in reach before the key is pressed, so a failure below lies with the
    // key or the taking and not with the aim.
    ASSERT_TRUE(hub->OpenButton->activeSelf());
    t.Press("Use");
    t.Step(2);
    EXPECT_TRUE(hub->inventory->HasCard("7"));
    EXPECT_EQ(keys::CardPicked(7).Get(), 1);
    EXPECT_EQ(t.Find("Card"), nullptr) << "the card is gone from the hotel";
}

}  // namespace
}  // namespace quill
