// The grey-box level loads with a working player, the walk-and-jump script moves it, its chest
// hides the player and its loose things can be carried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_controls.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/hide_in_chest.h"
#include "game/world/drag_rigidbody.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Loads the real level rather than a built one, so it also checks that the walker and the hub sit
// on the same object in the scene data.
TEST(TestGrounds, PlayerStandsOnTheFloorAndWalks) {
    TestWorld t;
    ASSERT_EQ(t.LoadScene("TestGrounds"), "");
    auto* walker = t.world.FindObjectOfType<QuillomarFPSRigidBodyWalker>();
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->GetComponent<QuillomarFPSPlayer>(), nullptr);
    // Gives the player a second to come to rest, so that the distance below measures walking and
    // not the drop at the start.
    t.StepSeconds(1);
    EXPECT_TRUE(walker->grounded);
    const Vector3 start = walker->transform().position();
    t.Hold("Forward");
    t.StepSeconds(1);
    // Kept low enough to leave room for speeding up from a standstill within the one second.
    EXPECT_GT(Distance(walker->transform().position(), start), 2.5f);
}

// Goes through the button's click handler twice: the first click plays the lid and then swaps the
// player for the chest's camera, the second swaps them back.
TEST(TestGrounds, TheHideButtonPutsThePlayerInTheChestAndLetsItOut) {
    TestWorld t;
    ASSERT_EQ(t.LoadScene("TestGrounds"), "");
    t.Step();
    auto* hub = t.world.FindObjectOfType<QuillomarFPSPlayer>();
    GameObject* chest = t.Find("Hiding Chest/Chest");
    ASSERT_TRUE(hub && chest && hub->HideButton);
    ASSERT_TRUE(chest->CompareTag("Chest"));
    GameObject* inside = chest->GetComponent<QuillomarWeaponPivotChest>()->ChestCamera.get();
    ASSERT_NE(inside, nullptr);
    hub->HideButton->SetActive(true);  // as when the chest is in reach
    // The test picks the chest itself, so the player need not be walked up to it first.
    hub->HideButton->GetComponent<QuillomarHideUnhide>()->ChestObj = chest;
    // The same button serves both clicks, the second one while the player's object is inactive.
    UIButton& button = *hub->HideButton->GetComponent<UIButton>();
    button.Click();
    // Hiding takes time. At 0.3 s the lid must already have moved by more than 20 degrees, and the
    // swap is checked a second later.
    t.StepSeconds(0.3f);
    EXPECT_GT(Angle(chest->transform().Find("Lid")->localRotation(), Quaternion(1, 0, 0, 0)), 20) << "the lid moves";
    t.StepSeconds(1);
    EXPECT_FALSE(hub->gameObject().activeSelf());
    EXPECT_TRUE(inside->activeSelf());
    EXPECT_TRUE(inside->GetComponent<Camera>()->enabled());
    button.Click();
    // One frame is enough here: coming out restores the player at once, unlike going in.
    t.Step();
    EXPECT_TRUE(hub->gameObject().activeSelf());
    EXPECT_FALSE(inside->activeSelf());
}

// Checks the level's data against the drag component's own settings, so changing a mass, a layer
// or the spring can fail it without any code changing.
TEST(TestGrounds, TheThingsToCarryCanBeCarried) {
    TestWorld t;
    ASSERT_EQ(t.LoadScene("TestGrounds"), "");
    t.Step();
    const auto* drag = t.world.FindObjectOfType<QuillomarDragRigidbody>();
    ASSERT_NE(drag, nullptr);
    GameObject* things = t.Find("Things To Carry");
    // An empty group would let the loop below pass without checking anything.
    ASSERT_TRUE(things && !things->transform().children().empty());
    for (Transform* child : things->transform().children()) {
        SCOPED_TRACE(child->gameObject().name);
        const Rigidbody* body = child->gameObject().GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        // A kinematic body ignores forces, so the spring could not lift it.
        EXPECT_FALSE(body->isKinematic);
        // A weight hangs mass * g / spring below the point it is held at. With a spring of 100,
        // for example, 3 kg sags 3 * 9.81 / 100 = 0.29 m and just passes the 0.3 m limit.
        EXPECT_LE(body->mass * 9.81f / drag->spring, 0.3f) << "sags on the spring out of the view";
        // layersToDrag has one bit per layer, so layer 3 is tested with the value 8.
        EXPECT_TRUE(drag->layersToDrag & (1 << child->gameObject().layer()));
        // A collider on a child can be on another layer than the body, so each one is checked
        // separately.
        for (const Collider* c : child->gameObject().GetComponentsInChildren<Collider>())
            EXPECT_TRUE(drag->layersToDrag & (1 << c->gameObject().layer())) << c->gameObject().name;
    }
}

TEST(TestGrounds, WalkAndJumpScriptWalksAndJumps) {
    TestWorld t;
    ASSERT_EQ(t.LoadScene("TestGrounds"), "");
    Json doc;
    std::string error;
    std::ifstream file(TestWorld::ContentDir() + "/scripts/walk_and_jump.json");
    ASSERT_TRUE(file.good());
    std::vector<ScriptedInput::Step> steps;
    ASSERT_TRUE(ScriptedInput::Parse(Json::parse(file), "walk_and_jump.json", steps, error)) << error;
    // From here the script supplies the input, and the loop below only steps and watches.
    t.input().script().SetSteps(steps);
    auto* walker = t.world.FindObjectOfType<QuillomarFPSRigidBodyWalker>();
    ASSERT_NE(walker, nullptr);
    const Vector3 start = walker->transform().position();
    int jumps = 0;
    bool wasJumping = false;
    for (int frame = 0; frame < 600; ++frame) {
        t.Step();
        // Counts the change from not jumping to jumping. The flag stays set for the whole flight,
        // so counting frames would give many per jump.
        if (walker->jumping && !wasJumping) ++jumps;
        wasJumping = walker->jumping;
    }
    EXPECT_GE(jumps, 3);
    EXPECT_GT(Distance(walker->transform().position(), start), 15);
}

// Runs the same script through the application's command line and judges it by the printed JSON
// summary alone, so option parsing, scene loading and the summary are covered together.
TEST(TestGrounds, WalkAndJumpScriptMovesThePlayerInTheSummary) {
    const std::string content = TestWorld::ContentDir();
    // The process id in the name keeps test processes running side by side from sharing a
    // preferences file.
    const std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / ("quill-walk-" + std::to_string(::getpid()) + ".sqlite");
    std::vector<std::string> args = {"quillomar", "--headless", "--content", content, "--prefs", prefs.string(),
                                     "--scene", "TestGrounds", "--input", content + "/scripts/walk_and_jump.json",
                                     "--frames", "600", "--summary"};
    std::vector<char*> argv;
    // The pointers refer to the strings' own buffers, so args must stay alive and unchanged until
    // RunApp returns.
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    const int rc = RunApp(int(argv.size()), argv.data());
    // Ends the capture before the first assertion, which could otherwise leave the test with
    // stdout still redirected.
    const std::string out = testing::internal::GetCapturedStdout();
    // Removed before the return code is checked, so a failing run leaves no file behind.
    std::filesystem::remove(prefs);
    ASSERT_EQ(rc, 0) << out;
    // Starts at the first brace, so plain text printed ahead of the summary does not upset the
    // parser.
    const Json summary = Json::parse(out.substr(out.find('{')));
    ASSERT_TRUE(summary.contains("player")) << out;
    const Json& p = summary["player"]["position"];
    const Vector3 end(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    // Multiplying by (1, 0, 1) drops the height, so only ground distance from the start at z = -30
    // counts.
    EXPECT_GT(Distance(end * Vector3(1, 0, 1), Vector3(0, 0, -30)), 15) << out;
    // The route runs up the long ramp and off the far side of the 10 m ledge.
    EXPECT_LT(summary["player"]["health"].get<float>(), 100) << out;
    // A 10 m fall costs about 2 points per metre, so roughly 80 remain: less than full health, but
    // well above 50.
    EXPECT_GT(summary["player"]["health"].get<float>(), 50) << out;
}

}  // namespace
}  // namespace quill
