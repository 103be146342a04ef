// The game's first scene run headless as a player starts it, with the stand-in filling every
// request and with no fill: the controller's lines, and a menu that plays on.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>

#include "engine/app/app.h"
#include "engine/assets/fields.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Runs the whole application inside the test process and judges it from outside. RunMenu builds a
// command line, calls RunApp and hands back the exit code with both captured streams: stdout is
// parsed as the JSON summary, stderr is searched for log lines. The tests differ in the
// advertising mode and in the extra arguments they pass. The fixture clears a temporary directory
// before and after each test, so no stored preferences carry over from one run to the next.
struct MenuRun {
    int rc = -1;
    std::string out, err;
};

MenuRun RunMenu(const fs::path& prefs, const std::string& ads, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"quillomar", "--headless", "--content", TestWorld::ContentDir(), "--prefs",
                                     prefs.string(), "--frames", "240", "--summary"};
    // An empty mode leaves the flag out altogether, so the application's own default is what gets
    // tested.
    if (!ads.empty()) args.insert(args.end(), {"--ads", ads});
    args.insert(args.end(), more.begin(), more.end());
    // These pointers lead into the strings of args, so the list must be complete before this loop
    // and stay untouched until RunApp returns; a later insert could move the strings.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    MenuRun r;
    // Capture has to start before RunApp and end after it, because the log lines and the summary
    // exist only as this captured text.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.rc = RunApp(int(argv.size()), argv.data());
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

class MainMenuAds : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's directory.
        // Ids get reused, so leftovers under the same name are removed before use.
        dir_ = fs::temp_directory_path() / ("quill-menu-ads-" + std::to_string(getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(MainMenuAds, WithFillTheThreeFormatsLoadAndTheMenuPlaysOn) {
    const MenuRun r = RunMenu(dir_ / "prefs.sqlite", "");  // fill is the default
    ASSERT_EQ(r.rc, 0) << r.err;
    const Json summary = Json::parse(r.out);
    EXPECT_EQ(summary["scene"], "QuillomarMain");
    EXPECT_EQ(summary["frames"], 240);
    // The first search text is a whole line with its newline; the second stops at "local-" because
    // the rest of the response id is not fixed here.
    const size_t loading = r.err.find("[info] Loading the rewarded ad.\n");
    const size_t loaded = r.err.find("[info] Rewarded ad loaded with response : { Response ID: local-");
    ASSERT_NE(loading, std::string::npos) << r.err;
    ASSERT_NE(loaded, std::string::npos) << r.err;
    // Offsets in the captured text stand for time: the request must be logged before its answer.
    EXPECT_LT(loading, loaded);
    for (const char* line : {"[info] Loading the rewarded interstitial ad.\n",
                             "[info] Interstitial ad loaded with response : { Response ID: local-",
                             "[info] Rewarded interstitial ad loaded with response : { Response ID: local-"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;
}

TEST_F(MainMenuAds, WithNoFillEachFormatReportsItsFailureAndTheMenuPlaysOn) {
    const MenuRun r = RunMenu(dir_ / "prefs.sqlite", "nofill");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["frames"], 240);
    // The tail shared by the three failure lines. The beginnings are matched exactly, including
    // the capital in "Rewarded ad".
    const std::string error = "with error : Code: 3, Message: No fill., Domain: local\n";
    for (const std::string& line : {"[error] interstitial ad failed to load an ad " + error,
                                   "[error] Rewarded ad failed to load an ad " + error,
                                   "[error] rewarded interstitial ad failed to load an ad " + error})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    // The three success lines have this phrase in common, so one search rules out a load of any
    // format.
    EXPECT_EQ(r.err.find("loaded with response"), std::string::npos);
}

TEST_F(MainMenuAds, WithAdvertisingOffNothingIsRequested) {
    const MenuRun r = RunMenu(dir_ / "prefs.sqlite", "off");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["frames"], 240);
    // A broad search: a word starting with "ad" after a space, anywhere in the log, fails the
    // test.
    EXPECT_EQ(r.err.find(" ad"), std::string::npos) << r.err;
}

// The advertising test scene's buttons, clicked by an input script: a banner, then an
// interstitial over the hotel that is still on screen when the run ends.
TEST_F(MainMenuAds, TheTestSceneShowsABannerAndAnInterstitialFromItsButtons) {
    const std::string script = TestWorld::ContentDir() + "/scripts/ads_interstitial.json";
    const MenuRun r = RunMenu(dir_ / "prefs.sqlite", "", {"--scene", "AdsTestScene", "--input", script});
    ASSERT_EQ(r.rc, 0) << r.err;
    for (const char* line : {"[info] Banner view loaded an ad with response : ", "[info] Banner view recorded an impression.",
                             "[info] Showing interstitial ad.", "[info] Interstitial ad full screen content opened."})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    // The run ends after 240 frames with the interstitial opened, so a line about closing would
    // mean it went away without the player.
    EXPECT_EQ(r.err.find("closed"), std::string::npos) << "it waits for the player";
}

}  // namespace
}  // namespace quill
