// The on-screen sticks and buttons: where they sit, and which names fingers on them feed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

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

// As phone shooters have them: fire, aim, melee and grenade under the right thumb, and the
// middle of the view, where the enemy is, clear of every control.
TEST_F(TouchTest, ActionsSitAtTheRightEdgeAndTheCentreStaysFree) {
    const std::pair<int, int> screens[] = {{1280, 720}, {2400, 1080}, {1024, 768}, {2048, 1536}};
    for (const auto& [w, h] : screens) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        touch->Update({}, w, h);
        for (const char* action : {"Fire", "Zoom", "Melee Attack", "Throw Grenade"}) {
            const auto p = touch->ButtonPlace(Button(action));
            EXPECT_GT(p.centre.x - p.radius, 0.72f * w) << action;
        }
        auto clear = [&](const TouchControls::Place& p) {
            const float dx = std::max(std::fabs(p.centre.x - w / 2.0f) - 0.17f * w, 0.0f);
            const float dy = std::max(std::fabs(p.centre.y - h / 2.0f) - 0.22f * h, 0.0f);
            return std::hypot(dx, dy) > p.radius;  // outside the middle 34 % x 44 %
        };
        for (size_t i = 0; i < touch->layout().buttons.size(); ++i)
            EXPECT_TRUE(clear(touch->ButtonPlace(i))) << touch->layout().buttons[i].label;
        for (size_t i = 0; i < touch->layout().sticks.size(); ++i) EXPECT_TRUE(clear(touch->StickPlace(i))) << "stick " << i;
    }
}

// Pixels fit the layout to the screen; where the display's density is known, no control
// grows past its size on the reference phone, so a tablet gets thumb-sized controls.
TEST_F(TouchTest, ControlsKeepTheirPhysicalSizeWhereTheDensityIsKnown) {
    const struct {
        int w, h;
        float dpi, scale;
    } cases[] = {
        {1280, 720, 0, 1.0f},      {2400, 1080, 0, 1.5f},       {1024, 768, 0, 0.8f},
        {2400, 1080, 400, 1.36f},  // a 6.5 inch phone: its pixels are smaller than the reference's
        {2048, 1536, 264, 0.898f}, // a 9.7 inch tablet: the density, not the 1.6 the pixels allow
        {1280, 720, 600, 1.0f},    // never more than fits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.dpi << " dpi");
        touch->SetDisplayDpi(c.dpi);
        touch->Update({}, c.w, c.h);
        EXPECT_NEAR(touch->Scale(), c.scale, 0.005f);
        EXPECT_NEAR(touch->ButtonPlace(Button("Fire")).radius, 72 * c.scale, 0.5f);
    }
}

TEST_F(TouchTest, TheSizeSettingGrowsControlsWhereTheyStand) {
    const auto fire = touch->ButtonPlace(Button("Fire"));
    const auto stick = touch->StickPlace(1);
    touch->SetStyle({1.5f, 0.5f});
    Fingers({});
    EXPECT_EQ(touch->ButtonPlace(Button("Fire")).centre, fire.centre);
    EXPECT_FLOAT_EQ(touch->ButtonPlace(Button("Fire")).radius, fire.radius * 1.5f);
    EXPECT_FLOAT_EQ(touch->StickPlace(1).radius, stick.radius * 1.5f);
    // Grown into each other, a touch takes the nearer button.
    const Vector2 aim = touch->ButtonPlace(Button("Zoom")).centre;
    Fingers({{1, aim + (fire.centre - aim) * 0.4f, true}});
    EXPECT_TRUE(t.input().button("Zoom"));
    EXPECT_FALSE(t.input().button("Fire"));
}

// A finger on the free right half turns the view by how far it travels, the same swipe across
// the glass on every screen; it holds still, the view holds still.
TEST_F(TouchTest, DraggingTheFreeRightHalfLooks) {
    const TouchLook& look = touch->layout().look;
    ASSERT_EQ(look.xAxis, "Mouse X");
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{2560, 1440}}) {
        SCOPED_TRACE(w);
        const float k = w / 1280.0f;
        const Vector2 start(0.62f * w, 0.3f * h);
        Fingers({{1, start, true}}, w, h);
        EXPECT_TRUE(touch->Looking());
        EXPECT_EQ(t.input().axisRaw("Mouse X"), 0) << "landing does not turn";
        Fingers({{1, start + Vector2(40, -20) * k, true}}, w, h);
        EXPECT_NEAR(t.input().axisRaw("Mouse X"), 40 * look.speed, 1e-4f);
        EXPECT_NEAR(t.input().axisRaw("Mouse Y"), 20 * look.speed, 1e-4f) << "dragging up looks up";
        Fingers({{1, start + Vector2(40, -20) * k, true}}, w, h);
        EXPECT_EQ(t.input().axisRaw("Mouse X"), 0);
        // The look stick and the buttons still work beside it; a second free finger is the UI's.
        const Vector2 fire = touch->ButtonPlace(Button("Fire")).centre;
        Fingers({{1, start, true}, {2, fire, true}, {3, StickAt(1, 1, 0), true}, {4, start, true}}, w, h);
        EXPECT_TRUE(t.input().button("Fire"));
        EXPECT_NEAR(t.input().axisRaw("Joystick Look X"), 1, 1e-4f);
        ASSERT_TRUE(touch->uiPointer());
        EXPECT_EQ(touch->uiPointer()->id, 4);
        Fingers({}, w, h);
        EXPECT_FALSE(touch->Looking());
    }
    // A finger that lands on a button and slides into the free half does not look; nor one on the left half.
    const Vector2 jump = touch->ButtonPlace(Button("Jump")).centre;
    Fingers({{1, jump, true}, {2, Vector2(400, 300), true}});
    Fingers({{1, Vector2(800, 300), true}, {2, Vector2(450, 280), true}});
    EXPECT_FALSE(touch->Looking());
    EXPECT_EQ(t.input().axisRaw("Mouse X"), 0);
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
    const Vector2 nowhere(400, 300);  // the left half: no drag look there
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
        {R"({"look": {"x": "Move X"}})", "look: needs \"y\""},
        {R"({"look": {"x": "Move X", "y": "Turn"}})", "'Turn' is not an axis"},
        {R"({"look": {"x": "Move X", "y": "Move Y", "area": [0.5, 0, 0.4, 1]}})", "\"area\" is [left, top, right, bottom]"},
        {R"({"look": {"x": "Move X", "y": "Move Y", "area": [0.5, 0, 1]}})", "\"area\""},
        {R"({"look": {"x": "Move X", "y": "Move Y", "speed": 0}})", "\"speed\""},
        {R"({"look": {"x": "Move X", "y": "Move Y", "rate": 1}})", "look: unknown key 'rate'"},
        {R"({"look": true})", "look: expected"},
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
