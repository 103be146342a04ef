// The animator: triggers, exit times, cross-fades, speeds, events, layers, bones and
// the place of the animation pass in the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "tests/engine/anim/anim_fixture.h"
#include "tests/support/test_component.h"

namespace quill {
namespace {

// A clip that holds AnimProbe.value at v.
std::string Hold(float v, float length = 1, bool loop = true) {
    // Builds the clip as JSON text with a single key at time 0, so the value is the same at every
    // moment and a test can tell from it which state is playing. Hold(1, 0.5f, false) gives a clip
    // of half a second that does not loop and keeps the value at 1.
    return R"({"length": )" + FormatNumber(length) + R"(, "loop": )" + (loop ? "true" : "false") +
           R"(, "tracks": [{"property": "AnimProbe.value", "keys": [[0, )" + FormatNumber(v) + "]]}]}";
}

// The scene most tests here load. Its animator asks for the controller named "c", so a test has to
// write that controller and its clips before it calls Load.
const char* kProbeObject = R"([{"name": "A", "components": [{"type": "AnimProbe"}, {"type": "Animator", "controller": "c"}]}])";

// A world with one animated object named "A". The default step of 1/16 s is exact in a float, so
// 16 steps make one second and tests can name the very frame on which something happens. The
// pointers are set only by a Load that succeeds, so its result is asserted first.
struct Rig {
    explicit Rig(float dt = 0.0625f) : w(dt) {}
    std::string Load(const char* scene = kProbeObject) {
        const std::string error = w.t.Load(scene);
        if (error.empty()) {
            anim = w.t.Get<Animator>("A");
            probe = w.t.Get<AnimProbe>("A");
        }
        return error;
    }
    // During a cross-fade this is still the state being left; the one being entered comes from
    // GetNextStateInfo until the fade is over.
    std::string State(int layer = 0) const { return anim->GetCurrentStateInfo(layer).name; }
    AnimWorld w;
    Animator* anim = nullptr;
    AnimProbe* probe = nullptr;
};

TEST(AnimatorTriggers, FiresItsTransitionOnceAndIsConsumed) {
    Rig r;
    r.w.content.Clip("idle", Hold(0));
    r.w.content.Clip("fire", Hold(1, 0.5f, false));
    r.w.content.Controller("c", R"({
      "parameters": [{"name": "Fire", "type": "Trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "idle"}, {"name": "Fire", "clip": "fire"}],
        "transitions": [{"from": "Idle", "to": "Fire", "conditions": [{"parameter": "Fire", "mode": "If"}]},
                        {"from": "Fire", "to": "Idle", "hasExitTime": true, "exitTime": 1}]}]})");
    ASSERT_EQ(r.Load(), "");

    r.anim->SetTrigger("Fire");
    r.w.t.Step();
    EXPECT_EQ(r.State(), "Fire");
    EXPECT_FALSE(r.anim->IsTriggerSet("Fire")) << "taking the transition consumes the trigger";
    // The transition has no duration, so the new state's pose is written in the same frame that
    // takes the trigger.
    EXPECT_EQ(r.probe->value, 1);

    // Counts entries into Fire after the first one. The clip ends after 8 of the 32 frames and the
    // exit transition leads back to Idle, which tests the trigger again each frame; a trigger left
    // set would show up as a new entry.
    int entries = 0;
    std::string last = r.State();
    for (int i = 0; i < 32; ++i) {  // 2 s: the clip ends after 0.5 s
        r.w.t.Step();
        if (r.State() == "Fire" && last != "Fire") ++entries;
        last = r.State();
    }
    EXPECT_EQ(entries, 0) << "a consumed trigger does not fire again";
    EXPECT_EQ(r.State(), "Idle");
    EXPECT_EQ(r.probe->value, 0);

    // Set where nothing tests it, the trigger waits for the state that does.
    r.anim->SetTrigger("Fire");
    r.w.t.Step();
    ASSERT_EQ(r.State(), "Fire");
    r.anim->SetTrigger("Fire");
    int frames = 0;
    // The limit of 20 frames ends the loop if the state never leaves, so that a failure shows as a
    // wrong count and not as a hang.
    while (r.State() == "Fire" && frames < 20) {
        r.w.t.Step();
        ++frames;
    }
    // 8 * 0.0625 s is exactly the length of the clip. The frame that entered Fire added no time to
    // it, or the count would be 7.
    EXPECT_EQ(frames, 8) << "the clip plays out: 0.5 s";
    EXPECT_TRUE(r.anim->IsTriggerSet("Fire")) << "nothing in Fire tests the trigger: it waits";
    r.w.t.Step();
    EXPECT_EQ(r.State(), "Fire") << "back in Idle the waiting trigger fires at once";
    EXPECT_FALSE(r.anim->IsTriggerSet("Fire"));

    // Resetting is explicit and wins over a trigger set the same frame.
    for (int i = 0; i < 16; ++i) r.w.t.Step();
    // 16 frames are enough for the 8 that Fire needs, and with the trigger consumed nothing leads
    // out of Idle again.
    ASSERT_EQ(r.State(), "Idle");
    r.anim->SetTrigger("Fire");
    r.anim->ResetTrigger("Fire");
    r.w.t.Step();
    EXPECT_EQ(r.State(), "Idle");
}

TEST(AnimatorExitTime, WaitsForTheClipToEnd) {
    Rig r;
    r.w.content.Clip("idle", Hold(0));
    r.w.content.Clip("swing", Hold(1, 0.75f, false));
    r.w.content.Controller("c", R"({"layers": [{"name": "Base",
        "states": [{"name": "Idle", "clip": "idle"}, {"name": "Swing", "clip": "swing"}],
        "transitions": [{"from": "Swing", "to": "Idle", "hasExitTime": true, "exitTime": 1}]}]})");
    ASSERT_EQ(r.Load(), "");
    // Play starts the state at time 0 and the next step already advances it by a whole frame, so
    // 11 steps give 0.6875 s. The twelfth reaches 0.75 s, a normalised time of 1, and the exit is
    // taken in that same frame.
    r.anim->Play("Swing");
    for (int i = 0; i < 11; ++i) r.w.t.Step();  // 0.6875 s of 0.75
    EXPECT_EQ(r.State(), "Swing");
    EXPECT_NEAR(r.anim->GetCurrentStateInfo(0).normalizedTime, 0.6875f / 0.75f, 1e-5);
    r.w.t.Step();
    EXPECT_EQ(r.State(), "Idle");
    EXPECT_EQ(r.probe->value, 0);
}

TEST(AnimatorExitTime, LoopingStateOffersItsExitOncePerPass) {
    Rig r;
    r.w.content.Clip("walk", Hold(1));
    r.w.content.Clip("stop", Hold(2));
    r.w.content.Controller("c", R"({"parameters": [{"name": "Halt", "type": "Bool"}], "layers": [{"name": "Base",
        "states": [{"name": "Walk", "clip": "walk"}, {"name": "Stop", "clip": "stop"}],
        "transitions": [{"from": "Walk", "to": "Stop", "hasExitTime": true, "exitTime": 0.5,
                         "conditions": [{"parameter": "Halt", "mode": "If"}]}]}]})");
    ASSERT_EQ(r.Load(), "");
    for (int i = 0; i < 10; ++i) r.w.t.Step();  // 0.625: just past this pass's exit
    // The exit at 0.5 was passed while Halt was still false. Setting it now must not let the state
    // leave at 0.625: the next chance comes at 1.5, where the second pass reaches its own halfway
    // point.
    r.anim->SetBool("Halt", true);
    for (int i = 0; i < 13; ++i) r.w.t.Step();  // 1.4375
    // 23 frames in all, one short of that exit.
    EXPECT_EQ(r.State(), "Walk") << "the condition alone does not end a pass early";
    r.w.t.Step();  // 1.5
    EXPECT_EQ(r.State(), "Stop");
}

// Three ways of fading A (value 0) into B (value 10) over 0.5 s.
TEST(AnimatorCrossFade, BlendsOverItsDuration) {
    // All three ways have to give the same fade. A quarter of A's 2 s is 0.5 s, so the normalised
    // call and the transition with a duration of 0.25 last as long as the fixed one.
    struct Case {
        const char* how;
        int lag;  // frames before the fade starts: a transition is taken after the first advance
    };
    for (const Case c : {Case{"fixed", 0}, Case{"normalised", 0}, Case{"transition", 1}}) {
        SCOPED_TRACE(c.how);
        Rig r;
        r.w.content.Clip("a", Hold(0, 2));
        r.w.content.Clip("b", Hold(10));
        r.w.content.Controller("c", R"({"parameters": [{"name": "Go", "type": "Trigger"}], "layers": [{"name": "Base",
            "states": [{"name": "A", "clip": "a"}, {"name": "B", "clip": "b"}],
            "transitions": [{"from": "A", "to": "B", "duration": 0.25, "fixedDuration": false,
                             "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})");
        ASSERT_EQ(r.Load(), "");
        if (std::string(c.how) == "fixed") r.anim->CrossFadeInFixedTime("B", 0.5f);
        else if (std::string(c.how) == "normalised") r.anim->CrossFade("B", 0.25f);  // of A's 2 s
        else r.anim->SetTrigger("Go");
        // The transition spends one frame noticing the trigger before any blending shows, so the
        // frames below are counted from the one after it.
        for (int i = 0; i < c.lag; ++i) r.w.t.Step();
        for (int frame = 1; frame <= 8; ++frame) {
            r.w.t.Step();
            // B's weight grows by 0.0625 / 0.5 = 0.125 a frame. Frame 4 therefore reads 5 and
            // frame 8 reads 10.
            EXPECT_NEAR(r.probe->value, 10 * frame * 0.0625f / 0.5f, 1e-4) << "frame " << frame;
            if (frame < 8) {
                EXPECT_TRUE(r.anim->IsInTransition(0));
                EXPECT_EQ(r.State(), "A");
                EXPECT_TRUE(r.anim->GetNextStateInfo(0).IsName("Base.B"));
            }
        }
        // On the eighth frame the weight reaches 1. B becomes the current state in that frame and
        // no next state remains.
        EXPECT_FALSE(r.anim->IsInTransition(0));
        EXPECT_EQ(r.State(), "B");
        EXPECT_EQ(r.anim->GetNextStateInfo(0).name, "");
    }
}

TEST(AnimatorCrossFade, InterruptedFadeStartsFromThePoseOnScreen) {
    Rig r;
    r.w.content.Clip("a", Hold(0));
    r.w.content.Clip("b", Hold(10));
    r.w.content.Clip("c", Hold(-10));
    r.w.content.Controller("c", R"({"layers": [{"name": "Base",
        "states": [{"name": "A", "clip": "a"}, {"name": "B", "clip": "b"}, {"name": "C", "clip": "c"}]}]})");
    ASSERT_EQ(r.Load(), "");
    r.anim->CrossFadeInFixedTime("B", 1);
    // 8 frames are half of a fade of one second, so the value stands halfway between 0 and 10.
    for (int i = 0; i < 8; ++i) r.w.t.Step();
    const float before = r.probe->value;
    ASSERT_NEAR(before, 5, 1e-4);
    r.anim->CrossFadeInFixedTime("C", 1);
    r.w.t.Step();
    // The second fade has to start from the blended 5, not from A's 0 or B's 10. One frame of a
    // one-second fade moves it by 1/16 of the way to -10: 5 - 15 * 0.0625 = 4.0625. Starting from
    // B would have given 8.75.
    EXPECT_NEAR(r.probe->value, before + (-10 - before) * 0.0625f, 1e-4) << "no jump when a fade is cut short";
    // With the frame already taken these make 16, the whole second of the fade.
    for (int i = 0; i < 15; ++i) r.w.t.Step();
    EXPECT_EQ(r.State(), "C");
    EXPECT_NEAR(r.probe->value, -10, 1e-4);
}

TEST(AnimatorSpeed, ScalesEveryStateAndFollowsTheClockItIsGiven) {
    struct Case {
        float animatorSpeed, multiplier, timeScale;
        bool unscaled;
        float value;  // after 0.25 s of a 0..10 ramp over 1 s
    };
    // Four steps are 0.25 s, so the value is 2.5 times the animator's speed times the state's
    // multiplier: speed 2 gives 5, and a multiplier of 0.5 brings it back to 2.5. A time scale of
    // 0 stops the ramp unless the animator runs on unscaled time.
    const Case cases[] = {
        {0, 1, 1, false, 0},     {1, 1, 1, false, 2.5f}, {2, 1, 1, false, 5},
        {2, 0.5f, 1, false, 2.5f}, {1, 1, 0, false, 0},  {1, 1, 0, true, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.animatorSpeed << " x" << c.multiplier << " scale "
                                        << c.timeScale << (c.unscaled ? " unscaled" : ""));
        Rig r;
        r.w.content.Clip("ramp", R"({"length": 1, "tracks": [{"property": "AnimProbe.value", "keys": [[0, 0], [1, 10]]}]})");
        r.w.content.Controller("c", R"({"parameters": [{"name": "Mult", "type": "Float", "default": 1}],
            "layers": [{"name": "Base", "states": [{"name": "Ramp", "clip": "ramp", "speedParameter": "Mult"}]}]})");
        ASSERT_EQ(r.Load(), "");
        r.anim->speed = c.animatorSpeed;
        r.anim->SetFloat("Mult", c.multiplier);
        if (c.unscaled) r.anim->updateMode = AnimatorUpdateMode::UnscaledTime;
        r.w.t.world.time.timeScale = c.timeScale;
        for (int i = 0; i < 4; ++i) r.w.t.Step();
        EXPECT_NEAR(r.probe->value, c.value, 1e-4);
        // The ramp climbs 10 in one pass of one second, so a tenth of the value is the normalised
        // time as well. This checks the state's clock apart from the pose.
        EXPECT_NEAR(r.anim->GetCurrentStateInfo(0).normalizedTime, c.value / 10, 1e-5);
    }
}

TEST(AnimatorStates, NormalisedTimePassesOneOnLoopsAndPlayKeepsAPlayingState) {
    Rig r;
    r.w.content.Clip("loop", Hold(0));
    r.w.content.Clip("other", Hold(1));
    // The default state is listed second on purpose: taking the first state in the list would
    // start in Other.
    r.w.content.Controller("c", R"({"layers": [{"name": "Base", "defaultState": "Loop",
        "states": [{"name": "Other", "clip": "other"}, {"name": "Loop", "clip": "loop", "tag": "Moving"}]}]})");
    ASSERT_EQ(r.Load(), "");
    EXPECT_TRUE(r.anim->GetCurrentStateInfo(0).IsName("Loop")) << "the default state before the first frame";
    for (int i = 0; i < 40; ++i) r.w.t.Step();
    AnimatorStateInfo info = r.anim->GetCurrentStateInfo(0);
    // 40 frames are 2.5 s of a clip of one second. The whole part counts the finished passes and
    // the fraction is the place within the current one.
    EXPECT_NEAR(info.normalizedTime, 2.5f, 1e-5);
    EXPECT_TRUE(info.loop);
    EXPECT_TRUE(info.IsTag("Moving"));
    r.anim->Play("Loop");
    r.w.t.Step();
    // The playing state moves on by its one frame, 2.5 + 0.0625. Given a start time of 0.5 below,
    // it drops the passes it had counted and reads 0.5 + 0.0625.
    EXPECT_NEAR(r.anim->GetCurrentStateInfo(0).normalizedTime, 2.5625f, 1e-5) << "Play of the playing state carries on";
    r.anim->Play("Loop", 0, 0.5f);
    r.w.t.Step();
    EXPECT_NEAR(r.anim->GetCurrentStateInfo(0).normalizedTime, 0.5625f, 1e-5) << "a given time restarts it";
    r.anim->Play("Other");
    r.w.t.Step();
    EXPECT_EQ(r.State(), "Other");
    EXPECT_EQ(r.probe->value, 1);
}

TEST(AnimatorEvents, EventOfALoopingClipFiresOncePerLoop) {
    struct Case {
        float dt, speed, seconds, at;
        int expected;
    };
    // The number of events must depend on the clip's passes and not on how frames fall. With a
    // step of 0.3 s no frame ends on 0.5, and the event belongs to the frame that ends at 0.6. At
    // double speed 3 s hold six passes, so six events.
    const Case cases[] = {
        {1 / 60.0f, 1, 3, 0.5f, 3},
        {0.25f, 1, 3, 0.5f, 3},  // frames land exactly on the event
        {0.3f, 1, 3, 0.5f, 3},
        {1 / 60.0f, 2, 3, 0.5f, 6},
        {1 / 60.0f, 1, 3, 0.0f, 3},  // at the start of every pass, the first one included
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt << " speed " << c.speed << " event at " << c.at);
        Rig r(c.dt);
        r.w.content.Clip("step", R"({"length": 1, "loop": true, "events": [{"time": )" + FormatNumber(c.at) +
                                     R"(, "function": "Step"}]})");
        r.w.content.Controller("c", R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "step"}]}]})");
        ASSERT_EQ(r.Load(), "");
        r.anim->speed = c.speed;
        r.w.t.StepSeconds(c.seconds);
        EXPECT_EQ(r.probe->steps, c.expected);
        // Event number i is due at (at + i) / speed, for example at 0.25, 0.75 and 1.25 s when the
        // speed is 2. It may be seen up to one frame late, hence a tolerance of a frame.
        for (size_t i = 0; i < r.probe->stepTimes.size(); ++i)
            EXPECT_NEAR(r.probe->stepTimes[i], (c.at + float(i)) / c.speed, c.dt + 1e-4);
    }
}

TEST(AnimatorEvents, PassTheirArgumentAndAOneShotClipFiresOnce) {
    Rig r(0.05f);
    r.w.content.Clip("hit", R"({"length": 0.5, "events": [{"time": 0.25, "function": "Hit", "argument": 2.5}]})");
    r.w.content.Controller("c", R"({"layers": [{"name": "Base", "states": [{"name": "Hit", "clip": "hit"}]}]})");
    ASSERT_EQ(r.Load(), "");
    // 3 s is six times the length of the clip. As it does not loop, its event must fire in the
    // first 0.5 s and not again.
    r.w.t.StepSeconds(3);
    EXPECT_EQ(r.probe->hits, std::vector<float>{2.5f});
}

TEST(AnimatorLayers, WeightsBlendOnlyWhatTheLayerAnimates) {
    Rig r;
    r.w.content.Clip("base", R"({"length": 1, "loop": true, "tracks": [
        {"property": "AnimProbe.value", "keys": [[0, 0]]},
        {"property": "AnimProbe.offset", "keys": [[0, 1, 2, 3]]},
        {"path": "Arm", "property": "rotation", "keys": [[0, 0, 0, 0]]}]})");
    // The upper layer drives the value and the arm but has no track for the offset, which lets the
    // loop below tell a blended property from one that must stay with the base layer.
    r.w.content.Clip("upper", R"({"length": 1, "loop": true, "tracks": [
        {"property": "AnimProbe.value", "keys": [[0, 10]]},
        {"path": "Arm", "property": "rotation", "keys": [[0, 90, 0, 0]]}]})");
    r.w.content.Controller("c", R"({"layers": [
        {"name": "Base", "states": [{"name": "Idle", "clip": "base"}]},
        {"name": "Upper", "weight": 0.3, "states": [{"name": "Aim", "clip": "upper"}]}]})");
    ASSERT_EQ(r.Load(R"([{"name": "A", "components": [{"type": "AnimProbe"}, {"type": "Animator", "controller": "c"}],
                         "children": [{"name": "Arm"}]}])"),
              "");
    Transform* arm = r.w.t.Find("A/Arm") ? &r.w.t.Find("A/Arm")->transform() : nullptr;
    ASSERT_NE(arm, nullptr);
    struct Case {
        float weight, value, armPitch;
    };
    // The base holds 0 for both the value and the arm, so the results are plain shares of the
    // upper layer: a weight of 0.3 gives 0.3 * 10 = 3 and 0.3 * 90 = 27 degrees. The last case
    // goes up from 0 again, to show that a layer can return after being silent.
    for (const Case c : {Case{0.3f, 3, 27}, Case{1, 10, 90}, Case{0, 0, 0}, Case{0.5f, 5, 45}}) {
        SCOPED_TRACE(c.weight);
        r.anim->SetLayerWeight(1, c.weight);
        r.w.t.Step();
        EXPECT_NEAR(r.probe->value, c.value, 1e-4);
        EXPECT_EQ(r.probe->offset, Vector3(1, 2, 3)) << "a property the upper layer does not animate is the base's";
        EXPECT_NEAR(Angle(arm->localRotation(), Euler(c.armPitch, 0, 0)), 0, 0.05f) << "rotations blend spherically";
        EXPECT_EQ(r.anim->GetLayerWeight(1), c.weight);
    }
    r.anim->SetLayerWeight(0, 0);
    EXPECT_EQ(r.anim->GetLayerWeight(0), 1) << "the first layer always plays at full weight";
    EXPECT_EQ(r.anim->GetLayerIndex("Upper"), 1);
    EXPECT_EQ(r.anim->layerCount(), 2);
}

TEST(AnimatorPose, UnanimatedPropertyReturnsToItsRestValueAndRelativeKeysOffsetIt) {
    Rig r;
    // The box's track is absolute and replaces its position. The lid's tracks are relative and
    // combine with the pose it was loaded with: position adds, rotation turns further and scale
    // multiplies.
    r.w.content.Clip("lift", R"({"length": 1, "loop": true, "tracks": [
        {"path": "Box", "property": "position", "keys": [[0, 0, 1, 0]]},
        {"path": "Lid", "property": "position", "relative": true, "keys": [[0, 0, 1, 0]]},
        {"path": "Lid", "property": "rotation", "relative": true, "keys": [[0, 0, 90, 0]]},
        {"path": "Lid", "property": "scale", "relative": true, "keys": [[0, 2, 2, 2]]}]})");
    r.w.content.Controller("c", R"({"layers": [{"name": "Base",
        "states": [{"name": "Rest"}, {"name": "Lift", "clip": "lift"}]}]})");
    ASSERT_EQ(r.Load(R"([{"name": "A", "components": [{"type": "Animator", "controller": "c"}], "children": [
        {"name": "Box", "transform": {"position": [5, 0, 0]}},
        {"name": "Lid", "transform": {"position": [0, 2, 0], "rotation": [0, 10, 0], "scale": [1, 2, 3]}}]}])"),
              "");
    Transform& box = r.w.t.Find("A/Box")->transform();
    Transform& lid = r.w.t.Find("A/Lid")->transform();
    r.anim->Play("Lift");
    r.w.t.Step();
    // The rest position of (5, 0, 0) leaves no trace. The lid below starts from (0, 2, 0), 10
    // degrees and (1, 2, 3), and becomes (0, 3, 0), 100 degrees and (2, 4, 6).
    EXPECT_EQ(box.localPosition(), Vector3(0, 1, 0));
    EXPECT_EQ(lid.localPosition(), Vector3(0, 3, 0));
    EXPECT_NEAR(Angle(lid.localRotation(), Euler(0, 100, 0)), 0, 0.05f);
    EXPECT_EQ(lid.localScale(), Vector3(2, 4, 6));
    // Rest has no clip, so nothing writes these properties any more. The animator itself has to
    // put back the loaded values, or the lifted pose would stay.
    r.anim->Play("Rest");
    r.w.t.Step();
    EXPECT_EQ(box.localPosition(), Vector3(5, 0, 0));
    EXPECT_EQ(lid.localPosition(), Vector3(0, 2, 0));
    EXPECT_NEAR(Angle(lid.localRotation(), Euler(0, 10, 0)), 0, 0.05f);
    EXPECT_EQ(lid.localScale(), Vector3(1, 2, 3));
}

TEST(AnimatorParameters, DampedFloatKeepsAVelocityPerParameter) {
    Rig r;
    r.w.content.Controller("c", R"({"parameters": [{"name": "MoveX", "type": "Float"}, {"name": "MoveY", "type": "Float"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
    ASSERT_EQ(r.Load(), "");
    // A reference calculation with a separate velocity for each parameter. No frame is stepped in
    // this test: each damped SetFloat applies its own time step at once.
    float x = 0, vx = 0, y = 0, vy = 0;
    for (int i = 0; i < 30; ++i) {
        const float dt = 1 / 60.0f;
        // The target turns round halfway, while MoveX is still moving. A velocity shared between
        // the two parameters would pull both away from the reference values.
        const float targetX = i < 15 ? 1.0f : -1.0f;
        r.anim->SetFloat("MoveX", targetX, 0.3f, dt);
        r.anim->SetFloat("MoveY", 0.5f, 0.4f, dt);
        x = SmoothDamp(x, targetX, vx, 0.3f, dt);
        y = SmoothDamp(y, 0.5f, vy, 0.4f, dt);
        ASSERT_FLOAT_EQ(r.anim->GetFloat("MoveX"), x) << "frame " << i;
        ASSERT_FLOAT_EQ(r.anim->GetFloat("MoveY"), y) << "frame " << i;
    }
    // The value is still on its way at the end, so the comparison above covered the damping and
    // not a value that had already settled.
    EXPECT_GT(x, -1);
    EXPECT_LT(x, 1);
    r.anim->SetFloat("MoveX", 0.25f);
    EXPECT_EQ(r.anim->GetFloat("MoveX"), 0.25f);
}

TEST(AnimatorParameters, MissingNamesAndWrongTypesAreWarnedAboutAndIgnored) {
    Rig r;
    r.w.content.Controller("c", R"({"parameters": [{"name": "Walking", "type": "Bool"}, {"name": "AnimState", "type": "Int", "default": 2}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
    ASSERT_EQ(r.Load(), "");
    Log::ClearCaptured();
    // The default from the controller can be read before the first frame.
    EXPECT_EQ(r.anim->GetInteger("AnimState"), 2);
    r.anim->SetTrigger("Jump");
    EXPECT_TRUE(Log::Contains("parameter 'Jump' does not exist"));
    // The value is not converted: a float written to a Bool is refused, and the parameter stays
    // false.
    r.anim->SetFloat("Walking", 1);
    EXPECT_TRUE(Log::Contains("'Walking', which is a Bool, not a Float"));
    EXPECT_FALSE(r.anim->GetBool("Walking"));
    r.anim->Play("Nowhere");
    EXPECT_TRUE(Log::Contains("no state 'Nowhere'"));
    r.w.t.Step();
    EXPECT_EQ(r.State(), "Idle");
}

TEST(AnimatorParameters, IdsFollowTheControllerTheyAreUsedWith) {
    // "Speed" sits at another index in each controller, and "e" has none.
    static const AnimatorParameterId kSpeed("Speed"), kJump("Jump");
    Rig r;
    r.w.content.Controller("c", R"({"parameters": [{"name": "Speed", "type": "Float"}, {"name": "Jump", "type": "Trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
    r.w.content.Controller("d", R"({"parameters": [{"name": "Jump", "type": "Trigger"}, {"name": "Extra", "type": "Int", "default": 7},
        {"name": "Speed", "type": "Float"}], "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
    r.w.content.Controller("e", R"({"parameters": [{"name": "Jump", "type": "Trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
    ASSERT_EQ(r.Load(R"([{"name": "A", "components": [{"type": "AnimProbe"}, {"type": "Animator", "controller": "c"}]},
                         {"name": "B", "components": [{"type": "Animator", "controller": "d"}]}])"),
              "");
    Animator* b = r.w.t.Get<Animator>("B");
    // Loads a controller from the test's own content folder and wraps it as an asset by hand,
    // since these are swapped in by code and not named by the scene.
    auto controller = [&](const char* name) {
        std::string error;
        Asset<AnimatorController> a;
        a.name = name;
        a.ptr = AssetLibrary::Load<AnimatorController>(name, r.w.content.dir, error);
        EXPECT_TRUE(a.ptr) << error;
        return a;
    };

    r.anim->SetFloat(kSpeed, 2);
    b->SetFloat(kSpeed, 5);
    EXPECT_EQ(r.anim->GetFloat("Speed"), 2);
    // The same id object was used on the first animator just before, where Speed has index 0. Here
    // it has index 2, so an index remembered from the first use would write to Jump.
    EXPECT_EQ(b->GetFloat("Speed"), 5) << "one id serves animators of different controllers";
    EXPECT_EQ(b->GetInteger("Extra"), 7);

    r.anim->SetController(controller("d"));
    r.anim->SetFloat(kSpeed, 3);
    r.anim->SetTrigger(kJump);
    EXPECT_EQ(r.anim->GetFloat("Speed"), 3) << "resolved again for the new controller";
    EXPECT_TRUE(r.anim->IsTriggerSet("Jump"));
    // Extra sits between the two parameters just written, so its untouched default shows that
    // neither id landed on a neighbour.
    EXPECT_EQ(r.anim->GetInteger("Extra"), 7) << "nothing else written";

    Log::ClearCaptured();
    r.anim->SetController(controller("e"));
    EXPECT_FALSE(r.anim->HasParameter(kSpeed));
    // With no such parameter the damped write only logs, and reading it back gives 0.
    r.anim->SetFloat(kSpeed, 1, 0.3f, 1 / 60.0f);
    EXPECT_TRUE(Log::Contains("parameter 'Speed' does not exist in controller 'e'"));
    EXPECT_EQ(r.anim->GetFloat(kSpeed), 0);
    r.anim->SetInteger(kJump, 1);
    // An id goes through the same type check as a name. Jump does exist in this controller, so the
    // message is about its type.
    EXPECT_TRUE(Log::Contains("SetInteger on parameter 'Jump', which is a Trigger, not a Int"));
    r.anim->SetTrigger(kJump);
    EXPECT_TRUE(r.anim->IsTriggerSet(kJump));
    r.w.t.Step();
    // Changing controllers on the first animator must not disturb what the second one stored
    // through the same ids.
    EXPECT_EQ(b->GetFloat(kSpeed), 5);
}

TEST(AnimatorLifecycle, DeactivatingTheObjectStartsItAfreshUnlessKept) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "reset");
        Rig r;
        r.w.content.Clip("on", Hold(1));
        r.w.content.Controller("c", R"({"parameters": [{"name": "Armed", "type": "Bool"}], "layers": [{"name": "Base",
            "states": [{"name": "Idle"}, {"name": "On", "clip": "on"}]}]})");
        ASSERT_EQ(r.Load(), "");
        r.anim->keepStateOnDisable = keep;
        r.anim->SetBool("Armed", true);
        r.anim->Play("On");
        r.w.t.Step();
        r.anim->setEnabled(false);
        r.anim->setEnabled(true);
        // Only deactivating the whole object starts the animator afresh, so this check comes
        // before the object is touched.
        EXPECT_EQ(r.State(), "On") << "disabling the component alone keeps the state";
        GameObject* a = r.w.t.Find("A");
        a->SetActive(false);
        r.w.t.Step();
        a->SetActive(true);
        // Both the state and the parameters follow keepStateOnDisable. Without it the animator
        // comes back in the first state, with Armed at its default of false.
        EXPECT_EQ(r.State(), keep ? "On" : "Idle");
        EXPECT_EQ(r.anim->GetBool("Armed"), keep);
    }
}

TEST(AnimatorLifecycle, ADisabledAnimatorLeavesThePoseAlone) {
    Rig r;
    r.w.content.Clip("ramp", R"({"length": 1, "tracks": [{"property": "AnimProbe.value", "keys": [[0, 0], [1, 10]]}]})");
    r.w.content.Controller("c", R"({"layers": [{"name": "Base", "states": [{"name": "Ramp", "clip": "ramp"}]}]})");
    ASSERT_EQ(r.Load(), "");
    r.w.t.Step(2);
    r.anim->setEnabled(false);
    // A value the ramp never reaches. Had the disabled animator gone on writing, it would have
    // replaced it within a frame.
    r.probe->value = 42;
    r.w.t.Step(4);
    EXPECT_EQ(r.probe->value, 42);
    // The clock stands still as well: two frames were played, 2 * 0.0625 = 0.125.
    EXPECT_NEAR(r.anim->GetCurrentStateInfo(0).normalizedTime, 0.125f, 1e-5);
}

// Sets a trigger in its update and looks at the pose in its late update.
class TriggerInUpdate : public Component {
public:
    Ref<Animator> animator;
    std::vector<float> lateValues;
    static void Describe(Fields<TriggerInUpdate>& f) { f("animator", &TriggerInUpdate::animator); }
    void Update() override {
        if (Time::frameCount() == 3) animator->SetTrigger("Go");
    }
    void LateUpdate() override { lateValues.push_back(GetComponent<AnimProbe>()->value); }
};
QUILL_TEST_COMPONENT(TriggerInUpdate);

// Bends the head in late update, as a body model aims it.
class HeadTurner : public Component {
public:
    Ref<Animator> animator;
    static void Describe(Fields<HeadTurner>& f) { f("animator", &HeadTurner::animator); }
    // Rotate adds to the angle the head already has. It stays at 30 degrees only if the animator
    // puts the bone back before each late update.
    void LateUpdate() override { animator->GetBoneTransform(HumanBone::Head)->Rotate(vec3::up, 30); }
};
QUILL_TEST_COMPONENT(HeadTurner);

// Stands where the renderer draws: after the late updates.
class RenderProbe : public WorldSystem {
public:
    explicit RenderProbe(World&) {}
    // Both pointers may still be null, so each is tested before it is read. DeltaAngle from 0
    // turns an angle such as 350 into -10, so small turns either way compare as small numbers.
    void AfterLateUpdate() override {
        if (head) headYaw.push_back(DeltaAngle(0, head->localEulerAngles().y));
        if (spine) spinePitch.push_back(DeltaAngle(0, spine->localEulerAngles().x));
    }
    Transform* head = nullptr;
    Transform* spine = nullptr;
    std::vector<float> headYaw, spinePitch;
};

TEST(AnimatorFrame, RunsAfterTheUpdatesAndBeforeTheLateUpdates) {
    Rig r;
    r.w.content.Clip("idle", Hold(0));
    r.w.content.Clip("go", Hold(7));
    r.w.content.Controller("c", R"({"parameters": [{"name": "Go", "type": "Trigger"}], "layers": [{"name": "Base",
        "states": [{"name": "Idle", "clip": "idle"}, {"name": "Go", "clip": "go"}],
        "transitions": [{"from": "Idle", "to": "Go", "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})");
    ASSERT_EQ(r.Load(R"([{"name": "A", "components": [{"type": "AnimProbe"}, {"type": "Animator", "controller": "c"},
                         {"type": "TriggerInUpdate", "animator": "A"}]}])"),
              "");
    r.w.t.Step(4);
    // One entry per frame. The trigger is set in the update of the third frame, and that frame's
    // late update already sees 7. An animator that ran before the updates would show it a frame
    // later, and one that ran after the late updates would too.
    EXPECT_EQ(r.w.t.Get<TriggerInUpdate>("A")->lateValues, (std::vector<float>{0, 0, 7, 7}))
        << "a trigger set in an update shows in that frame's late update";
}

TEST(AnimatorBones, BoneTurnedInLateUpdateStaysTurnedForThatFramesRender) {
    Rig r;
    // The only track turns the spine, and no track names the head. Its turn must be undone each
    // frame all the same.
    r.w.content.Clip("lean", R"({"length": 1, "loop": true, "relative": true,
        "tracks": [{"path": "Hips/Spine", "property": "rotation", "keys": [[0, 10, 0, 0]]}]})");
    r.w.content.Controller("c", R"({"layers": [{"name": "Base", "states": [{"name": "Lean", "clip": "lean"}]}]})");
    ASSERT_EQ(r.Load(R"([{"name": "A", "components": [{"type": "Animator", "controller": "c"}, {"type": "HumanoidBones"},
                           {"type": "HeadTurner", "animator": "A"}],
                         "children": [{"name": "Hips", "children": [{"name": "Spine", "children": [{"name": "Chest",
                           "children": [{"name": "Neck", "children": [{"name": "Head"}]}]}]}]}]}])"),
              "");
    ASSERT_TRUE(r.anim->isHuman());
    Transform* head = r.anim->GetBoneTransform(HumanBone::Head);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head, &r.w.t.Find("A/Hips/Spine/Chest/Neck/Head")->transform());
    EXPECT_EQ(r.anim->GetBoneTransform(HumanBone::LeftHand), nullptr) << "the rig has no hands";
    // The system is given its bones before the first step, so that it records every frame.
    RenderProbe& render = r.w.t.world.GetSystem<RenderProbe>();
    render.head = head;
    render.spine = r.anim->GetBoneTransform(HumanBone::Spine);
    r.w.t.Step(3);
    // If the turns piled up, the three frames would read 30, 60 and 90. The spine's relative key
    // must likewise give 10 each time and not add to the frame before.
    for (float yaw : render.headYaw) EXPECT_NEAR(yaw, 30, 0.05f) << "turned once per frame, never piled up";
    for (float pitch : render.spinePitch) EXPECT_NEAR(pitch, 10, 0.05f);
    // Makes sure that the loops above really had three frames to look at, since an empty list
    // would pass them.
    EXPECT_EQ(render.headYaw.size(), 3u);
}

TEST(AnimatorBones, ListedBoneWinsOverTheConventionalName) {
    Rig r;
    r.w.content.Controller("c", R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
    // Both names are present under A, so the lookup has a real choice: the child called Head fits
    // by name, but the component points to Skull.
    ASSERT_EQ(r.Load(R"([{"name": "A", "components": [{"type": "Animator", "controller": "c"},
                           {"type": "HumanoidBones", "head": "A/Skull"}],
                         "children": [{"name": "Head"}, {"name": "Skull"}]}])"),
              "");
    EXPECT_EQ(r.anim->GetBoneTransform(HumanBone::Head), &r.w.t.Find("A/Skull")->transform());
}

// No names are registered for this enumeration, so a clip may give it numbers beyond Panic. Its
// underlying type is int, which makes Mood(4) a legal value in C++ even though it has no name.
enum class Mood { Calm, Tense, Panic };

// Fields of the other kinds a clip may drive.
class AnimKinds : public Component {
public:
    uint8_t small = 0;
    Vector2 uv{0, 0};
    Quaternion turn{1, 0, 0, 0};
    Color tint{1, 1, 1, 1};
    Mood mood = Mood::Calm;
    static void Describe(Fields<AnimKinds>& f) {
        f("small", &AnimKinds::small)("uv", &AnimKinds::uv)("turn", &AnimKinds::turn)("tint", &AnimKinds::tint)(
            "mood", &AnimKinds::mood);
    }
};
QUILL_TEST_COMPONENT(AnimKinds);

TEST(AnimatorBindings, FieldsOfEveryKindTakeTheKeysAsTheLoaderWould) {
    Rig r;
    // The first number in a key is its time and the rest are the value's parts. The quaternion
    // field takes three angles in degrees, and the colour takes four parts.
    r.w.content.Clip("set", R"({"length": 1, "loop": true, "tracks": [
        {"property": "AnimKinds.small", "keys": [[0, 2.5]]},
        {"property": "AnimKinds.uv", "keys": [[0, 1, -2]]},
        {"property": "AnimKinds.turn", "keys": [[0, 0, 90, 0]]},
        {"property": "AnimKinds.tint", "keys": [[0, 0.5, 0.25, 1, 0.75]]},
        {"property": "AnimKinds.mood", "keys": [[0, 1.6]]}]})");
    // 300 does not fit in a uint8_t, while 3.5 is acceptable for the enumeration and rounds to the
    // even 4. One clip thus has a track that fails next to one that works.
    r.w.content.Clip("over", R"({"length": 1, "loop": true, "tracks": [
        {"property": "AnimKinds.small", "keys": [[0, 300]]},
        {"property": "AnimKinds.mood", "keys": [[0, 3.5]]}]})");
    r.w.content.Clip("back", R"({"length": 1, "loop": true, "tracks": [
        {"property": "AnimKinds.small", "keys": [[0, 5]]},
        {"property": "AnimKinds.mood", "keys": [[0, 1]]}]})");
    r.w.content.Controller("c", R"({"layers": [{"name": "Base", "states": [{"name": "Set", "clip": "set"},
        {"name": "Over", "clip": "over"}, {"name": "Back", "clip": "back"}]}]})");
    ASSERT_EQ(r.Load(R"([{"name": "A", "components": [{"type": "AnimKinds"}, {"type": "Animator", "controller": "c"}]}])"), "");
    AnimKinds* k = r.w.t.Get<AnimKinds>("A");
    r.w.t.Step();
    EXPECT_EQ(k->small, 2) << "halves round to even";
    EXPECT_EQ(k->uv, Vector2(1, -2));
    EXPECT_EQ(k->turn, Euler(0, 90, 0));
    EXPECT_EQ(k->tint, Color(0.5f, 0.25f, 1, 0.75f));
    EXPECT_EQ(k->mood, Mood::Panic) << "whole numbers round to the nearest";

    // Values the member cannot hold are the loader's errors, once, and the field is left alone.
    Log::ClearCaptured();
    r.anim->Play("Over");
    r.w.t.Step(2);
    EXPECT_TRUE(Log::Contains("animating AnimKinds.small on 'A' failed"));
    EXPECT_TRUE(Log::Contains("the number 300 is out of range (0..255)"));
    EXPECT_EQ(k->small, 2);
    EXPECT_EQ(k->mood, Mood(4)) << "an enumeration without names takes any whole number";
    r.anim->Play("Back");
    r.w.t.Step();
    // The 5 in this clip would fit, yet small keeps the 2 from the first clip: after a failure the
    // binding stays off, even for another clip. Mood never failed and goes on following its track.
    EXPECT_EQ(k->small, 2) << "a field that failed is no longer written";
    EXPECT_EQ(k->mood, Mood::Tense);
}

TEST(AnimatorBindings, MissingTargetsAreReportedOnceAndSkipped) {
    Rig r;
    // Four tracks cannot be bound: no such child, no such field, one number for a field of three,
    // and no such type. The other three are sound and must play in spite of their neighbours.
    r.w.content.Clip("bad", R"({"length": 1, "loop": true, "tracks": [
        {"path": "Nowhere", "property": "position", "keys": [[0, 1, 1, 1]]},
        {"property": "AnimProbe.missing", "keys": [[0, 1]]},
        {"property": "AnimProbe.offset", "keys": [[0, 1]]},
        {"property": "NoSuchType.value", "keys": [[0, 1]]},
        {"property": "AnimProbe.value", "keys": [[0, 4]]},
        {"property": "AnimProbe.flag", "keys": [[0, 1]]},
        {"property": "AnimProbe.level", "keys": [[0, 2.6]]}]})");
    r.w.content.Controller("c", R"({"layers": [{"name": "Base", "states": [{"name": "Bad", "clip": "bad"}]}]})");
    ASSERT_EQ(r.Load(), "");
    Log::ClearCaptured();
    // Three frames, so that a report made on every frame would give 12 lines instead of 4.
    r.w.t.Step(3);
    EXPECT_TRUE(Log::Contains("track 'Nowhere' position: no child at that path"));
    EXPECT_TRUE(Log::Contains("AnimProbe lists no field 'missing'"));
    EXPECT_TRUE(Log::Contains("the field takes 3 values, the keys have 1"));
    EXPECT_TRUE(Log::Contains("there is no component type 'NoSuchType'"));
    size_t lines = 0;
    for (const LogLine& l : Log::Captured())
        if (l.text.find("clip 'bad'") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 4u) << "each once";
    EXPECT_EQ(r.probe->value, 4) << "the good tracks still play";
    // The key's 1 becomes true in the bool field, and 2.6 rounds to 3 in the int field.
    EXPECT_TRUE(r.probe->flag);
    EXPECT_EQ(r.probe->level, 3);
}

}  // namespace
}  // namespace quill
