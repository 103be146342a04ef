// The command line of the game: headless runs, the summary line and content errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/app/app.h"
#include "engine/app/startup.h"
#include "engine/nav/nav_system.h"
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
        // Scaling by the frame time makes the distance depend on how long the button is held, not
        // on the number of frames. At speed 2, one second of "Forward" moves it about 2 m.
        if (Input::GetButton("Forward")) transform().Translate(Vector3(speed * Time::deltaTime(), 0, 0));
    }
};
QUILL_TEST_COMPONENT(Drifter);

// Gives each test its own content folder with the real input bindings, two scenes and an input
// script, then calls RunApp inside the test process. Tests only name the options they care about;
// Run adds the rest.
class AppRun : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Tests within one process
        // reuse the path, so they depend on TearDown removing it: copy_file below throws if
        // input.json is already there.
        dir = std::filesystem::temp_directory_path() / ("quill-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::copy_file(TestWorld::ContentDir() + "/input.json", dir / "input.json");
        Write("scenes/Small.json", R"({ "objects": [ { "name": "Mover", "components": [{ "type": "Drifter", "speed": 2 }] } ] })");
        // The faulty object sits below a parent, so the expected message can show the whole object
        // path, 'Hall/Mover'.
        Write("scenes/WrongType.json",
              R"({ "objects": [ { "name": "Hall", "children": [ { "name": "Mover", "components": [{ "type": "Drifter", "speed": "fast" }] } ] } ] })");
        // Holds "Forward" from frame 1 until one second in; steps may be placed by frame or by
        // time.
        Write("walk.json", R"({ "steps": [ { "frame": 1, "hold": ["Forward"] }, { "time": 1.0, "release": ["Forward"] } ] })");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // run reads it. An existing file is replaced.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    // Returns the exit code of the run; out and err receive what was printed when the caller asks
    // for it.
    int Run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
        args.insert(args.begin(), "quillomar");
        for (const char* a : {"--headless", "--content"}) args.push_back(a);
        args.push_back(dir.string());
        // A test that names its own store keeps it; otherwise the store goes into the temporary
        // folder. Only "--prefs" as a separate word is noticed here, not "--prefs=path".
        if (std::find(args.begin(), args.end(), "--prefs") == args.end()) {
            args.push_back("--prefs");
            args.push_back((dir / "prefs.sqlite").string());
        }
        // The pointers lead into the strings of args, so args must not grow or change from here
        // until RunApp returns.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int rc = RunApp(int(argv.size()), argv.data());
        // Both captures end before the caller asserts anything; otherwise its failure messages
        // would be swallowed as well.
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
    // Parsing the whole output also requires that --summary prints nothing but the JSON object to
    // stdout.
    const Json s = Json::parse(out1);
    EXPECT_EQ(s["scene"], "Small");
    EXPECT_EQ(s["frames"], 600);
    // 600 frames in 10 s means a fixed step of 1/60 s without --dt. The tolerance allows for
    // rounding in the added-up time.
    EXPECT_NEAR(s["time"].get<double>(), 10.0, 1e-3);
    EXPECT_EQ(s["objects"], 1);
    EXPECT_EQ(s["store"], (dir / "prefs.sqlite").string());
    ASSERT_EQ(Run({"--scene", "Small", "--frames", "600", "--summary", "--input", (dir / "walk.json").string()}, &out2), 0);
    EXPECT_EQ(Json::parse(out2)["hash"], s["hash"]) << "the same input gives the same state";
    // The third run leaves out the script. Without this check, a hash that ignored the state would
    // pass the comparison above.
    ASSERT_EQ(Run({"--scene", "Small", "--frames", "600", "--summary"}, &out2), 0);
    EXPECT_NE(Json::parse(out2)["hash"], s["hash"]) << "without the walk the mover stays put";
}

// Exit code 2 stands for content that cannot be used, 1 for a command line that cannot be
// understood. The screenshot case fails because Run adds --headless, and 100x100 fails for being
// below the smallest size.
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

TEST_F(AppRun, BrokenInputFilesAndStoresExitWithTwo) {
    std::string good;
    {
        // The inner scope closes the file before the loop starts overwriting it.
        std::ifstream in(dir / "input.json");
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Returns the good input.json with the first match of from replaced. If the text is no longer
    // in the file the test fails here, rather than running an unchanged file as if it were broken.
    // EXPECT is used because ASSERT needs a function returning void.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    // An empty expect marks a case that has to succeed.
    struct Case { const char* file; std::string text; std::vector<std::string> args; const char* expect; };
    const std::vector<std::string> script = {"--scene", "Small", "--frames", "3", "--input", (dir / "script.json").string()};
    // Three sizes of number are told apart. 3e9 is a legal frame beyond the 32-bit int range and
    // merely never comes up in a 3-frame run. 1e39 fits a double but not a float, so the axis
    // refuses it. 1e400 does not even fit a double, so reading the JSON fails.
    const Case cases[] = {
        {"script.json", R"({ "steps": [ { "frame": 1, "hold": ["Forwrd"] } ] })", script, "step 0: unknown button 'Forwrd' (not in input.json)"},
        {"script.json", R"({ "steps": [ { "frame": 1, "axes": { "Mouse Z": 1 } } ] })", script, "unknown axis 'Mouse Z'"},
        {"script.json", R"({ "steps": [ { "frame": 1, "hold": ["Forward"], "hodl": ["Jump"] } ] })", script, "unknown key 'hodl'"},
        {"script.json", R"({ "steps": [ { "frame": 1, "axes": { "Mouse X": 1e39 } } ] })", script, "axis 'Mouse X' needs a number, got 1e+39"},
        {"script.json", R"({ "steps": [ { "frame": 3e9, "hold": ["Forward"] } ] })", script, ""},
        {"script.json", R"({ "steps": [ { "frame": 1e400 } ] })", script, "number overflow"},
        {"input.json", with(R"("smoothed": false, "dead": 0, "mouse": "x")", R"("smoothed": "no", "dead": 0, "mouse": "x")"),
         {"--scene", "Small", "--frames", "3"}, "axis 'Mouse X', \"smoothed\" must be true or false, got \"no\""},
        {"input.json", with(R"("mouse": "x")", R"("mouse": "x", "mouse": "y")"), {"--scene", "Small", "--frames", "3"}, "given twice"},
        // A misspelt key would be a setting silently not taken.
        {"input.json", with("{", R"({ "gamepad": {}, )"), {"--scene", "Small", "--frames", "3"}, "unknown key 'gamepad'"},
        {"input.json", with(R"("mouse": "x")", R"("mouse": "x", "smoothing": true)"), {"--scene", "Small", "--frames", "3"},
         "axis 'Mouse X': unknown setting \"smoothing\""},
        // Bindings and the touch layout are checked headless as in a window.
        {"input.json", with(R"("mouse": "x")", R"("mouse": "sideways")"), {"--scene", "Small", "--frames", "3"},
         "\"mouse\" is \"x\", \"y\" or \"wheel\""},
    };
    for (const Case& c : cases) {
        // Cases built from the whole input.json are too long to print, so they are traced by file
        // name.
        SCOPED_TRACE(c.text.size() < 200 ? c.text : c.file);
        Write(c.file, c.text);
        std::string err;
        const int rc = Run(c.args, nullptr, &err);
        // Searching for an empty text succeeds at position 0, so for the accepted case this exit
        // code is the real check.
        EXPECT_EQ(rc, *c.expect ? 2 : 0) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
        // Restores the bindings, or the following script cases would fail on the previous case's
        // broken file.
        Write("input.json", good);
    }
    // A store that cannot be opened is the same kind of failure.
    std::filesystem::create_directories(dir / "store-dir");
    std::string err;
    std::vector<std::string> args = {"--scene", "Small", "--frames", "3"};
    // Since the arguments now contain "--prefs", Run does not add its own store.
    args.insert(args.end(), {"--prefs", (dir / "store-dir").string()});
    EXPECT_EQ(Run(args, nullptr, &err), 2);
    EXPECT_NE(err.find("it is a directory"), std::string::npos) << err;
}

// 18446744073709551616 is 2^64, one more than an unsigned 64-bit seed can hold. Forms such as "+3"
// and "1e3" are refused although they denote whole numbers. 0 and 17 lie just outside the thread
// range.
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
        {{"--threads", "0"}, "--threads needs 1 to 16, got '0'"},
        {{"--threads=17"}, "--threads needs 1 to 16, got '17'"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Run(c.args, nullptr, &err), 1) << c.args[0];
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
    }
}

TEST(AppThreads, HeadlessRunsNavigateOnOneThreadUnlessTold) {
    AppOptions o;
    o.headless = true;
    EXPECT_EQ(NavThreadsFor(o), 1);
    // An explicit count wins over the headless default.
    o.navThreads = 4;
    EXPECT_EQ(NavThreadsFor(o), 4);
    o = AppOptions{};
    // With a window the default is only checked as a range, so the test does not depend on an
    // exact count.
    const int window = NavThreadsFor(o);
    EXPECT_GE(window, 1);
    EXPECT_LE(window, 3);
    World world(1);
    // The options were reset above, so headless has to be set again before the world starts.
    o.headless = true;
    o.navThreads = 2;
    o.contentDir = TestWorld::ContentDir();
    o.prefsPath = (std::filesystem::temp_directory_path() / ("quill-app-threads-" + std::to_string(::getpid()))).string();
    std::string error;
    ASSERT_TRUE(StartWorld(world, o, error)) << error;
    // Shows that the option gets through StartWorld to the navigation system, not just through
    // NavThreadsFor.
    EXPECT_EQ(world.GetSystem<NavSystem>().threads, 2);
    // The world is stopped before its store is deleted.
    StopWorld(world);
    std::filesystem::remove(o.prefsPath);
}

TEST_F(AppRun, OptionsTakeTheirValueAfterAnEqualsSignToo) {
    std::string out;
    // The seed is 2^64 - 1, the largest that fits and the neighbour of the one refused as out of
    // range. Only the exit code shows that it was accepted.
    ASSERT_EQ(Run({"--scene=Small", "--frames=2", "--seed=18446744073709551615", "--summary"}, &out), 0);
    const Json s = Json::parse(out);
    EXPECT_EQ(s["scene"], "Small");
    EXPECT_EQ(s["frames"], 2);
}

}  // namespace
}  // namespace quill
