// The anchored-rectangle model, canvas scaling, image fill geometry and text layout.
#include <gtest/gtest.h>

#include "engine/ui/rich_text.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Checks UI geometry and text layout by numbers alone, without drawing anything. Tables of cases
// go through PlaceRect, ResolveRect and FilledArea, while small scenes loaded into a TestWorld go
// through UISystem's Layout. The text tests follow the path of a string: ParseRichText splits it
// into runs, LayoutText breaks the runs into lines, and AlignLines places the lines in a box.
// Canvas boxes have y running up from the bottom, screen rectangles have y running down from the
// top, so expected values differ in direction between the tests.
struct PlaceCase {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, position, size;
    CanvasBox expected;
};

// The size is the parent's size times the anchor span, plus sizeDelta; the pivot then sits at the
// anchor point plus the position. For the bottom-right case the anchor is (500, 50), the pivot
// lands on (495, 55), and taking off the full width of 60 gives x = 435. The stretched case is 400
// - 20 = 380 wide and 200 - 20 = 180 high. A negative size becomes 0 before the pivot offset is
// taken, so the last case stays at x = 300 instead of moving to 305.
TEST(UILayout, AnchorsPivotPositionAndSize) {
    const CanvasBox parent{100, 50, 400, 200};
    const PlaceCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {250, 130, 100, 40}},
        {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {50, 30}, {110, 200, 50, 30}},
        {"bottom-right, pivot bottom-right", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {60, 20}, {435, 55, 60, 20}},
        {"stretched with a 10 unit margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {110, 60, 380, 180}},
        {"stretched across the top, 30 high", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {100, 220, 400, 30}},
        {"left half", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 200, 200}},
        {"negative size clamps to 0", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-10, 5}, {300, 147.5f, 0, 5}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        UIRect r;
        r.anchorMin = c.anchorMin, r.anchorMax = c.anchorMax, r.pivot = c.pivot;
        r.anchoredPosition = c.position, r.sizeDelta = c.size;
        const CanvasBox b = PlaceRect(r, parent);
        EXPECT_FLOAT_EQ(b.x, c.expected.x);
        EXPECT_FLOAT_EQ(b.y, c.expected.y);
        EXPECT_FLOAT_EQ(b.width, c.expected.width);
        EXPECT_FLOAT_EQ(b.height, c.expected.height);
    }
}

// Both rectangles are in screen pixels: corner is for Canvas/Corner, nested for the Inner object
// two levels below it.
struct ScreenCase {
    int width, height;
    ScreenRect corner, nested;
};

// The scale is the height over 720, and the canvas is as many units wide as the screen then
// allows. At 1920x1080 the scale is 1.5, so the 200 x 100 corner becomes 300 x 150, and its
// margins of 20 and 10 units become 30 and 15 pixels: x = 1920 - 30 - 300 = 1590, y = 15. Inner
// takes half that width and loses 20 units of height, 10 at each end, which puts it at y = 30.
TEST(UILayout, CanvasScalesWithTheScreenHeight) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Corner", "components": [ { "type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
            "pivot": [1, 1], "anchoredPosition": [-20, -10], "sizeDelta": [200, 100] } ],
          "children": [ { "name": "Group", "children": [ { "name": "Inner", "components": [ { "type": "UIRect",
            "anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, -20] } ] } ] } ] } ] }])"),
              "");
    const ScreenCase cases[] = {
        {1280, 720, {1060, 10, 200, 100}, {1060, 20, 100, 80}},
        {1920, 1080, {1590, 15, 300, 150}, {1590, 30, 150, 120}},  // 1.5x
        {2560, 720, {2340, 10, 200, 100}, {2340, 20, 100, 80}},    // wider: more canvas, same scale
        {640, 720, {420, 10, 200, 100}, {420, 20, 100, 80}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScreenRect r;
        float scale = 0;
        ASSERT_TRUE(ResolveRect(*t.Find("Canvas/Corner"), c.width, c.height, r, &scale));
        EXPECT_EQ(r, c.corner);
        // An object without a UIRect passes its parent's rectangle through.
        ASSERT_TRUE(ResolveRect(*t.Find("Canvas/Corner/Group/Inner"), c.width, c.height, r));
        EXPECT_EQ(r, c.nested);
        // The scale comes from the Corner call; the call for Inner leaves that optional argument
        // out.
        EXPECT_FLOAT_EQ(scale, c.height / 720.0f);
    }
    // The drawing order walks the same layout.
    const std::vector<UINode> nodes = UISystem::Of(t.world).Layout(1920, 1080);
    // Canvas, Corner, Group and Inner: an object without a UIRect still gets a node, and parents
    // come before their children.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[3].object, t.Find("Canvas/Corner/Group/Inner"));
    EXPECT_EQ(nodes[3].rect, (ScreenRect{1590, 30, 150, 120}));
    // A node's parent is an index into the same vector, so it means nothing once the node is taken
    // out of it.
    EXPECT_EQ(nodes[nodes[3].parent].object, t.Find("Canvas/Corner/Group"));

    ScreenRect r;
    GameObject* loose = t.world.CreateObject("Loose");
    EXPECT_FALSE(ResolveRect(*loose, 1280, 720, r)) << "no canvas above";
}

// The scene lists Top first, so the expected order can come only from sortingOrder: -1 is drawn
// before 5, which leaves the higher number on top.
TEST(UILayout, CanvasesDrawBySortingOrderAndOnlyWhileActive) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Top", "components": [ { "type": "Canvas", "sortingOrder": 5 } ] },
                         { "name": "Bottom", "components": [ { "type": "Canvas", "sortingOrder": -1 } ],
                           "children": [ { "name": "Hidden", "active": false }, { "name": "Shown" } ] }])"),
              "");
    UISystem& ui = UISystem::Of(t.world);
    std::vector<UINode> nodes = ui.Layout(1280, 720);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].object, t.Find("Bottom"));
    EXPECT_EQ(nodes[1].object, t.Find("Bottom/Shown"));
    EXPECT_EQ(nodes[2].object, t.Find("Top"));
    // Two different switches are tried, an inactive object and a disabled Canvas component. Either
    // one drops the whole subtree, so Bottom/Shown goes too although it is itself still active.
    t.Find("Top")->SetActive(false);
    t.Get<Canvas>("Bottom")->setEnabled(false);
    EXPECT_TRUE(ui.Layout(1280, 720).empty());
}

TEST(UILayout, ATurnedRectangleTurnsWhatIsUnderItAboutItsPivot) {
    // A 200 x 200 dial in the middle of a 1280 x 720 screen, turned 90 degrees
    // counter-clockwise; a pip 60 units right of its centre, turned back so it stands upright.
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Dial", "transform": { "rotation": [0, 0, 90] },
          "components": [ { "type": "UIRect", "sizeDelta": [200, 200] } ],
          "children": [ { "name": "Pip", "transform": { "rotation": [0, 0, -90] },
            "components": [ { "type": "UIRect", "anchoredPosition": [60, 0], "sizeDelta": [10, 10] } ] } ] } ] }])"),
              "");
    const std::vector<UINode> nodes = UISystem::Of(t.world).Layout(1280, 720);
    ASSERT_EQ(nodes.size(), 3u);
    const UINode& dial = nodes[1];
    const UINode& pip = nodes[2];
    // Each rect is the box before turning, and frame carries the turn separately. Code that needs
    // the place on screen has to pass points through frame.Apply.
    EXPECT_EQ(dial.rect, (ScreenRect{540, 260, 200, 200})) << "the layout itself does not turn";
    // The pip's centre is 60 right of (640, 360), and half of its size of 10 comes off each way:
    // 700 - 5 = 695 and 360 - 5 = 355.
    EXPECT_EQ(pip.rect, (ScreenRect{695, 355, 10, 10}));
    // The dial's centre stays; its right edge goes up (screen y runs down).
    const Vector2 centre = dial.frame.Apply(Vector2(640, 360));
    EXPECT_NEAR(centre.x, 640, 1e-3f);
    EXPECT_NEAR(centre.y, 360, 1e-3f);
    // This point is 100 right of the pivot, so a quarter turn puts it 100 above: 360 - 100 = 260.
    const Vector2 right = dial.frame.Apply(Vector2(740, 360));
    EXPECT_NEAR(right.x, 640, 1e-3f);
    EXPECT_NEAR(right.y, 260, 1e-3f);
    // The pip rides round to the top of the dial and stands upright there.
    const Vector2 pipCentre = pip.frame.Apply(pip.rect.center());
    EXPECT_NEAR(pipCentre.x, 640, 1e-3f);
    EXPECT_NEAR(pipCentre.y, 300, 1e-3f);
    // Angles add up down the tree: 90 - 90 = 0.
    EXPECT_NEAR(pip.frame.angle, 0, 1e-5f);
    // Nothing turned: every frame leaves points where they are.
    t.Find("Canvas/Dial")->transform().setLocalRotation(Quaternion(1, 0, 0, 0));
    t.Find("Canvas/Dial/Pip")->transform().setLocalRotation(Quaternion(1, 0, 0, 0));
    for (const UINode& n : UISystem::Of(t.world).Layout(1280, 720)) EXPECT_FALSE(n.frame.turned());
}

// Origin 0 is left or bottom and 1 is right or top, depending on the method. The uv corners give
// the part of the texture shown, with v running down.
struct FillCase {
    const char* what;
    FillMethod method;
    int origin;
    ScreenRect area;
    Vector2 uv0, uv1;
};

// The texture is cropped along with the rectangle, not squeezed into it. Filling from the right
// keeps x from 100 + 200 = 300 and u from 0.5 to 1.
TEST(UIImageFill, HalfFilledBarsInEachDirection) {
    const ScreenRect rect{100, 200, 400, 40};
    const FillCase cases[] = {
        {"from the left", FillMethod::Horizontal, 0, {100, 200, 200, 40}, {0, 0}, {0.5f, 1}},
        {"from the right", FillMethod::Horizontal, 1, {300, 200, 200, 40}, {0.5f, 0}, {1, 1}},
        {"from the bottom", FillMethod::Vertical, 0, {100, 220, 400, 20}, {0, 0.5f}, {1, 1}},
        {"from the top", FillMethod::Vertical, 1, {100, 200, 400, 20}, {0, 0}, {1, 0.5f}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        UIImage image;
        image.imageType = ImageType::Filled;
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillAmount = 0.5f;
        const ImageArea a = FilledArea(image, rect);
        EXPECT_EQ(a.rect, c.area);
        EXPECT_EQ(a.uv0, c.uv0);
        EXPECT_EQ(a.uv1, c.uv1);
    }
    UIImage image;
    image.fillAmount = 0.5f;  // a simple image ignores the fill
    EXPECT_EQ(FilledArea(image, rect).rect, rect);
    image.imageType = ImageType::Filled;
    // An amount above 1 counts as full; unclamped, 1.7 would make the bar 680 wide.
    image.fillAmount = 1.7f;
    EXPECT_EQ(FilledArea(image, rect).rect, rect);
}

TEST(RichText, ColourTagsSplitTheTextIntoRuns) {
    const Color white(1, 1, 1, 1);
    const auto runs = ParseRichText(
        "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to navmesh.",
        white);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "NPC can't find Navmesh:");
    EXPECT_EQ(runs[0].color, Color(1, 0, 0, 1));
    EXPECT_EQ(runs[1].text, " Please bake Navmesh for this scene or reposition NPC closer to navmesh.");
    EXPECT_EQ(runs[1].color, white);

    const auto nested = ParseRichText("a<color=#00ff0080>b<b>c<color=blue>d</color>e</b></color><size=20>f</size>", white);
    ASSERT_EQ(nested.size(), 6u);
    // Eight hex digits carry alpha last: 80 is 128 of 255.
    EXPECT_EQ(nested[1].color, Color(0, 1, 0, 128 / 255.0f));
    EXPECT_TRUE(nested[2].bold);
    EXPECT_EQ(nested[3].color, Color(0, 0, 1, 1));
    EXPECT_TRUE(nested[3].bold);
    EXPECT_EQ(nested[4].text, "e");
    // Closing the blue tag returns to the enclosing green, not to the base colour, so open tags
    // have to be kept as a stack.
    EXPECT_EQ(nested[4].color, nested[1].color);
    EXPECT_FALSE(nested[5].bold);
    EXPECT_EQ(nested[5].size, 20);
    EXPECT_EQ(nested[5].color, white);
}

// A tag with an unknown name or value, without a value, or with nothing to close is shown to the
// player in full, its closing partner included.
TEST(RichText, TextThatIsNotATagStaysAsWritten) {
    for (const char* literal : {"2 < 3 and 5 > 4", "<color=nosuch>x</color>", "</b>closing nothing", "<size=big>x</size>",
                                "<color>x", "Health : -20", "a <b"}) {
        SCOPED_TRACE(literal);
        EXPECT_EQ(PlainText(literal), literal);
    }
    EXPECT_EQ(PlainText("<b>Ammo</b> : <color=#ff0000>3</color>"), "Ammo : 3");
    // With the last argument false, even valid tags are kept as text in a single run.
    const auto plain = ParseRichText("<b>x</b>", Color(), false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].text, "<b>x</b>");
}

// Every character 10 px wide.
float Mono(const TextRun&, float, std::string_view t) { return 10.0f * float(t.size()); }

// Words wrap by measured width, at 10 px a character. "one two three" would need 130 of the 100
// px, so "three" starts a new line, while "three four" needs exactly 100 and stays whole, as the
// limit is inclusive.
TEST(TextLayout, WrapsBetweenWordsAndKeepsLineBreaks) {
    const std::vector<TextRun> runs = ParseRichText("one two <color=red>three</color> four\nfive", Color());
    const auto lines = LayoutText(runs, 20, 100, true, Mono);
    ASSERT_EQ(lines.size(), 3u);
    auto text = [](const TextLine& l) {
        std::string s;
        for (const TextPiece& p : l.pieces) s += p.text;
        return s;
    };
    EXPECT_EQ(text(lines[0]), "one two ");
    EXPECT_FLOAT_EQ(lines[0].width, 70);  // the trailing space does not count
    EXPECT_EQ(text(lines[1]), "three four");
    ASSERT_EQ(lines[1].pieces.size(), 2u);
    EXPECT_EQ(lines[1].pieces[0].run, 1u);  // the red run
    // A piece's x is measured from the start of its line: " four" follows the five letters of
    // "three".
    EXPECT_FLOAT_EQ(lines[1].pieces[1].x, 50);
    EXPECT_FLOAT_EQ(lines[1].width, 100);  // "four" fits exactly
    EXPECT_EQ(text(lines[2]), "five");

    const auto unwrapped = LayoutText(runs, 20, 100, false, Mono);
    // Without wrapping only the line break splits the text, and the first line's 18 characters
    // make 180 px.
    ASSERT_EQ(unwrapped.size(), 2u);
    EXPECT_FLOAT_EQ(unwrapped[0].width, 180);

    // Centred in a 300 x 100 box: each line centred, the block in the middle.
    const auto at = AlignLines(unwrapped, TextAlignment::MiddleCenter, 0, 0, 300, 100);
    // The first line starts at (300 - 180) / 2 = 60. Two lines of 20 make a block 40 high, which
    // starts at (100 - 40) / 2 = 30. The 40 px wide "five" is centred by itself at 130, one line
    // further down.
    EXPECT_EQ(at[0], Vector2(60, 30));
    EXPECT_EQ(at[1], Vector2(130, 50));
    const auto right = AlignLines(unwrapped, TextAlignment::LowerRight, 0, 0, 300, 100);
    // The block ends at the bottom edge, so its last line starts at 100 - 20 = 80, and x is 300 -
    // 40 = 260.
    EXPECT_EQ(right[1], Vector2(260, 80));
}

}  // namespace
}  // namespace quill
