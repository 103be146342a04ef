// Footsteps follow the camera bob's events and sound like the floor, the stance and the
// situation; landings sound like the floor they hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "game/player/footsteps.h"
#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::Box;
using testing_player::WalkerTest;

// rfind from position 0 can match only at the start, so the rest of the string is not searched. An
// empty prefix matches every string.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Adds the footsteps component to the walker's world and observes it through the audio system's
// list of started clips. Tests compare counts from before and after an action, so steps already
// heard do not matter.
class FootstepsTest : public WalkerTest {
protected:
    QuillomarFootsteps* steps = nullptr;

    // The floor is retagged after the scene is built and before the test takes its first step.
    // Feet above zero give a drop: {0, 3, 0} starts the player 3 m up.
    void BuildOn(const std::string& floorTag, const Vector3& feet = {0, 0, 0}) {
        Build("", feet);
        t.Find("Floor")->tag = floorTag;
        steps = t.world.FindObjectOfType<QuillomarFootsteps>();
        ASSERT_NE(steps, nullptr);
        ASSERT_NE(steps->aSource.get(), nullptr);
    }
    // The step and landing clips started since the world began, in order.
    std::vector<std::string> Started(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& s : AudioSystem::Of(t.world).started())
            if (StartsWith(s.clip, prefix)) out.push_back(s.clip);
        return out;
    }
    // Counts steps from all sets together. Landing clips start with "land_" and are left out.
    int Steps() { return int(Started("step_").size()); }
};

// The step entry is a prefix shared by the clips of a set, while the landing is compared as a
// whole clip name.
struct SurfaceCase {
    const char* tag;
    const char* steps;
    const char* landing;
};

// The rig's step sets, by the tag of the floor; anything unlisted walks on the default
// (carpet) set and lands like dirt.
const SurfaceCase kSurfaces[] = {
    {"Wood", "step_wood_", "land_wood"},       {"Stone", "step_stone_", "land_stone"},
    {"Metal", "step_metal_", "land_metal"},    {"Dirt", "step_dirt_", "land_dirt"},
    {"Grass", "step_grass_", "land_dirt"},     {"Gravel", "step_gravel_", "land_dirt"},
    {"Sand", "step_sand_", "land_dirt"},       {"Water", "step_carpet_", "land_water"},
    {"Untagged", "step_carpet_", "land_dirt"}, {"", "step_carpet_", "land_dirt"},
};

class SurfaceSteps : public FootstepsTest, public ::testing::WithParamInterface<SurfaceCase> {};

// One run covers both sounds: the player falls onto the tagged floor, then walks on it. Landings
// are read before the walk begins.
TEST_P(SurfaceSteps, WalkingPlaysTheFloorsSetAndFallingItsLanding) {
    const SurfaceCase c = GetParam();
    BuildOn(c.tag, {0, 3, 0});
    t.StepSeconds(1.5f);
    ASSERT_TRUE(walker->grounded);
    const std::vector<std::string> landed = Started("land_");
    ASSERT_EQ(landed.size(), 1u) << "one landing after a 3 m drop";
    EXPECT_EQ(landed[0], c.landing);

    t.Hold("Forward");
    t.StepSeconds(2);
    const std::vector<std::string> played = Started("step_");
    // Keeps the loop below from passing on an empty list, and makes played.back() valid.
    ASSERT_GE(played.size(), 3u);
    for (const std::string& clip : played) EXPECT_TRUE(StartsWith(clip, c.steps)) << clip;
    EXPECT_EQ(steps->aSource->clip.name, played.back()) << "steps go out on the footsteps' own source";
}

// Test names cannot be empty, so the case with the empty tag is called None.
INSTANTIATE_TEST_SUITE_P(Tags, SurfaceSteps, ::testing::ValuesIn(kSurfaces),
                         [](const auto& info) { return std::string(*info.param.tag ? info.param.tag : "None"); });

// Walking and sprinting are counted over equal 3 s windows, each after a lead-in, so the counts
// compare directly as step rates.
TEST_F(FootstepsTest, StepsFollowTheBobAndSprintingStepsFaster) {
    BuildOn("Wood");
    t.StepSeconds(2);
    EXPECT_EQ(Steps(), 0) << "standing still is silent";

    t.Hold("Forward");
    t.StepSeconds(0.5f);  // up to walking speed
    int before = Steps();
    t.StepSeconds(3);
    const int walking = Steps() - before;

    t.Hold("Sprint");
    t.StepSeconds(1);  // a held sprint starts after its delay, then the bob cross-fades
    before = Steps();
    t.StepSeconds(3);  // within the stamina
    const int sprinting = Steps() - before;
    // Checked after the window: had the sprint run out on the way, the count would mix two speeds.
    ASSERT_TRUE(walker->sprintActive);
    EXPECT_GE(walking, 5);
    // Integer arithmetic: with 5 walking steps the limit is 25 / 4 = 6, so sprinting needs at
    // least 7.
    EXPECT_GT(sprinting, walking * 5 / 4) << "walking " << walking << ", sprinting " << sprinting;

    t.ReleaseAll();
    t.StepSeconds(0.5f);
    before = Steps();
    t.StepSeconds(2);
    EXPECT_EQ(Steps(), before) << "stopping stops the steps";
}

// The flags are copied onto the walker's fields of the same names; the volume is compared only
// when a clip is expected.
struct SituationCase {
    const char* name;
    bool prone, climbing, noClimbingSfx, inWater, holdingBreath;
    const char* steps;  // null: nothing plays
    float volume;
};

// The rig's sets: prone crawls on grass at 0.5, ladders ring like metal at 0.7, water
// splashes at 1, halved under water.
const SituationCase kSituations[] = {
    {"Prone", true, false, false, false, false, "step_grass_", 0.5f},
    {"Climbing", false, true, false, false, false, "step_metal_", 0.7f},
    {"ClimbingSilently", false, true, true, false, false, nullptr, 0},
    {"Wading", false, false, false, true, false, "step_water_", 1.0f},
    {"HoldingBreath", false, false, false, true, true, "step_water_", 0.5f},
    {"ProneInWater", true, false, false, true, false, "step_grass_", 0.5f},
};

class SituationSteps : public FootstepsTest, public ::testing::WithParamInterface<SituationCase> {};

// The flags are written straight into the walker and FootstepSfx is called with no world step
// between, so no update can overwrite them first. The floor stays Wood throughout, so a wood step
// would mean the floor won.
TEST_P(SituationSteps, StanceAndSituationComeBeforeTheFloor) {
    const SituationCase c = GetParam();
    BuildOn("Wood");
    t.Hold("Forward");
    t.StepSeconds(0.5f);
    steps->aSource->Stop();
    walker->prone = c.prone;
    walker->climbing = c.climbing;
    walker->noClimbingSfx = c.noClimbingSfx;
    walker->inWater = c.inWater;
    walker->holdingBreath = c.holdingBreath;
    const int before = Steps();
    steps->FootstepSfx();
    if (!c.steps) {
        EXPECT_EQ(Steps(), before);
        return;
    }
    // One call starts exactly one clip, which makes the last clip in the list the one to inspect.
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_TRUE(StartsWith(Started("step_").back(), c.steps)) << Started("step_").back();
    EXPECT_FLOAT_EQ(steps->aSource->volume, c.volume);
}

INSTANTIATE_TEST_SUITE_P(Situations, SituationSteps, ::testing::ValuesIn(kSituations),
                         [](const auto& info) { return std::string(info.param.name); });

// Each condition is broken in turn and mostly put back before the next. No world step runs between
// the calls, so the fields keep the values set here.
TEST_F(FootstepsTest, NoStepWithoutInputJustAfterLandingInTheAirOrNearDeath) {
    BuildOn("Stone");
    t.Hold("Forward");
    t.StepSeconds(1);
    int before = Steps();
    steps->FootstepSfx();
    // The control case: the same call does play here, so the silences below come from the field
    // changed.
    ASSERT_EQ(Steps(), before + 1) << "a step while walking on the ground";

    walker->landStartTime = Time::time() - 0.2f;
    before = Steps();
    steps->FootstepSfx();
    EXPECT_EQ(Steps(), before) << "the landing has the first 0.3 s";
    walker->landStartTime = Time::time() - 0.4f;
    steps->FootstepSfx();
    EXPECT_EQ(Steps(), before + 1);

    walker->grounded = false;
    // This count also serves the hit point and input checks below, since none of the three calls
    // may add a step.
    before = Steps();
    steps->FootstepSfx();
    EXPECT_EQ(Steps(), before) << "no steps in the air";
    walker->grounded = true;

    hub->hitPoints = 1;
    steps->FootstepSfx();
    EXPECT_EQ(Steps(), before) << "nor at 1 hit point";
    hub->hitPoints = 100;

    // Forward is still held, but the fields are cleared after the last world step, so nothing
    // refills them before the call.
    input->moveX = input->moveY = 0;
    steps->FootstepSfx();
    EXPECT_EQ(Steps(), before) << "nor without move input, whatever the animation does";
}

// Emptying the wood set and moving onto wood must leave both the clip and the volume of the metal
// set in place. The clip check holds whether the old clip plays again or nothing starts.
TEST_F(FootstepsTest, AnEmptySetKeepsTheLastStep) {
    BuildOn("Metal");
    t.Hold("Forward");
    t.StepSeconds(1);
    steps->FootstepSfx();
    const std::string last = Started("step_").back();
    ASSERT_TRUE(StartsWith(last, "step_metal_"));
    steps->woodSteps.clear();
    t.Find("Floor")->tag = "Wood";
    // A world step between the retag and the request lets the new floor tag be picked up.
    t.Step();
    steps->FootstepSfx();
    EXPECT_EQ(Started("step_").back(), last);
    EXPECT_FLOAT_EQ(steps->volumeAmt, steps->metalStepVol);
}

// Needs no world: the layer choice is a static function and the set lookup uses only the
// component's own fields.
TEST(FootstepsTerrain, DominantLayerAndTheFirstSurfaceListingIt) {
    EXPECT_EQ(QuillomarFootsteps::DominantLayer({0.1f, 0.6f, 0.3f}), 1);
    EXPECT_EQ(QuillomarFootsteps::DominantLayer({0.4f, 0.2f, 0.4f}), 0) << "the first of equal maxima";
    EXPECT_EQ(QuillomarFootsteps::DominantLayer({0, 0, 0}), 0);
    EXPECT_EQ(QuillomarFootsteps::DominantLayer({}), 0);

    QuillomarFootsteps s;
    // Layer 2 is listed by both dirt and stone, so the result depends on the order in which the
    // surfaces are tried.
    s.dirtTerrainIndex1 = 2;
    s.stoneTerrainIndex1 = 2;
    s.grassTerrainIndex1 = 1;
    s.sandTerrainIndex3 = 4;
    s.gravelTerrainIndex1 = 3;
    float volume = 0;
    s.dirtStepVol = 0.3f;
    EXPECT_EQ(s.TerrainSet(2, &volume), &s.dirtSteps) << "dirt before stone";
    // The volume comes back through the pointer and belongs to the surface that matched, here
    // dirt's 0.3.
    EXPECT_FLOAT_EQ(volume, 0.3f);
    EXPECT_EQ(s.TerrainSet(1, &volume), &s.grassSteps);
    // Sand lists layer 4 in its third index, so a match is not limited to the first one.
    EXPECT_EQ(s.TerrainSet(4, &volume), &s.sandSteps);
    EXPECT_EQ(s.TerrainSet(0, &volume), &s.sandSteps) << "sand's index 1 still defaults to layer 0";
    EXPECT_EQ(s.TerrainSet(7, &volume), nullptr) << "an unlisted layer walks on the default set";
}

}  // namespace
}  // namespace quill
