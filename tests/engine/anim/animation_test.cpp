// Legacy clips played by name: play, stop, wrap modes, cross-fades, per-clip speed, events.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/engine/anim/anim_fixture.h"

namespace quill {
namespace {

// A lid that opens over 0.5 s, and a clip that holds the probe's value.
void WriteChestClips(const AnimContent& c) {
    // The lid's pitch runs from 0 to -100 degrees in 0.5 s, and the event sits on the very last
    // instant, where a player that stops too early would miss it. Relative keys are offsets from
    // the rest pose, which for this lid is no rotation.
    c.Clip("props/Open", R"({"length": 0.5, "relative": true, "tracks": [
        {"path": "Lid", "property": "rotation", "keys": [[0, 0, 0, 0], [0.5, -100, 0, 0]]}],
        "events": [{"time": 0.5, "function": "Step"}]})");
    c.Clip("props/Shut", R"({"length": 0.5, "relative": true, "tracks": [
        {"path": "Lid", "property": "rotation", "keys": [[0, -100, 0, 0], [0.5, 0, 0, 0]]}]})");
    c.Clip("props/Ten", R"({"length": 1, "tracks": [{"property": "AnimProbe.value", "keys": [[0, 10]]}]})");
    c.Clip("props/Zero", R"({"length": 1, "tracks": [{"property": "AnimProbe.value", "keys": [[0, 0]]}]})");
    c.Clip("props/Ramp", R"({"length": 1, "tracks": [{"property": "AnimProbe.value", "keys": [[0, 0], [1, 10]]}]})");
}

// Automatic play is off so that each test chooses the first clip. Clips are listed with their
// folder but played by the last part of the name, so "props/Open" is played as "Open".
const char* kChest = R"([{"name": "Chest", "components": [{"type": "AnimProbe"},
    {"type": "Animation", "playAutomatically": false,
     "clips": ["props/Open", "props/Shut", "props/Ten", "props/Zero", "props/Ramp"]}],
    "children": [{"name": "Lid"}]}])";

// Loads the chest with a step of 1/16 s, which a float holds exactly: 8 steps are 0.5 s with no
// rounding. A failed load leaves the three pointers null and the reason in error, so a test has to
// check error before it touches them.
struct Chest {
    Chest() : w(0.0625f) {
        WriteChestClips(w.content);
        error = w.t.Load(kChest);
        if (error.empty()) {
            anim = w.t.Get<Animation>("Chest");
            probe = w.t.Get<AnimProbe>("Chest");
            lid = &w.t.Find("Chest/Lid")->transform();
        }
    }
    // How far the lid is from the given pitch, in degrees.
    float LidOff(float pitch) const { return Angle(lid->localRotation(), Euler(pitch, 0, 0)); }
    AnimWorld w;
    std::string error;
    Animation* anim = nullptr;
    AnimProbe* probe = nullptr;
    Transform* lid = nullptr;
};

TEST(LegacyAnimation, PlaysANamedClipToItsEndAndKeepsTheLastPose) {
    Chest c;
    ASSERT_EQ(c.error, "");
    EXPECT_FALSE(c.anim->isPlaying());
    ASSERT_TRUE(c.anim->Play("Open"));
    EXPECT_TRUE(c.anim->IsPlaying("Open"));
    c.w.t.Step(4);
    // Four steps are 0.25 s, half of the clip, so the lid stands at half of -100 degrees.
    EXPECT_NEAR(c.LidOff(-50), 0, 0.05f);
    c.w.t.Step(4);
    EXPECT_NEAR(c.LidOff(-100), 0, 0.05f);
    EXPECT_FALSE(c.anim->IsPlaying("Open")) << "a clip that does not loop stops at its end";
    EXPECT_EQ(c.probe->steps, 1) << "its event at the very end fired";
    c.w.t.Step(8);
    EXPECT_NEAR(c.LidOff(-100), 0, 0.05f) << "and its last pose stays";

    c.anim->Play("Shut");
    c.w.t.Step(8);
    EXPECT_NEAR(c.LidOff(0), 0, 0.05f);
    c.anim->Play("Open");
    c.w.t.Step(2);
    c.anim->Stop();
    EXPECT_FALSE(c.anim->isPlaying());
    const Quaternion stopped = c.lid->localRotation();
    c.w.t.Step(4);
    EXPECT_EQ(c.lid->localRotation(), stopped) << "Stop leaves the pose where it was";

    Log::ClearCaptured();
    EXPECT_FALSE(c.anim->Play("Nope"));
    EXPECT_TRUE(Log::Contains("Play: no clip 'Nope'"));
}

TEST(LegacyAnimation, WrapModesDecideWhatHappensAtTheEnd) {
    struct Case {
        WrapMode wrap;
        float seconds;
        bool playing;
        float value;  // of the 0..10 ramp over 1 s
    };
    // At 1.25 s the ramp is a quarter second past its end. Loop starts again and reads 2.5,
    // PingPong runs back from 10 and reads 7.5, and ClampForever holds 10 while still counting as
    // playing. Default acts like Once here, as the clip asks for no loop.
    const Case cases[] = {
        {WrapMode::Default, 1.25f, false, 10}, {WrapMode::Once, 1.25f, false, 10},
        {WrapMode::Loop, 1.25f, true, 2.5f},   {WrapMode::PingPong, 1.25f, true, 7.5f},
        {WrapMode::ClampForever, 1.25f, true, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(EnumNames<WrapMode>::names[int(k.wrap)]);
        Chest c;
        ASSERT_EQ(c.error, "");
        c.anim->State("Ramp")->wrapMode = k.wrap;
        c.anim->Play("Ramp");
        c.w.t.StepSeconds(k.seconds);
        EXPECT_EQ(c.anim->IsPlaying("Ramp"), k.playing);
        EXPECT_NEAR(c.probe->value, k.value, 1e-4);
    }
}

TEST(LegacyAnimation, PerClipSpeedAndCrossFadeWeights) {
    Chest c;
    ASSERT_EQ(c.error, "");
    c.anim->State("Ramp")->speed = 2;
    c.anim->Play("Ramp");
    // 0.25 s at double speed is 0.5 s of the ramp, so the value is 5.
    c.w.t.Step(4);
    EXPECT_NEAR(c.probe->value, 5, 1e-4) << "twice as fast";

    c.anim->Play("Zero");
    // One frame lets Zero take over the value from the ramp, so the fade starts from 0.
    c.w.t.Step();
    c.anim->CrossFade("Ten", 0.5f);
    c.w.t.Step(4);
    // After 4 of the fade's 8 frames both weights are 0.5, and 0.5 * 0 + 0.5 * 10 gives 5.
    EXPECT_NEAR(c.probe->value, 5, 1e-4) << "halfway through the fade the weights are equal";
    EXPECT_TRUE(c.anim->IsPlaying("Zero"));
    c.w.t.Step(4);
    EXPECT_NEAR(c.probe->value, 10, 1e-4);
    EXPECT_FALSE(c.anim->IsPlaying("Zero")) << "a clip faded out stops";
    EXPECT_TRUE(c.anim->IsPlaying("Ten"));
}

TEST(LegacyAnimation, DefaultClipPlaysWhenTheObjectBecomesActive) {
    AnimWorld w(0.0625f);
    WriteChestClips(w.content);
    ASSERT_EQ(w.t.Load(R"([{"name": "Chest", "active": false,
        "components": [{"type": "AnimProbe"}, {"type": "Animation", "clip": "props/Open"}], "children": [{"name": "Lid"}]}])"),
              "");
    // The argument true includes inactive objects, which the chest still is at this point.
    Animation* anim = w.t.world.FindObjectsOfType<Animation>(true).front();
    EXPECT_FALSE(anim->isPlaying());
    anim->gameObject().SetActive(true);
    EXPECT_TRUE(anim->IsPlaying("Open"));
    w.t.Step(8);
    EXPECT_NEAR(Angle(w.t.Find("Chest/Lid")->transform().localRotation(), Euler(-100, 0, 0)), 0, 0.05f);
}

}  // namespace
}  // namespace quill
