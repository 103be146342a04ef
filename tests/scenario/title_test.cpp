// The game's first scene: the title, and its button into the grounds.
#include <gtest/gtest.h>

#include "engine/assets/scene_manager.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

TEST(TitleScene, TheEnterButtonTakesThePlayerIntoTheGrounds) {
    TestWorld t;
    ASSERT_EQ(t.LoadScene("QuillomarMain"), "");
    t.Step(5);
    // A mouse click in the middle of the button at the bottom of the 1280x720 screen.
    auto click = [&](bool down) {
        t.input().script().SetPointer({0, Vector2(640, 568), down});
        t.Step();
    };
    click(true);
    click(false);
    t.Step();
    EXPECT_EQ(t.world.GetSystem<SceneManager>().activeScene(), "TestGrounds");
    EXPECT_NE(t.world.FindWithTag("Player"), nullptr);
}

}  // namespace
}  // namespace quill
