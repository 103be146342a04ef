// Clip and controller files: sampling, and the errors a broken file gets.
#include <gtest/gtest.h>

#include "tests/engine/anim/anim_fixture.h"

namespace quill {
namespace {

// Parses clip and controller text held in the tests, or loads small scenes that name such files,
// and compares sampled values or error text with what is expected. A parse that fails returns
// nothing and fills the error string. The tables pair one broken text with a fragment of its
// message, so the wording around the fragment may change, but the quoted file name has to come
// first. Controller cases also need a content folder, because the clips that states name are
// looked up while the controller is parsed.
std::shared_ptr<const AnimationClip> ParseClip(const std::string& text, std::string& error) {
    return AnimationClip::Parse(text, "test.clip.json", "folder/Test", error);
}

// The three tracks differ in interpolation, so each mode is checked on known keys. The 1 and true
// passed to every Sample call repeat the clip's own length and loop setting. Tracks with a single
// value per key return it in x.
TEST(ClipFiles, SampleByInterpolationMode) {
    std::string error;
    auto clip = ParseClip(R"({"length": 1, "loop": true, "tracks": [
        {"property": "AnimProbe.value", "keys": [[0, 0], [0.5, 10], [1, 0]]},
        {"property": "AnimProbe.flag", "interpolation": "constant", "keys": [[0, 0], [0.5, 1], [1, 0]]},
        {"property": "AnimProbe.offset", "interpolation": "smooth", "keys": [[0, 0, 0, 0], [0.25, 1, 0, 0], [0.5, 0, 0, 0], [0.75, -1, 0, 0], [1, 0, 0, 0]]}]})",
                          error);
    ASSERT_TRUE(clip) << error;
    // The name is the last part of "folder/Test", which ParseClip passes in; the file name only
    // serves the error text.
    EXPECT_EQ(clip->name, "Test");
    const ClipTrack& linear = clip->tracks[0];
    const ClipTrack& constant = clip->tracks[1];
    const ClipTrack& smooth = clip->tracks[2];
    // Halfway from 0 at 0 s to 10 at 0.5 s: 0.25 / 0.5 * 10 = 5.
    EXPECT_FLOAT_EQ(linear.Sample(0.25f, 1, true).x, 5);
    EXPECT_FLOAT_EQ(linear.Sample(-1, 1, true).x, 0) << "clamped before the first key";
    // A constant track holds a key's value until the next key's time. 0.49 still reads the key at
    // 0, while exactly 0.5 already reads the new key.
    EXPECT_FLOAT_EQ(constant.Sample(0.49f, 1, true).x, 0);
    EXPECT_FLOAT_EQ(constant.Sample(0.5f, 1, true).x, 1);
    // The x keys 0, 1, 0, -1, 0 at quarter seconds are sin(2 pi t) at those times. The tolerance
    // is there because the sine of a rounded pi is not exactly 0.
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        EXPECT_NEAR(smooth.Sample(t, 1, true).x, std::sin(t * 2 * kPi), 1e-5) << "smooth keys pass through the keys";
    // A looping smooth track keeps its slope across the seam, as the sine it samples does.
    const float eps = 1e-3f;
    // One-sided differences taken just inside each end, so neither sample has to cross the seam.
    const float slopeAtEnd = (smooth.Sample(1, 1, true).x - smooth.Sample(1 - eps, 1, true).x) / eps;
    const float slopeAtStart = (smooth.Sample(eps, 1, true).x - smooth.Sample(0, 1, true).x) / eps;
    EXPECT_NEAR(slopeAtEnd, slopeAtStart, 0.05f);
    // Across the seam the neighbours of the key at 0 are -1 at 0.75 and 1 at 0.25, so the slope is
    // (1 - -1) / 0.5 = 4. If the end keys ignored their neighbours on the other side, this would
    // fall short.
    EXPECT_GT(slopeAtStart, 3) << "Catmull-Rom slope 4/s at the seam, not flat";
    // Midway between the keys 0 and 1 the curve gives 0.625, with slopes 4 and 0 at the two keys.
    // The sine is about 0.707, so the error is about 0.08, under half of the straight line's 0.21.
    const float between = smooth.Sample(1.0f / 8, 1, true).x;
    EXPECT_LT(std::fabs(between - std::sin(kPi / 4)), std::fabs(0.5f - std::sin(kPi / 4)) / 2)
        << "between keys it follows the curve far closer than a straight line";
}

// Apart from its one defect each text is kept as small as it can be, so the message can only be
// about that defect. When adding a case, keep the rest valid, or an earlier check may answer
// instead.
TEST(ClipFiles, BrokenClipsNameWhatIsWrong) {
    struct Case {
        const char* text;
        const char* error;
    };
    // 1e39 is a valid JSON number but exceeds the largest float, about 3.4e38, so it is refused
    // like a value of the wrong type. Track messages carry the index, then path and property in
    // parentheses; without a path the label starts with the separating space. Two keys at 0.5 are
    // refused because equal times do not increase.
    const Case cases[] = {
        {R"({"length": 1,)", "broken JSON"},
        {R"({"length": 1e39})", "expected the clip length in seconds, got 1e+39"},
        {R"({"length": 1, "length": 2})", "given twice"},
        {R"({"length": 1, "tracks": [{"path": true, "property": "A.b", "keys": [[0, 1]]}]})", "\"path\" must be a string, got true"},
        {R"({"length": 1, "tracks": [{"property": "A.b", "keys": [[0, 1e39]]}]})", "key 0: expected a number, got 1e+39"},
        {R"([])", "a clip file holds one object"},
        {R"({"loop": true})", "needs a \"length\""},
        {R"({"length": 0})", "length: must be above 0 s"},
        {R"({"length": 1, "speed": 2})", "unknown key \"speed\""},
        {R"({"length": 1, "tracks": [{"property": "colour", "keys": [[0, 1]]}]})", "property \"colour\" is not"},
        {R"({"length": 1, "tracks": [{"property": "position", "keys": [[0, 1, 2]]}]})",
         "track 0 ( position), key 0: a position key is [time, x, y, z]"},
        {R"({"length": 1, "tracks": [{"path": "Arm", "property": "A.b", "keys": [[0, 1], [0.5, 1, 2]]}]})",
         "track 0 (Arm A.b), key 1: has 2 values where the first key has 1"},
        {R"({"length": 1, "tracks": [{"property": "A.b", "keys": [[0, 1], [2, 1]]}]})", "time 2 is outside the clip"},
        {R"({"length": 1, "tracks": [{"property": "A.b", "keys": [[0.5, 1], [0.5, 2]]}]})", "times must increase"},
        {R"({"length": 1, "tracks": [{"property": "A.b", "interpolation": "cubic", "keys": [[0, 1]]}]})",
         "interpolation \"cubic\" is not"},
        {R"({"length": 1, "tracks": [{"property": "A.b", "keys": []}]})", "needs \"keys\""},
        {R"({"length": 1, "tracks": [{"property": "A.b", "keys": [[0, 1]]}, {"property": "A.b", "keys": [[0, 2]]}]})",
         "animates the same property as an earlier track"},
        {R"({"length": 1, "events": [{"time": 0.5}]})", "event 0: needs a \"function\""},
        {R"({"length": 1, "events": [{"function": "Step"}]})", "event 0: needs a \"time\""},
        {R"({"length": 1, "events": [{"time": 0.5, "function": "Step", "argument": [1]}]})",
         "argument must be a number or a string"},
    };
    for (const Case& c : cases) {
        // All cases share the same assertion lines, so the trace is what tells which text failed.
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParseClip(c.text, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // rfind with position 0 can only match at the very start, which makes this a "starts with"
        // check.
        EXPECT_EQ(error.rfind("'test.clip.json'", 0), 0u) << "the file is named first: " << error;
    }
}

TEST(ControllerFiles, BrokenControllersNameWhatIsWrong) {
    AnimContent content;
    // States in the table name this clip. It has to exist on disk, or the missing clip would be
    // reported in place of the intended error.
    content.Clip("ok", R"({"length": 1})");
    // A Trigger, a Float and an Int, so that conditions can pair a mode with a parameter type it
    // does not apply to.
    const std::string parameters = R"("parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Speed", "type": "Float"},
                                                    {"name": "State", "type": "Int"}])";
    // Wraps one transition in a controller that is otherwise valid, with states A and B, so that a
    // case spells out only the transition under test.
    auto layer = [&](const std::string& transitions) {
        return "{" + parameters + R"(, "layers": [{"name": "Base", "states": [{"name": "A", "clip": "ok"}, {"name": "B"}],
                 "transitions": [)" + transitions + "]}]}";
    };
    struct Case {
        // An owned string, unlike in the clip test: layer() returns a temporary, and a pointer
        // into it would dangle once the table is built.
        std::string text;
        const char* error;
    };
    // 3000000000 is whole but above 2147483647, the largest 32-bit int. The "Any" case has an exit
    // time and is still refused, whereas the same exit time is enough for a transition from a
    // named state.
    const Case cases[] = {
        {R"({"layers": []})", "needs \"layers\""},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": "missing"}]}]})",
         "layer 0, state 0: clip 'missing':"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A"}, {"name": "A"}]}]})", "two states are called \"A\""},
        {R"({"layers": [{"name": "Base", "defaultState": "C", "states": [{"name": "A"}]}]})",
         "defaultState \"C\" is not a state"},
        {R"({"parameters": [{"name": "X", "type": "Vector"}], "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
         "type \"Vector\" is not one of Float, Int, Bool, Trigger"},
        {R"({"parameters": [{"name": "X", "type": "Trigger", "default": true}], "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
         "a Trigger has no default"},
        {R"({"parameters": [{"name": "X", "type": "Int", "default": 3000000000}], "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
         "an Int default must be a whole number that fits an int, got 3000000000"},
        {R"({"parameters": [{"name": "X", "type": "Float", "default": 1e39}], "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
         "a Float default must be a number, got 1e+39"},
        {R"({"layers": [{"name": "Base", "weight": 1, "weight": 0}]})", "given twice"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "speedParameter": "Nope"}]}]})",
         "speedParameter \"Nope\" is not a parameter"},
        {layer(R"({"from": "A", "to": "C", "hasExitTime": true})"), "\"to\": no state \"C\" in this layer"},
        {layer(R"({"from": "A", "to": "B"})"), "needs conditions or an exit time"},
        {layer(R"({"from": "Any", "to": "B", "hasExitTime": true})"), "an \"Any\" transition needs conditions"},
        {layer(R"({"from": "A", "to": "B", "conditions": [{"parameter": "Jump", "mode": "If"}]})"),
         "transition 0, condition 0: \"Jump\" is not a parameter"},
        {layer(R"({"from": "A", "to": "B", "conditions": [{"parameter": "Speed", "mode": "If"}]})"),
         "mode If does not apply to the Float parameter \"Speed\""},
        {layer(R"({"from": "A", "to": "B", "conditions": [{"parameter": "Speed", "mode": "Equals", "threshold": 1}]})"),
         "mode Equals needs an Int parameter"},
        {layer(R"({"from": "A", "to": "B", "conditions": [{"parameter": "State", "mode": "Greater"}]})"),
         "mode Greater needs a \"threshold\""},
        {layer(R"({"from": "A", "to": "B", "conditions": [{"parameter": "Go", "mode": "Sometimes"}]})"),
         "mode \"Sometimes\" is not one of"},
        {layer(R"({"from": "A", "to": "B", "exitTime": 0.5, "conditions": [{"parameter": "Go", "mode": "If"}]})"),
         "exitTime is given but hasExitTime is false"},
        {layer(R"({"from": "A", "to": "B", "duration": -1, "hasExitTime": true})"), "duration must be >= 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(AnimatorController::Parse(c.text, "test.controller.json", "test", content.dir, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.rfind("'test.controller.json'", 0), 0u) << error;
    }
    std::string error;
    // The counterpart to the table: the "Greater" condition with its threshold added parses. This
    // shows that the text layer() puts around a transition is not itself what gets rejected.
    EXPECT_TRUE(AnimatorController::Parse(layer(R"({"from": "A", "to": "B", "conditions": [{"parameter": "State", "mode": "Greater", "threshold": 1}]})"),
                                          "test.controller.json", "test", content.dir, error))
        << error;
}

// Load returns the error text. Both loads go into the same world, so the final check covers what
// either of them could have left behind.
TEST(ControllerFiles, MissingFilesAndBadNamesAreLoadErrorsOfTheScene) {
    AnimWorld w;
    // The controller name in the scene is expanded to a file under anim/, and the message shows
    // that path rather than the bare name.
    EXPECT_NE(w.t.Load(R"([{"name": "A", "components": [{"type": "Animator", "controller": "nowhere"}]}])")
                  .find("anim/nowhere.controller.json': cannot read the controller file (no such file)"),
              std::string::npos);
    // Here the name itself is refused, before the question whether such a file exists comes up.
    EXPECT_NE(w.t.Load(R"([{"name": "A", "components": [{"type": "Animation", "clips": ["../secret"]}]}])")
                  .find("bad animation asset name '../secret'"),
              std::string::npos);
    EXPECT_TRUE(w.t.world.objects().empty()) << "nothing half-loaded";
}

}  // namespace
}  // namespace quill
