// The intro's timeline, Skip and Play, the swinging camera and the typewriter.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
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

}  // namespace
}  // namespace quill
