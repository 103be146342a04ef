// The intro's timeline, Skip and Play, the swinging camera and the typewriter.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/cutscene.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// A girl, one run waypoint 3 m ahead (1 s at 3 m/s) and no walk waypoints at all.
std::string Intro(const std::string& walk) {
    return R"({ "objects": [
      { "name": "Intro", "components": [ { "type": "CutSceneController", "walkWaypoints": )" + walk + R"(,
          "runWaypoints": ["Run1"], "cutsceneBoy": "Girl", "player": "Player", "blackScreen": "Black",
          "introPanel": "Panel", "UIpanel": "Hud", "cutscene": "Intro", "messageText": "Panel/Message",
          "playButton": "Panel/Play", "skipButton": "Skip", "killer": "Killer" } ] },
      { "name": "Girl" }, { "name": "Killer" }, { "name": "Walk1", "transform": { "position": [0, 0, -30] } },
      { "name": "Run1", "transform": { "position": [0, 0, 3] } },
      { "name": "Player" }, { "name": "Hud" }, { "name": "Black", "active": false },
      { "name": "Panel", "active": false, "children": [
          { "name": "Message", "components": [ { "type": "UIText" } ] },
          { "name": "Play", "active": false, "components": [ { "type": "UIButton" } ] } ] },
      { "name": "Skip", "active": false, "components": [ { "type": "UIButton" } ] } ] })";
}

std::string Message(TestWorld& t) {
    const UIText* text = t.Get<CutSceneController>("Intro") ? t.Get<CutSceneController>("Intro")->messageText.get() : nullptr;
    return text ? text->text : "<no message>";
}

TEST(Intro, WalksLooksRunsGoesBlackThenTypesTheStoryAndOffersPlay) {
    TestWorld t;
    ASSERT_EQ(t.Load(Intro("[]")), "");
    t.Step();
    EXPECT_EQ(t.Find("Player"), nullptr) << "no control during the intro";
    EXPECT_EQ(t.Find("Hud"), nullptr);
    EXPECT_NE(t.Find("Skip"), nullptr);
    auto* intro = t.Get<CutSceneController>("Intro");
    EXPECT_FALSE(intro->isWalking) << "an empty walk ends at once";

    // 3 s nervous look, then the run (1 s), 1 s fear look, 1.5 s black.
    t.StepSeconds(3.1f);
    EXPECT_TRUE(intro->isRunning);
    t.StepSeconds(1.2f);
    EXPECT_FALSE(intro->isRunning);
    EXPECT_LT(Distance(t.Find("Girl")->transform().position(), Vector3(0, 0, 3)), 0.15f);
    t.StepSeconds(1.0f);
    EXPECT_NE(t.Find("Black"), nullptr);
    EXPECT_EQ(t.Find("Panel"), nullptr);
    t.StepSeconds(1.5f);
    EXPECT_EQ(t.Find("Black"), nullptr);
    EXPECT_NE(t.Find("Panel"), nullptr);
    EXPECT_EQ(Message(t).rfind("This ", 0), 0u) << Message(t);
    EXPECT_EQ(t.Find("Panel/Play"), nullptr);

    // 49 words at 0.1 s: the whole story and then Play, about 4.9 s after typing began.
    t.StepSeconds(4.5f);
    EXPECT_EQ(t.Find("Panel/Play"), nullptr);
    t.StepSeconds(0.6f);
    ASSERT_NE(t.Find("Panel/Play"), nullptr);
    EXPECT_EQ(Message(t), std::string(kIntroStory) + " ");

    keys::IntroShown.Delete();
    intro->OnPlayButtonClick();
    EXPECT_NE(t.Find("Player"), nullptr);
    EXPECT_NE(t.Find("Hud"), nullptr);
    EXPECT_EQ(t.Find("Intro"), nullptr);
    EXPECT_EQ(t.Find("Girl"), nullptr);
    EXPECT_EQ(t.Find("Killer"), nullptr);
    EXPECT_EQ(keys::IntroShown.Get(), 1);
}

TEST(Intro, SkipStopsTheGirlWhereSheStandsAndTypesAtOnce) {
    TestWorld t;
    keys::IntroShown.Set(1);  // deleted at every start: the intro plays anyway
    ASSERT_EQ(t.Load(Intro(R"(["Walk1"])")), "");
    t.Step();
    EXPECT_EQ(keys::IntroShown.Exists(), false);
    auto* intro = t.Get<CutSceneController>("Intro");
    t.StepSeconds(1);
    ASSERT_TRUE(intro->isWalking);
    const Vector3 at = t.Find("Girl")->transform().position();
    EXPECT_GT(Distance(at, Vector3(0, 0, 0)), 2.5f);

    intro->OnSkipButtonClick();
    EXPECT_NE(t.Find("Panel"), nullptr);
    EXPECT_EQ(t.Find("Skip"), nullptr);
    t.StepSeconds(2);
    EXPECT_LT(Distance(t.Find("Girl")->transform().position(), at), 1e-4f);
    EXPECT_EQ(t.Find("Panel/Play"), nullptr);
    t.StepSeconds(3.1f);
    EXPECT_NE(t.Find("Panel/Play"), nullptr);
    EXPECT_EQ(t.Find("Player"), nullptr) << "still waiting for Play";
}

TEST(Intro, TheCameraSwingsAndTheTypewriterRevealsThenPutsItsTextAway) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"({ "objects": [
      { "name": "Cam", "components": [ { "type": "CameraRotation", "rotationSpeed": 2, "rotationAmount": 10 } ] },
      { "name": "Box", "children": [ { "name": "Line", "components": [ { "type": "UIText" },
          { "type": "QuillomarTyping", "typingDelay": 0.1 } ] } ] } ] })"),
              "");
    t.StepSeconds(1);
    const float expected = 10 * std::sin(float(t.world.time.time) * 2);
    EXPECT_NEAR(t.Find("Cam")->transform().localEulerAngles().y, expected < 0 ? expected + 360 : expected, 0.5f);

    auto* typing = t.Get<QuillomarTyping>("Box/Line");
    typing->Typer("RUN", 0.5f);
    t.StepSeconds(0.45f);
    EXPECT_EQ(t.Get<UIText>("Box/Line")->text, "");
    t.StepSeconds(0.2f);
    EXPECT_EQ(t.Get<UIText>("Box/Line")->text.size(), 1u);
    t.StepSeconds(0.4f);
    EXPECT_EQ(t.Get<UIText>("Box/Line")->text, "RUN");
    t.StepSeconds(5.1f);
    EXPECT_EQ(t.Find("Box"), nullptr);
}


// The car sequence: a boy 3 m from his one walk waypoint and 6 m from his one run waypoint
// (1 s each at 3 m/s), with the car's own states.
std::string Arrival() {
    return R"({ "objects": [
      { "name": "Arrival", "components": [ { "type": "carController", "walkWaypoints": ["Walk1"],
          "runWaypoints": ["Run1"], "moveSpeed": 3, "cutsceneBoy": "Boy", "cutsceneObjectsParent": "Props",
          "player": "Player", "playerCamera": "PlayerCam", "blackScreen": "Black", "introMessage": "Message",
          "hiddenUntilEnd": ["Hud"] } ] },
      { "name": "Boy", "components": [ { "type": "Rigidbody", "isKinematic": true, "useGravity": false } ],
        "children": [ { "name": "Model", "components": [ { "type": "Animator", "controller": "humanoid/CutsceneCar" } ] } ] },
      { "name": "Walk1", "transform": { "position": [0, 0, 3] } }, { "name": "Run1", "transform": { "position": [0, 0, 6] } },
      { "name": "Props" }, { "name": "Player" }, { "name": "PlayerCam" }, { "name": "Hud" },
      { "name": "Black", "active": false }, { "name": "Message", "active": false } ] })";
}

TEST(Arrival, SitsStandsWalksLooksRunsThenBlackTheMessageAndHandsOver) {
    TestWorld t;
    ASSERT_EQ(t.Load(Arrival()), "");
    t.Step();
    auto* arrival = t.Get<carController>("Arrival");
    ASSERT_NE(arrival, nullptr);
    EXPECT_EQ(arrival->animator.get(), t.Get<Animator>("Boy/Model")) << "found on the boy";
    auto boyZ = [&] { return t.Find("Boy")->transform().position().z; };
    auto state = [&](const char* name) { return arrival->animator->GetCurrentStateInfo(0).IsName(name); };
    // Each step of the timeline, seconds after the last: who shows, what plays, where the boy is.
    const struct {
        float after;
        const char* state;
        float z;
        bool player, black, message;
    } timeline[] = {
        {0.1f, "idle", 0, false, false, false},         // seated 5 s
        {5.0f, "stand", 0, false, false, false},        // getting up 2 s
        {2.5f, "walk", 1.8f, false, false, false},      // 0.6 s into the walk
        {0.6f, "Nervous look", 3, false, false, false}, // arrived: looks round 2 s
        {2.3f, "run", 4.5f, false, false, false},       // half way to the run waypoint
        {0.8f, "idle", 6, false, true, false},          // arrived: black 1.5 s
        {1.5f, "idle", 6, false, false, true},          // the message 3 s
    };
    for (const auto& step : timeline) {
        t.StepSeconds(step.after);
        SCOPED_TRACE(step.state);
        EXPECT_TRUE(state(step.state));
        EXPECT_NEAR(boyZ(), step.z, 0.15f);
        EXPECT_EQ(t.Find("Player") != nullptr, step.player);
        EXPECT_EQ(t.Find("PlayerCam") != nullptr, step.player);
        EXPECT_EQ(t.Find("Hud") != nullptr, step.player);
        EXPECT_EQ(t.Find("Black") != nullptr, step.black);
        EXPECT_EQ(t.Find("Message") != nullptr, step.message);
        EXPECT_NE(t.Find("Boy"), nullptr);
    }
    t.StepSeconds(3.0f);
    EXPECT_NE(t.Find("Player"), nullptr);
    EXPECT_NE(t.Find("PlayerCam"), nullptr);
    EXPECT_NE(t.Find("Hud"), nullptr);
    EXPECT_EQ(t.Find("Message"), nullptr);
    EXPECT_EQ(t.Find("Boy"), nullptr);
    EXPECT_EQ(t.Find("Props"), nullptr);
}

TEST(Arrival, EndsAtASlowFrameRateToo) {
    // 0.3 s a frame carries the boy 0.9 m a step, 0.6 m past his waypoint 3 m off: he must
    // still arrive rather than swing about it.
    TestWorld t(0.3f);
    ASSERT_EQ(t.Load(Arrival()), "");
    t.StepSeconds(17);
    EXPECT_NE(t.Find("Player"), nullptr);
    EXPECT_EQ(t.Find("Boy"), nullptr);
}

// The ghost hunt's level opens on the hunter's arrival: the car on the drive, the camera of
// the arrival in front, no player until he is through the door.
TEST(Arrival, TheGhostHuntOpensOnTheCarAndHandsTheHunterOverInTheLobby) {
    TestWorld t;
    ASSERT_EQ(t.LoadScene("Level"), "");
    t.Step();
    auto* arrival = t.world.FindObjectOfType<carController>();
    ASSERT_NE(arrival, nullptr);
    ASSERT_TRUE(arrival->cutsceneBoy && arrival->player && arrival->playerCamera && arrival->introMessage &&
                arrival->blackScreen && arrival->cutsceneObjectsParent);
    ASSERT_NE(arrival->animator.get(), nullptr);
    for (const char* s : {"idle", "stand", "walk", "Nervous look", "run"})
        EXPECT_TRUE(arrival->animator->HasState(0, s)) << s;
    EXPECT_FALSE(arrival->walkWaypoints.empty());
    EXPECT_FALSE(arrival->runWaypoints.empty());
    EXPECT_EQ(t.world.FindWithTag("Player"), nullptr);
    const Camera* seen = Camera::MainOf(t.world);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(&seen->gameObject(), t.Find("Car Intro/Props/Camera Mount/Arrival Camera"));
    // The boy ends at the front door, the last run waypoint.
    const Vector3 door = arrival->runWaypoints.back()->position();
    t.StepSeconds(20);
    EXPECT_EQ(t.Find("Car Intro/Hunter"), nullptr);
    ASSERT_NE(t.world.FindWithTag("Player"), nullptr) << "handed over";
    EXPECT_NE(Camera::MainOf(t.world), seen);
    EXPECT_LT(door.z, t.world.FindWithTag("Player")->transform().position().z) << "the player starts inside";
}

}  // namespace
}  // namespace quill
