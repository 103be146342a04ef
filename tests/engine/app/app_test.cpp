// The command line of the game: headless runs, the summary line and content errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "tests/support/test_world.h"
#include "tests/support/test_component.h"

namespace quill {
namespace {

// Drifts along x while "Forward" is held, so the summary shows that input arrived.
class Drifter : public Component {
public:
    float speed = 1;  // metres per second, >= 0
    static void Describe(Fields<Drifter>& f) { f("speed", &Drifter::speed); }
    void Update() override {
        if (Input::GetButton("Forward")) transform().Translate(Vector3(speed * Time::deltaTime(), 0, 0));
    }
};
QUILL_TEST_COMPONENT(Drifter);

class AppRun : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("quill-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::copy_file(TestWorld::ContentDir() + "/input.json", dir / "input.json");
        Write("scenes/Small.json", R"({ "objects": [ { "name": "Mover", "components": [{ "type": "Drifter", "speed": 2 }] } ] })");
        Write("scenes/WrongType.json",
              R"({ "objects": [ { "name": "Hall", "children": [ { "name": "Mover", "components": [{ "type": "Drifter", "speed": "fast" }] } ] } ] })");
        Write("walk.json", R"({ "steps": [ { "frame": 1, "hold": ["Forward"] }, { "time": 1.0, "release": ["Forward"] } ] })");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    int Run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
        args.insert(args.begin(), "quillomar");
        for (const char* a : {"--headless", "--content"}) args.push_back(a);
        args.push_back(dir.string());
        args.push_back("--prefs");
        args.push_back((dir / "prefs.sqlite").string());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int rc = RunApp(int(argv.size()), argv.data());
        const std::string o = testing::internal::GetCapturedStdout();
        const std::string e = testing::internal::GetCapturedStderr();
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
};

TEST_F(AppRun, HeadlessRunPrintsTheSummaryAndReplaysIdentically) {
    std::string out1, out2;
    ASSERT_EQ(Run({"--scene", "Small", "--frames", "600", "--summary", "--input", (dir / "walk.json").string()}, &out1), 0);
    const Json s = Json::parse(out1);
    EXPECT_EQ(s["scene"], "Small");
    EXPECT_EQ(s["frames"], 600);
    EXPECT_NEAR(s["time"].get<double>(), 10.0, 1e-3);
    EXPECT_EQ(s["objects"], 1);
    EXPECT_EQ(s["store"], (dir / "prefs.sqlite").string());
    ASSERT_EQ(Run({"--scene", "Small", "--frames", "600", "--summary", "--input", (dir / "walk.json").string()}, &out2), 0);
    EXPECT_EQ(Json::parse(out2)["hash"], s["hash"]) << "the same input gives the same state";
    ASSERT_EQ(Run({"--scene", "Small", "--frames", "600", "--summary"}, &out2), 0);
    EXPECT_NE(Json::parse(out2)["hash"], s["hash"]) << "without the walk the mover stays put";
}

TEST_F(AppRun, ContentErrorsExitWithTwoAndNameTheProblem) {
    struct Case { std::vector<std::string> args; int rc; const char* expect; };
    const Case cases[] = {
        {{"--scene", "WrongType", "--frames", "10"}, 2, "WrongType.json', object 'Hall/Mover', component 'Drifter', field 'speed': expected a number"},
        {{"--scene", "Missing", "--frames", "10"}, 2, "Missing.json': cannot read"},
        {{"--scene", "../../etc/passwd"}, 2, "is not a scene name"},
        {{"--scene", "Small", "--input", "/nonexistent.json"}, 2, "cannot read the input script"},
        {{"--frames", "ten"}, 1, "--frames needs a whole number"},
        {{"--size", "2400"}, 1, "--size needs WIDTHxHEIGHT pixels, 320x240 to 8192x8192, got '2400'"},
        {{"--size", "2400x1080x2"}, 1, "--size needs WIDTHxHEIGHT"},
        {{"--size", "100x100"}, 1, "--size needs WIDTHxHEIGHT"},
        {{"--bogus"}, 1, "unknown option '--bogus'"},
        {{"--ads", "loud"}, 1, "--ads needs fill, nofill, fail or off, got 'loud'"},
        {{"--screenshot", "shot.png"}, 1, "--screenshot needs a window"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Run(c.args, nullptr, &err), c.rc) << c.args[0];
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
    }
}

TEST_F(AppRun, NumbersOutOfRangeAreCommandLineErrors) {
    struct Case { std::vector<std::string> args; const char* expect; };
    const Case cases[] = {
        {{"--frames", "99999999999999999999999"}, "--frames is out of range"},
        {{"--seed", "18446744073709551616"}, "--seed is out of range"},
        {{"--at-frame=99999999999999999999"}, "--at-frame is out of range"},
        {{"--seed", "-1"}, "--seed needs a whole number >= 0, got '-1'"},
        {{"--frames", "+3"}, "--frames needs a whole number"},
        {{"--frames", "1e3"}, "--frames needs a whole number"},
        {{"--frames="}, "--frames needs a whole number"},
        {{"--dt", "1e999"}, "--dt needs seconds in (0, 1]"},
        {{"--headless=yes"}, "--headless takes no value"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Run(c.args, nullptr, &err), 1) << c.args[0];
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
    }
}

TEST_F(AppRun, OptionsTakeTheirValueAfterAnEqualsSignToo) {
    std::string out;
    ASSERT_EQ(Run({"--scene=Small", "--frames=2", "--seed=18446744073709551615", "--summary"}, &out), 0);
    const Json s = Json::parse(out);
    EXPECT_EQ(s["scene"], "Small");
    EXPECT_EQ(s["frames"], 2);
}

}  // namespace
}  // namespace quill
