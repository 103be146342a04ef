// Playback timing on the null path: sources start, keep time on the game clock and end.
#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "tests/engine/audio/tone.h"

namespace quill {
namespace {

using testing_audio::AddSpeaker;
using testing_audio::Tone;

constexpr int kFps = 60;

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AudioDevice::output(), AudioOutput::Null); }
    TestWorld t{1.0f / kFps};
};

struct PitchCase {
    float pitch;
    int framesToEnd;  // a 1 s clip at 60 frames per second
};

TEST_F(PlaybackTest, ClipEndsAfterItsLengthOverPitch) {
    for (const PitchCase c : {PitchCase{1, 60}, PitchCase{2, 30}, PitchCase{0.5f, 120}, PitchCase{1.5f, 40}}) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch));
        TestWorld w(1.0f / kFps);
        AudioSource* s = AddSpeaker(w);
        s->clip = Tone(1.0f);
        s->pitch = c.pitch;
        s->Play();  // between frames: first heard in the next frame's mix
        EXPECT_TRUE(s->isPlaying());
        w.Step(c.framesToEnd / 2 + 1);
        EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
        w.Step(c.framesToEnd / 2 - 1);
        EXPECT_TRUE(s->isPlaying()) << "ended a frame early";
        w.Step(1);
        EXPECT_FALSE(s->isPlaying()) << "still playing a frame after the end";
        EXPECT_EQ(s->time(), 0.0f);
    }
}

TEST_F(PlaybackTest, PlayRestartsTheOneVoiceAndOneShotsOverlap) {
    AudioSource* s = AddSpeaker(t);
    s->clip = Tone(1.0f);
    s->Play();
    t.Step(18);  // 0.3 s
    s->Play();   // a footstep cuts the previous one
    EXPECT_EQ(s->time(), 0.0f);
    EXPECT_EQ(s->voiceCount(), 1);
    t.Step(54);  // 0.9 s after the restart, 1.2 s in all
    EXPECT_TRUE(s->isPlaying());
    t.Step(7);
    EXPECT_FALSE(s->isPlaying());

    const Asset<AudioClip> shot = Tone(1.0f, 8000, 880, 1, "shot");
    s->PlayOneShot(shot);
    t.Step(18);
    s->PlayOneShot(shot, 0.5f);
    s->Play();  // the Play voice does not cut one-shots
    EXPECT_EQ(s->voiceCount(), 3);
    EXPECT_TRUE(s->isPlaying());
    t.Step(43);  // 1.01 s after the first shot
    EXPECT_EQ(s->voiceCount(), 2);
    t.Step(18);  // the second shot and the Play voice end together
    EXPECT_EQ(s->voiceCount(), 0);

    const auto& started = AudioSystem::Of(t.world).started();
    ASSERT_GE(started.size(), 5u);
    EXPECT_EQ(started[started.size() - 3].clip, "shot");
    EXPECT_TRUE(started[started.size() - 3].oneShot);
    EXPECT_EQ(started.back().clip, "tone");
    EXPECT_EQ(started.back().object, "Speaker");
}

TEST_F(PlaybackTest, TimeScaleZeroKeepsSoundsGoingButPitchZeroHoldsThem) {
    AudioSource* s = AddSpeaker(t);
    s->clip = Tone(1.0f);
    Time::setTimeScale(0);
    s->Play();
    t.Step(31);
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
    EXPECT_EQ(t.world.time.time, 0.0);
    EXPECT_NEAR(AudioSettings::dspTime(), t.world.time.unscaledTime, 1e-9) << "the audio clock stalls with the time scale";

    s->pitch = Time::timeScale();  // what the game does with its effect sources
    t.Step(30);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
    s->pitch = 1;
    t.Step(29);
    EXPECT_TRUE(s->isPlaying());
    t.Step(2);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(PlaybackTest, PauseStopLoopAndDisable) {
    AudioSource* s = AddSpeaker(t);
    s->clip = Tone(1.0f);
    s->loop = true;
    s->Play();
    t.Step(151);  // 2.5 s of a 1 s loop
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);

    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    t.Step(30);
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
    s->UnPause();
    t.Step(6);
    EXPECT_NEAR(s->time(), 0.6f, 1e-3f);
    s->setTime(0.25f);
    EXPECT_NEAR(s->time(), 0.25f, 1e-6f);

    s->PlayOneShot(s->clip);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->voiceCount(), 0);

    // Deactivating the object stops it; activating a play-on-awake source starts it again.
    s->playOnAwake = true;
    s->Play();
    s->gameObject().SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->gameObject().SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    t.world.Destroy(&s->gameObject());
    t.Step();
    EXPECT_EQ(AudioSystem::Of(t.world).voiceCount(), 0u);
}

TEST_F(PlaybackTest, ScheduledPlayWaitsForTheAudioClock) {
    AudioSource* a = AddSpeaker(t, R"({ "name": "Second", "components": [ { "type": "AudioSource", "playOnAwake": false } ] })");
    AudioSource* b = t.Get<AudioSource>("Second");
    a->clip = b->clip = Tone(0.25f);
    t.Step(6);
    const double now = AudioSettings::dspTime();
    EXPECT_NEAR(now, 0.1, 1e-6);

    // The weapon's automatic fire: two sources alternate, each shot scheduled 0.1 s apart.
    a->PlayScheduled(now + 0.1);
    b->PlayScheduled(now + 0.2);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->voiceCount(), 0) << "sounding before its time";
    t.Step(5);
    EXPECT_EQ(a->voiceCount(), 0);
    t.Step(1);
    EXPECT_EQ(a->voiceCount(), 1);
    EXPECT_EQ(b->voiceCount(), 0);
    t.Step(6);
    EXPECT_EQ(b->voiceCount(), 1);
    EXPECT_EQ(a->voiceCount(), 1);
    const auto& started = AudioSystem::Of(t.world).started();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NEAR(started[1].dspTime - started[0].dspTime, 0.1, 1e-6);

    // A time already past plays at once; a new schedule silences the voice until then.
    a->PlayScheduled(0);
    EXPECT_EQ(a->voiceCount(), 1);
    EXPECT_EQ(a->time(), 0.0f);
    a->PlayDelayed(0.5f);
    EXPECT_EQ(a->voiceCount(), 0);
    t.Step(29);
    EXPECT_EQ(a->voiceCount(), 0);
    t.Step(1);
    EXPECT_EQ(a->voiceCount(), 1);
}

TEST_F(PlaybackTest, DisabledOrEmptySourcesDoNotPlay) {
    AudioSource* s = AddSpeaker(t);
    s->Play();  // no clip
    EXPECT_FALSE(s->isPlaying());
    s->clip = Tone(1.0f);
    s->setEnabled(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(Log::Contains("AudioSource on 'Speaker' cannot play while it is disabled"));
}

struct RolloffCase {
    AudioRolloffMode mode;
    float distance, gain;
};

TEST(Rolloff, InverseDistanceClampedAtTheMinimumAndLinearToTheMaximum) {
    const RolloffCase cases[] = {
        {AudioRolloffMode::Logarithmic, 0.0f, 1.0f},   {AudioRolloffMode::Logarithmic, 2.0f, 1.0f},
        {AudioRolloffMode::Logarithmic, 4.0f, 0.5f},   {AudioRolloffMode::Logarithmic, 20.0f, 0.1f},
        {AudioRolloffMode::Logarithmic, 500.0f, 0.02f}, {AudioRolloffMode::Linear, 1.5f, 1.0f},
        {AudioRolloffMode::Linear, 51.0f, 0.5f},       {AudioRolloffMode::Linear, 100.0f, 0.0f},
        {AudioRolloffMode::Linear, 200.0f, 0.0f},
    };
    for (const RolloffCase& c : cases) {
        const bool log = c.mode == AudioRolloffMode::Logarithmic;
        SCOPED_TRACE(std::string(log ? "logarithmic" : "linear") + " at " + std::to_string(c.distance));
        EXPECT_NEAR(RolloffGain(c.mode, 2.0f, 100.0f, c.distance), c.gain, 1e-5f);
    }
}

TEST(SourcePlacement, BlendsBetweenHeardEverywhereAndPlacedByTheListener) {
    TestWorld t;
    AudioSource* s = AddSpeaker(t, R"({ "name": "Ears", "transform": { "position": [0, 0, 10], "rotation": [0, 90, 0] },
                                        "components": [ { "type": "AudioListener" } ] })");
    s->transform().setPosition({0, 0, 14});  // 4 m in front of the listener's old forward
    s->volume = 0.8f;
    AudioSystem& audio = AudioSystem::Of(t.world);

    s->spatialBlend = 0;
    AudioSystem::Placement p = audio.Place(*s, 0.5f);
    EXPECT_FLOAT_EQ(p.gain, 0.4f);
    EXPECT_EQ(p.direction, Vector3(0, 0, 0));

    // The listener faces +x, so +z in the world is on its left.
    s->spatialBlend = 1;
    p = audio.Place(*s, 1);
    EXPECT_FLOAT_EQ(p.gain, 0.2f);
    EXPECT_NEAR(p.direction.x, -1, 1e-5f);
    EXPECT_NEAR(p.direction.z, 0, 1e-5f);
    EXPECT_EQ(p.spread, 0);

    s->spatialBlend = 0.5f;
    p = audio.Place(*s, 1);
    EXPECT_FLOAT_EQ(p.gain, 0.5f);  // halfway between 0.8 and 0.2
    EXPECT_GT(p.spread, 0);

    s->mute = true;
    EXPECT_EQ(audio.Place(*s, 1).gain, 0);
}

}  // namespace
}  // namespace quill
