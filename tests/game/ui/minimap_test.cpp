// The radar: where a marker sits on the map for its distance and bearing, the rim and its
// fading, hiding, the two ways of turning, and the scene's one map.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_rect.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/minimap.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// A 200-unit map (radius 100) in the corner of a canvas, the player at the origin, and one
// marker of size 10 whose place each case sets.
std::string MapScene(const std::string& mapFields, const std::string& extra = "") {
    return R"([{ "name": "Player", "transform": { "position": [0, 0, 0] } },
        { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
          { "name": "Map", "components": [ { "type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
              "sizeDelta": [200, 200] }, { "type": "QuillomarMapCanvasController", "playerTransform": "Player" )" +
           mapFields + R"( } ],
            "children": [ { "name": "Inner", "components": [ { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                "sizeDelta": [0, 0] }, { "type": "QuillomarInnerMap" } ],
              "children": [ { "name": "Markers", "components": [ { "type": "UIRect", "anchorMin": [0, 0],
                  "anchorMax": [1, 1], "sizeDelta": [0, 0] }, { "type": "QuillomarMarkerGroup" } ] } ] },
              { "name": "Arrow", "components": [ { "type": "UIRect", "sizeDelta": [16, 16] }, { "type": "QuillomarMapArrow" } ] } ] } ] },
        )" + extra + R"(
        { "name": "Target", "transform": { "position": [0, 0, 5] },
          "children": [ { "name": "Marker", "components": [ { "type": "QuillomarMapMarker", "markerSprite": "map_objective",
              "markerSize": 10 } ] } ] }])";
}

struct MapRig {
    explicit MapRig(const std::string& mapFields, const std::string& extra = "") {
        Log::ClearCaptured();
        error = t.Load(MapScene(mapFields, extra));
        if (!error.empty()) return;
        t.Step();
        marker = t.Get<QuillomarMapMarker>("Target/Marker");
    }
    // The target at (x, z) on the ground; one frame later its icon's place and opacity.
    void Put(float x, float z) {
        t.Find("Target")->transform().setPosition(Vector3(x, 3, z));
        t.Step();
    }
    bool Visible() const { return marker->isVisible(); }
    Vector2 Icon() const { return marker->markerImage->GetComponent<UIRect>()->anchoredPosition; }
    float Opacity() const { return marker->markerImage->color.a; }

    TestWorld t;
    std::string error;
    QuillomarMapMarker* marker = nullptr;
};

struct PlaceCase {
    const char* what;
    const char* fields;
    Vector2 at;          // the target on the ground (x, z)
    bool visible;
    Vector2 icon;        // map units from the centre
    float opacity;
};

TEST(Minimap, MarkersSitByDistanceAndBearingOrOnTheRim) {
    // Usable radius: 100 - 10 / 2 = 95.
    const PlaceCase cases[] = {
        {"defaults: 9 m north sits at 90 % of the radius", "", {0, 9}, true, {0, 85.5f}, 1},
        {"defaults: 6 m east", "", {6, 0}, true, {57, 0}, 1},
        {"defaults: 10.5 m away is hidden", "", {0, 10.5f}, false, {}, 0},
        {"on the rim: 15 m of 10..20 at half opacity", R"(, "hideOutOfRadius": false, "maxRadarDistance": 20)",
         {-15, 0}, true, {-95, 0}, 0.5f},
        {"on the rim: 19 m fades no lower than the minimum", R"(, "hideOutOfRadius": false, "maxRadarDistance": 20)",
         {0, -19}, true, {0, -95}, 0.3f},
        {"past the far limit even the rim hides it", R"(, "hideOutOfRadius": false, "maxRadarDistance": 20)",
         {0, 21}, false, {}, 0},
        {"no fading: full opacity on the rim", R"(, "hideOutOfRadius": false, "maxRadarDistance": 20, "useOpacity": false)",
         {15, 0}, true, {95, 0}, 1},
        {"scale doubles both distances", R"(, "scale": 2)", {0, 18}, true, {0, 85.5f}, 1},
        {"on the player: the centre", "", {0, 0}, true, {0, 0}, 1},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        MapRig rig(c.fields);
        ASSERT_EQ(rig.error, "");
        ASSERT_NE(rig.marker, nullptr);
        rig.Put(c.at.x, c.at.y);
        ASSERT_EQ(rig.Visible(), c.visible);
        if (!c.visible) continue;
        EXPECT_NEAR(rig.Icon().x, c.icon.x, 1e-3f);
        EXPECT_NEAR(rig.Icon().y, c.icon.y, 1e-3f);
        EXPECT_NEAR(rig.Opacity(), c.opacity, 1e-5f);
    }
}

TEST(Minimap, AnInactiveMarkerHidesAndSoDoesOneWithNoRimToPinTo) {
    MapRig rig("");
    ASSERT_EQ(rig.error, "");
    rig.Put(0, 3);
    ASSERT_TRUE(rig.Visible());
    rig.marker->isActive = false;
    rig.Put(0, 3);
    EXPECT_FALSE(rig.Visible()) << "inactive, even within range";

    // A far limit at the range leaves no rim to pin to: hidden, not an error.
    MapRig same(R"(, "hideOutOfRadius": false)");
    same.Put(0, 10.5f);
    EXPECT_FALSE(same.Visible());
}

TEST(Minimap, StoryObjectivesShowOnlyWhileTheStoryPlays) {
    struct Case {
        int gameType;
        bool storyOnly;
        bool visible;
    };
    const Case cases[] = {
        {0, true, true},    // the story
        {1, true, false},   // faction war
        {2, true, false},   // wave survival
        {7, true, true},    // a mode no menu offers plays the story
        {2, false, true},   // any other marker shows in every mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Game Type " << c.gameType << (c.storyOnly ? ", story only" : ""));
        std::string scene = MapScene("");
        if (c.storyOnly) {
            const std::string size = R"("markerSize": 10)";
            scene.insert(scene.find(size) + size.size(), R"(, "storyOnly": true)");
        }
        TestWorld t;
        t.world.MakeCurrent();
        keys::GameType.Set(c.gameType);
        ASSERT_EQ(t.Load(scene), "");
        t.Step();
        QuillomarMapMarker* marker = t.Get<QuillomarMapMarker>("Target/Marker");
        ASSERT_NE(marker, nullptr);
        t.Find("Target")->transform().setPosition(Vector3(0, 0, 3));
        t.Step(2);
        EXPECT_EQ(marker->isVisible(), c.visible);
    }
}

TEST(Minimap, ATakenObjectivesIconGoesAndComesBackWithIt) {
    MapRig rig("");
    ASSERT_EQ(rig.error, "");
    rig.Put(0, 3);
    ASSERT_TRUE(rig.Visible());
    // The objective (the marker's parent) is taken: hidden, so the marker no longer checks in.
    GameObject* target = rig.t.Find("Target");
    target->SetActive(false);
    rig.t.Step();
    EXPECT_FALSE(rig.Visible()) << "the icon of a taken objective stays on the map";
    // Shown again (a card put back by a restored run): the icon follows at its new place.
    target->SetActive(true);
    rig.Put(4, 0);
    ASSERT_TRUE(rig.Visible());
    EXPECT_NEAR(rig.Icon().x, 38, 1e-3f);
    EXPECT_NEAR(rig.Icon().y, 0, 1e-3f);
    // Destroyed: its icon goes with it.
    rig.t.world.Destroy(target);
    rig.t.Step();
    EXPECT_TRUE(rig.t.world.FindObjectsOfType<UIImage>(true).empty());
}

TEST(Minimap, AMarkerStartingWhileTheHudIsHiddenWaitsForTheMap) {
    // The intro hides the HUD before the objectives' markers start: the hidden map is still
    // the scene's map, the markers keep their objects and show once the HUD is back.
    Log::ClearCaptured();
    Log::ResetOnce();
    TestWorld t;
    std::string scene = MapScene("");
    const std::string marker = R"({ "name": "Target", )";
    scene.replace(scene.find(marker), marker.size(), R"({ "name": "Target", "active": false, )");
    ASSERT_EQ(t.Load(scene), "");
    t.Step();
    const std::vector<QuillomarMapMarker*> markers = t.world.FindObjectsOfType<QuillomarMapMarker>(true);
    ASSERT_EQ(markers.size(), 1u);
    GameObject& target = markers.front()->transform().parent()->gameObject();
    GameObject* canvas = t.Find("Canvas");
    canvas->SetActive(false);
    target.SetActive(true);
    t.Step(2);
    EXPECT_FALSE(Log::Contains("You should add Map object to your canvas"));
    QuillomarMapMarker* m = t.Get<QuillomarMapMarker>("Target/Marker");
    ASSERT_NE(m, nullptr) << "the marker removed itself for want of a map";
    canvas->SetActive(true);
    t.Step();
    EXPECT_TRUE(m->isVisible());
}

TEST(Minimap, TheMapTurnsWithThePlayerOrTheArrowDoes) {
    for (bool rotateMap : {false, true}) {
        SCOPED_TRACE(rotateMap ? "map turns" : "arrow turns");
        MapRig rig(rotateMap ? R"(, "rotateMap": true)" : "");
        ASSERT_EQ(rig.error, "");
        rig.t.Find("Player")->transform().setRotation(Euler(0, 30, 0));
        rig.Put(0, 5);
        const float map = rig.t.Find("Canvas/Map")->transform().eulerAngles().z;
        const float arrow = rig.t.Find("Canvas/Map/Arrow")->transform().eulerAngles().z;
        EXPECT_NEAR(map, rotateMap ? 30 : 0, 1e-3f);
        EXPECT_NEAR(arrow, rotateMap ? 0 : 330, 1e-3f);
        // The icon stands upright on the screen however the map turns.
        EXPECT_NEAR(std::fmod(rig.marker->markerImage->transform().eulerAngles().z + 1, 360.0f) - 1, 0, 1e-3f);
        // The bearing itself is the world's: north stays up the map's own axis.
        EXPECT_NEAR(rig.Icon().x, 0, 1e-3f);
        EXPECT_GT(rig.Icon().y, 0);
    }
}

TEST(Minimap, TheSceneHasOneMapOrNone) {
    // A second map: reported, neither chosen, the markers stay hidden.
    const std::string second = R"({ "name": "Canvas 2", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Map", "components": [ { "type": "UIRect" }, { "type": "QuillomarMapCanvasController", "playerTransform": "Player" } ],
          "children": [ { "name": "Inner", "components": [ { "type": "UIRect" }, { "type": "QuillomarInnerMap" } ],
            "children": [ { "name": "Markers", "components": [ { "type": "UIRect" }, { "type": "QuillomarMarkerGroup" } ] } ] },
            { "name": "Arrow", "components": [ { "type": "UIRect" }, { "type": "QuillomarMapArrow" } ] } ] } ] },)";
    Log::ResetOnce();
    MapRig two("", second);
    ASSERT_EQ(two.error, "");
    EXPECT_TRUE(Log::Contains("You have more than one MapCanvasController in the scene."));
    EXPECT_EQ(QuillomarMapCanvasController::Instance(two.t.world), nullptr);

    // No map at all: the marker's object goes, with its icon.
    Log::ResetOnce();
    Log::ClearCaptured();
    TestWorld none;
    ASSERT_EQ(none.Load(R"([{ "name": "Crate", "children": [ { "name": "Marker",
        "components": [ { "type": "QuillomarMapMarker", "markerSprite": "map_objective" } ] } ] }])"), "");
    none.Step(2);
    EXPECT_TRUE(Log::Contains("You should add Map object to your canvas"));
    EXPECT_EQ(none.Find("Crate/Marker"), nullptr);
    EXPECT_NE(none.Find("Crate"), nullptr) << "only the marker's own object";
    EXPECT_TRUE(none.world.FindObjectsOfType<UIImage>(true).empty()) << "its icon went too";
}

TEST(Minimap, AMapWithoutItsPartsSaysWhichIsMissing) {
    Log::ClearCaptured();
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Map", "components": [ { "type": "UIRect" }, { "type": "QuillomarMapCanvasController" } ] } ] }])"), "");
    t.Step();
    for (const char* text : {"You must specify the player transform", "InnerMap component is missing from children",
                             "MapArrow component is missing from children",
                             "MerkerGroup component is missing. It must be a child of InnerMap"})
        EXPECT_TRUE(Log::Contains(text)) << text;
}

}  // namespace
}  // namespace quill
