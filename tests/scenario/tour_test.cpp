// The tour: launch with a fresh store, New Game, skip the intro, play, open the in-game menu
// and take the weapons from it, resume, pause and go back to
// the main menu, through the named controls only, as the game runs from the command line.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>

#include "engine/app/app.h"
#include "engine/assets/fields.h"
#include "engine/prefs/game_prefs.h"
#include "game/player_state/saved_progress.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

TEST(Tour, FromLaunchThroughTheIntroAndThePauseMenuBackToTheMainMenu) {
    const fs::path dir = fs::temp_directory_path() / ("quill-tour-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string content = TestWorld::ContentDir();
    std::vector<std::string> args = {"quillomar", "--headless", "--content", content, "--prefs",
                                     (dir / "prefs.sqlite").string(), "--input", content + "/scripts/tour.json",
                                     "--frames", "900", "--summary", "--ads", "off"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = RunApp(int(argv.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(rc, 0) << err;
    const Json summary = Json::parse(out);
    EXPECT_EQ(summary["scene"], "QuillomarMain") << out;
    EXPECT_EQ(err.find("[error]"), std::string::npos) << err;
    // Play was pressed after the skipped intro: the hotel marks it seen.
    TestWorld after;
    std::string error;
    ASSERT_TRUE(OpenGameStore(after.world, (dir / "prefs.sqlite").string(), error)) << error;
    EXPECT_EQ(keys::IntroShown.Get(), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quill
