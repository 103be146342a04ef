// The game's first scene played as a player does: the pointer on its buttons, and the pad
// moving the focus; from the menu through the vehicle screen and the level list into a hunt.
#include <gtest/gtest.h>

#include "engine/assets/scene_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/ui/ui_rect.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/menu_focus.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

class MainMenuScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.LoadScene("QuillomarMain"), "");
        t.Step(3);
    }
    // A mouse click in the middle of an object's rectangle.
    void Click(const std::string& path) {
        GameObject* o = t.Find(path);
        ASSERT_NE(o, nullptr) << path << " is not shown";
        ScreenRect r;
        ASSERT_TRUE(ResolveRect(*o, Screen::width(), Screen::height(), r)) << path;
        t.input().script().SetPointer({0, r.center(), true});
        t.Step();
        t.input().script().SetPointer({0, r.center(), false});
        t.Step();
    }
    std::string scene() { return t.world.GetSystem<SceneManager>().activeScene(); }
    TestWorld t;
};

TEST_F(MainMenuScene, TheGhostHuntGoesThroughTheVehiclesAndTheLevelListIntoTheHotelFloor) {
    EXPECT_EQ(t.Find("Menu/MainSelectionPanel/Continue"), nullptr) << "a fresh store has nothing to continue";
    EXPECT_NE(t.Find("Menu/MainSelectionPanel/NewGame"), nullptr);
    EXPECT_EQ(keys::TotalEarning.Get(), 0) << "the vehicle money comes with the first visit";

    Click("Menu/MainSelectionPanel/Levels");
    EXPECT_NE(t.Find("Menu/VehicleScreen"), nullptr);
    EXPECT_EQ(t.Find("Menu/MainSelectionPanel"), nullptr);
    t.Step(30);  // the camera moves to the first vehicle
    EXPECT_EQ(keys::TotalEarning.Get(), 500);
    EXPECT_EQ(keys::VehicleOwned(1).Get(), 1);
    const GameObject* cam = t.world.FindWithTag("MainCamera");
    const GameObject* hearse = t.Find("Vehicles/Hearse");
    ASSERT_TRUE(cam && hearse);
    EXPECT_LT(Distance(cam->transform().position(), hearse->transform().position()), 8.0f);

    Click("Menu/VehicleScreen/Next");
    EXPECT_NE(t.Find("Menu/Loading"), nullptr);
    t.StepSeconds(1.1f);
    EXPECT_EQ(t.Find("Menu/Loading"), nullptr);
    EXPECT_EQ(keys::Vehicle.Get(), 1);
    EXPECT_NE(t.Find("Menu/LevelList"), nullptr);
    EXPECT_NE(t.Find("Menu/LevelList/Grid/Level1/Face"), nullptr);
    EXPECT_NE(t.Find("Menu/LevelList/Grid/Level2/Lock"), nullptr);

    Click("Menu/LevelList/Grid/Level2");  // locked
    t.Step();
    EXPECT_EQ(scene(), "QuillomarMain");
    Click("Menu/LevelList/Grid/Level1");
    t.Step();
    EXPECT_EQ(scene(), "Level");
    EXPECT_NE(t.Find("GhostHunt"), nullptr);
    // The hunter arrives by car first: the player is handed over at the front door.
    EXPECT_NE(t.Find("Car Intro"), nullptr);
    EXPECT_EQ(t.world.FindWithTag("Player"), nullptr);
}

TEST_F(MainMenuScene, ThePadMovesTheFocusAndConfirmsAndBackOpensTheExitDialog) {
    auto* focus = t.Get<QuillomarMenuFocus>("Menu");
    ASSERT_NE(focus, nullptr);
    ASSERT_NE(focus->focused(), nullptr);
    EXPECT_EQ(focus->focused()->gameObject().name, "NewGame");
    t.SetAxis("Gamepad Dpad Y", -1);  // down
    t.Step();
    t.SetAxis("Gamepad Dpad Y", 0);
    t.Step();
    EXPECT_EQ(focus->focused()->gameObject().name, "Levels");
    t.SetAxis("Gamepad Dpad Y", 1);  // and up again
    t.Step();
    t.SetAxis("Gamepad Dpad Y", 0);
    t.Step();
    EXPECT_EQ(focus->focused()->gameObject().name, "NewGame");

    t.Press("Cancel");
    t.Step();
    EXPECT_NE(t.Find("Menu/ExitDialog"), nullptr);
    t.Step();
    // The dialog covers the menu: the focus is inside it now, and back closes it.
    EXPECT_EQ(focus->focused()->gameObject().transform().parent()->gameObject().name, "Box");
    t.Press("Cancel");
    t.Step();
    EXPECT_EQ(t.Find("Menu/ExitDialog"), nullptr);

    t.Step();
    t.Press("Submit");  // New Game
    t.Step();
    EXPECT_NE(t.Find("Menu/Loading"), nullptr);
}

}  // namespace
}  // namespace quill
