// The on-screen sticks and buttons: where they sit, and which names fingers on them feed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/window/touch_controls.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        TouchLayout layout;
        std::string error;
        ASSERT_TRUE(layout.Parse(t.input().config(), "input.json", error)) << error;
        touch = std::make_shared<TouchControls>(layout);
        touch->SetShown(true);
        t.input().AddSource(touch);
    }
    // Moves, adds or lifts fingers (down = false lifts) and runs a frame.
    void Fingers(std::vector<PointerSample> fingers, int w = 1280, int h = 720) {
        touch->Update(fingers, w, h);
        t.Step();
    }
    size_t Button(const std::string& name) const {
        for (size_t i = 0; i < touch->layout().buttons.size(); ++i)
            if (touch->layout().buttons[i].button == name) return i;
        ADD_FAILURE() << "no on-screen button " << name;
        return 0;
    }
    Vector2 StickAt(size_t stick, float dx, float dy) const {
        const auto p = touch->StickPlace(stick);
        return p.centre + Vector2(dx, dy) * p.radius;
    }
    TestWorld t;
    std::shared_ptr<TouchControls> touch;
};

TEST_F(TouchTest, ControlsSitOnScreenWithoutOverlapAtEveryScreenSize) {
    const std::pair<int, int> screens[] = {{1280, 720}, {2560, 1440}, {2340, 1080}, {1024, 768}};
    for (const auto& [w, h] : screens) {
        touch->Update({}, w, h);
        std::vector<TouchControls::Place> places;
        for (size_t i = 0; i < touch->layout().sticks.size(); ++i) places.push_back(touch->StickPlace(i));
        for (size_t i = 0; i < touch->layout().buttons.size(); ++i) places.push_back(touch->ButtonPlace(i));
        for (size_t i = 0; i < places.size(); ++i) {
            const auto& p = places[i];
            EXPECT_GE(p.centre.x - p.radius, 0) << w << "x" << h << " control " << i;
            EXPECT_LE(p.centre.x + p.radius, w) << w << "x" << h << " control " << i;
            EXPECT_GE(p.centre.y - p.radius, 0) << w << "x" << h << " control " << i;
            EXPECT_LE(p.centre.y + p.radius, h) << w << "x" << h << " control " << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_GT(glm::length(p.centre - places[j].centre), p.radius + places[j].radius)
                    << w << "x" << h << " controls " << j << " and " << i << " overlap";
        }
    }
    // The move stick bottom left, the look stick bottom right, scaled with the screen.
    touch->Update({}, 2560, 1440);
    EXPECT_EQ(touch->StickPlace(0).centre, Vector2(380, 1060));
    EXPECT_EQ(touch->StickPlace(0).radius, 220);
    EXPECT_GT(touch->StickPlace(1).centre.x, 1280);
}

TEST_F(TouchTest, SticksFeedTheJoystickAxes) {
    const struct {
        float dx, dy;    // finger offset from the stick centre in radii, screen y down
        float x, y;      // expected axis values, y up
    } cases[] = {
        {0.5f, 0, 0.5f, 0}, {0, -0.5f, 0, 0.5f}, {0, 0.25f, 0, -0.25f}, {2, 0, 1, 0}, {-0.6f, 0.8f, -0.6f, -0.8f},
        {-3, -4, -0.6f, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        Fingers({{1, StickAt(0, 0, 0), true}, {2, StickAt(1, 0, 0), true}});
        Fingers({{1, StickAt(0, c.dx, c.dy), true}, {2, StickAt(1, -c.dx, -c.dy), true}});
        EXPECT_NEAR(t.input().axisRaw("Joystick Move X"), c.x, 1e-4f);
        EXPECT_NEAR(t.input().axisRaw("Joystick Move Y"), c.y, 1e-4f);
        EXPECT_NEAR(t.input().axisRaw("Joystick Look X"), -c.x, 1e-4f);
        EXPECT_NEAR(t.input().axisRaw("Joystick Look Y"), -c.y, 1e-4f);
        Fingers({});
        EXPECT_EQ(t.input().axisRaw("Joystick Move X"), 0) << "a lifted finger lets the stick go";
    }
}

TEST_F(TouchTest, EveryButtonHoldsItsNameWhileItsFingerStaysDown) {
    for (size_t i = 0; i < touch->layout().buttons.size(); ++i) {
        const std::string name = touch->layout().buttons[i].button;
        const auto place = touch->ButtonPlace(i);
        Fingers({{1, place.centre, true}});
        EXPECT_TRUE(t.input().buttonDown(name)) << name;
        // Sliding off keeps it: the finger owns the button until it lifts.
        Fingers({{1, place.centre + Vector2(place.radius * 1.5f, 0), true}});
        EXPECT_TRUE(t.input().button(name)) << name;
        Fingers({{1, place.centre, false}});
        EXPECT_TRUE(t.input().buttonUp(name)) << name;
    }
}

TEST_F(TouchTest, EachFingerOwnsOneControlAndStraysBelongToTheUi) {
    const Vector2 fire = touch->ButtonPlace(Button("Fire")).centre;
    const Vector2 jump = touch->ButtonPlace(Button("Jump")).centre;
    const Vector2 nowhere(640, 300);
    Fingers({{1, StickAt(0, 0, -1), true}, {2, fire, true}, {3, nowhere, true}});
    EXPECT_TRUE(t.input().button("Fire"));
    EXPECT_NEAR(t.input().axisRaw("Joystick Move Y"), 1, 1e-4f);
    ASSERT_TRUE(touch->uiPointer());
    EXPECT_EQ(touch->uiPointer()->id, 3) << "the finger on no control goes to the menus";
    // A stray finger sliding onto a button does not press it; nor does a second finger
    // on a button already held.
    Fingers({{1, StickAt(0, 0, -1), true}, {2, fire, true}, {3, jump, true}, {4, fire, true}});
    EXPECT_FALSE(t.input().button("Jump"));
    Fingers({{1, StickAt(0, 0, -1), true}, {3, jump, true}, {4, fire, true}});
    EXPECT_FALSE(t.input().button("Fire")) << "the second finger never took it";
    EXPECT_NEAR(t.input().axisRaw("Joystick Move Y"), 1, 1e-4f) << "the stick's finger is untouched by the others";
}

TEST_F(TouchTest, HiddenControlsFeedNothing) {
    const Vector2 fire = touch->ButtonPlace(Button("Fire")).centre;
    Fingers({{1, fire, true}});
    ASSERT_TRUE(t.input().button("Fire"));
    touch->SetShown(false);
    Fingers({{1, fire, true}});
    EXPECT_FALSE(t.input().button("Fire"));
    EXPECT_EQ(touch->uiPointer()->id, 1) << "hidden, every finger is the UI's";
    touch->SetShown(true);
    Fingers({{1, fire, true}});
    EXPECT_FALSE(t.input().button("Fire")) << "only a fresh touch takes a control";
}

TEST(TouchLayout, BrokenLayoutsNameTheProblem) {
    const std::string names = R"("axes": {"Move X": {}, "Move Y": {}}, "buttons": {"Fire": {}}, )";
    const struct {
        const char* touch;
        const char* error;
    } cases[] = {
        {R"({"buttons": [{"button": "Shoot"}]})", "'Shoot' is not a button"},
        {R"({"sticks": [{"x": "Move X", "y": "Look Y"}]})", "'Look Y' is not an axis"},
        {R"({"buttons": [{"button": "Fire", "anchor": [2, 0]}]})", "\"anchor\""},
        {R"({"buttons": [{"button": "Fire", "size": 3}]})", "unknown key 'size'"},
        {R"({"sticks": [{"x": "Move X", "y": "Move Y", "grab": 0.5}]})", "\"grab\""},
        {R"({"pads": []})", "unknown key 'pads'"},
    };
    for (const auto& c : cases) {
        TouchLayout layout;
        std::string error;
        EXPECT_FALSE(layout.Parse(Json::parse("{" + names + R"("touch": )" + c.touch + "}"), "input.json", error)) << c.touch;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.touch << " -> " << error;
    }
}

}  // namespace
}  // namespace quill
