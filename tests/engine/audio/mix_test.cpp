// What OpenAL really mixes, rendered through the loopback device: muting, distance, direction,
// one-shot volumes, pitch and held sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "tests/engine/audio/tone.h"

namespace quill {
namespace {

using testing_audio::AddSpeaker;
using testing_audio::Tone;

constexpr int kRate = 48000;
constexpr int kFps = 60;  // 800 output frames per game frame

struct Levels {
    double left = 0, right = 0;
    double peak = 0;
};

Levels Measure(const std::vector<float>& mix) {
    Levels l;
    const size_t frames = mix.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        l.left += double(mix[2 * i]) * mix[2 * i];
        l.right += double(mix[2 * i + 1]) * mix[2 * i + 1];
        l.peak = std::max({l.peak, double(std::fabs(mix[2 * i])), double(std::fabs(mix[2 * i + 1]))});
    }
    if (frames) l.left = std::sqrt(l.left / frames), l.right = std::sqrt(l.right / frames);
    return l;
}

class MixTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioDevice::OpenLoopback(kRate)); }
    void TearDown() override { AudioDevice::Close(); }

    // Lets gain changes settle for a frame, then mixes frames and measures them.
    Levels Listen(TestWorld& t, int frames = 6) {
        t.Step();
        AudioDevice::StartCapture();
        t.Step(frames);
        return Measure(AudioDevice::TakeCapture());
    }
};

TEST_F(MixTest, MutingTheListenerSilencesEverySound) {
    TestWorld t(1.0f / kFps);
    AudioSource* music = AddSpeaker(t, R"({ "name": "Far", "transform": { "position": [3, 0, 0] },
        "components": [ { "type": "AudioSource", "playOnAwake": false, "spatialBlend": 1 } ] },
        { "name": "Camera", "components": [ { "type": "AudioListener" } ] })");
    AudioSource* far = t.Get<AudioSource>("Far");
    music->clip = Tone(2.0f, kRate);
    music->loop = true;
    music->Play();
    far->PlayOneShot(Tone(2.0f, kRate, 660));
    const Levels on = Listen(t);
    EXPECT_GT(on.left, 0.05);
    EXPECT_GT(on.right, 0.05);

    AudioListener::setVolume(0);
    const Levels off = Listen(t);
    EXPECT_EQ(off.peak, 0.0) << "something still sounds with the listener muted";
    EXPECT_TRUE(music->isPlaying()) << "muting must not stop sounds";

    AudioListener::setVolume(1);
    EXPECT_NEAR(Listen(t).right, on.right, on.right * 0.05);
}

TEST_F(MixTest, DistanceAndDirectionFollowTheListener) {
    TestWorld t(1.0f / kFps);
    AudioSource* s = AddSpeaker(t, R"({ "name": "Camera", "components": [ { "type": "AudioListener" } ] })");
    s->clip = Tone(2.0f, kRate);
    s->loop = true;
    s->spatialBlend = 1;
    s->Play();
    auto at = [&](Vector3 p) {
        s->transform().setPosition(p);
        return Listen(t);
    };

    // To the right of a listener facing +z; inverse distance, full volume inside minDistance.
    const Levels near = at({0.5f, 0, 0});
    const Levels one = at({1, 0, 0});
    const Levels four = at({4, 0, 0});
    EXPECT_GT(one.right, 20 * one.left);
    EXPECT_NEAR(near.right / one.right, 1.0, 0.02);
    EXPECT_NEAR(one.right / four.right, 4.0, 0.08);

    s->rolloffMode = AudioRolloffMode::Linear;
    s->maxDistance = 7;
    EXPECT_NEAR(at({4, 0, 0}).right / one.right, 0.5, 0.02);
    EXPECT_EQ(at({8, 0, 0}).peak, 0.0);

    // Turned to face +x, the same side of the world is now in front, and +z is on the left.
    t.Find("Camera")->transform().setRotation(Euler(0, 90, 0));
    const Levels ahead = at({1, 0, 0});
    EXPECT_NEAR(ahead.left / ahead.right, 1.0, 0.05);
    const Levels left = at({0, 0, 1});
    EXPECT_GT(left.left, 20 * left.right) << "the z axis is mirrored on the way to OpenAL";
}

// Stereo cannot tell front from back; a 5.1 mix can, and shows the handedness at the boundary.
TEST(SurroundMix, AheadIsInFrontAndBehindIsAtTheBack) {
    ASSERT_TRUE(AudioDevice::OpenLoopback(kRate, 6));
    TestWorld t(1.0f / kFps);
    AudioSource* s = AddSpeaker(t, R"({ "name": "Camera", "transform": { "rotation": [0, 180, 0] },
                                        "components": [ { "type": "AudioListener" } ] })");
    s->clip = Tone(2.0f, kRate);
    s->loop = true;
    s->spatialBlend = 1;
    s->Play();
    auto frontAndBack = [&](Vector3 p) {
        s->transform().setPosition(p);
        t.Step();
        AudioDevice::StartCapture();
        t.Step(6);
        const std::vector<float> mix = AudioDevice::TakeCapture();
        double front = 0, back = 0;
        for (size_t i = 0; i + 6 <= mix.size(); i += 6) {
            for (int c : {0, 1, 2}) front += double(mix[i + c]) * mix[i + c];
            for (int c : {4, 5}) back += double(mix[i + c]) * mix[i + c];
        }
        return std::pair{front, back};
    };
    // The listener faces -z in the world.
    const auto [aheadFront, aheadBack] = frontAndBack({0, 0, -2});
    EXPECT_GT(aheadFront, 10 * aheadBack);
    const auto [behindFront, behindBack] = frontAndBack({0, 0, 2});
    EXPECT_GT(behindBack, 10 * behindFront);
    AudioDevice::Close();
}

TEST_F(MixTest, OneShotsOverlapAndScaleWithTheSourceVolume) {
    TestWorld t(1.0f / kFps);
    AudioSource* s = AddSpeaker(t);
    const Asset<AudioClip> shot = Tone(1.0f, kRate);
    s->clip = shot;
    s->Play();
    const double one = Listen(t, 3).left;
    ASSERT_GT(one, 0.05);

    s->Play();
    s->Play();  // restarts: still one voice
    EXPECT_NEAR(Listen(t, 3).left / one, 1.0, 0.02);

    s->Stop();
    s->PlayOneShot(shot);
    s->PlayOneShot(shot);  // two in phase: twice the amplitude
    EXPECT_NEAR(Listen(t, 3).left / one, 2.0, 0.04);

    s->Stop();
    s->volume = 0.5f;
    s->PlayOneShot(shot, 0.5f);
    EXPECT_NEAR(Listen(t, 3).left / one, 0.25, 0.01);
    s->volume = 1;  // one-shots follow later changes of the source volume
    EXPECT_NEAR(Listen(t, 3).left / one, 0.5, 0.01);
}

TEST_F(MixTest, PitchTwoEndsInHalfTheTimeAndPitchZeroHolds) {
    TestWorld t(1.0f / kFps);
    AudioSource* s = AddSpeaker(t);
    s->clip = Tone(1.0f, kRate);
    s->pitch = 2;
    AudioDevice::StartCapture();
    s->Play();
    t.Step(kFps);
    const std::vector<float> mix = AudioDevice::TakeCapture();
    size_t last = 0;
    for (size_t i = 0; i < mix.size(); ++i)
        if (mix[i] != 0) last = i / 2;
    EXPECT_NEAR(double(last) / kRate, 0.5, 1.0 / kFps) << "the mix ran at another speed";
    EXPECT_FALSE(s->isPlaying());

    s->pitch = 1;
    s->Play();
    t.Step(6);
    s->pitch = 0;  // the time scale of a frozen game
    const Levels held = Listen(t, 12);
    EXPECT_EQ(held.peak, 0.0) << "a pitch of 0 must hold the sound";
    EXPECT_TRUE(s->isPlaying());
    s->pitch = 1;
    EXPECT_GT(Listen(t, 3).left, 0.05);
}

}  // namespace
}  // namespace quill
