// Opening the sound device: without one the game says so in one line and plays on silently.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "tests/engine/audio/tone.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// OpenAL reads its drivers once per process, so the missing card is tried in a fresh one: an
// ALSA device that does not exist, which makes ALSA and OpenAL write their own error lines.
TEST(AudioDeviceDeathTest, NoSoundCardIsOneLogLineAndSilence) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path conf = fs::path(::testing::TempDir()) / ("quill-no-card-" + std::to_string(getpid()) + ".conf");
    std::ofstream(conf) << "[alsa]\ndevice = quill-no-such-device\n";
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "alsa", 1);
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            unsetenv("ALSOFT_LOGLEVEL");
            // What a windowed run's start-up does.
            AudioDevice::Open();
            if (AudioDevice::output() != AudioOutput::Null) std::_Exit(3);
            // Sounds still keep time and end.
            TestWorld t;
            AudioSource* s = testing_audio::AddSpeaker(t);
            s->clip = testing_audio::Tone(0.5f);
            s->Play();
            t.StepSeconds(0.4f);
            const bool midway = s->isPlaying();
            t.StepSeconds(0.2f);
            std::_Exit(midway && !s->isPlaying() ? 0 : 4);
        },
        ::testing::ExitedWithCode(0),
        "^\\[warning\\] audio: cannot open the sound device '[^']*'; the game plays silently\n$");
    fs::remove(conf);
}

TEST(AudioDevice, LoopbackOpensWithoutASoundCardAndClosesBackToNull) {
    ASSERT_TRUE(AudioDevice::OpenLoopback(44100));
    EXPECT_EQ(AudioDevice::output(), AudioOutput::Loopback);
    EXPECT_EQ(AudioSettings::outputSampleRate(), 44100);

    // A sound that began with no device is heard once one opens, and survives it closing.
    AudioDevice::Close();
    TestWorld t;
    AudioSource* s = testing_audio::AddSpeaker(t);
    s->clip = testing_audio::Tone(1.0f, 44100);
    s->Play();
    t.Step(3);
    ASSERT_TRUE(AudioDevice::OpenLoopback(44100));
    AudioDevice::StartCapture();
    t.Step(3);
    const std::vector<float> mix = AudioDevice::TakeCapture();
    EXPECT_EQ(mix.size(), 2u * 3 * 735);
    EXPECT_TRUE(std::any_of(mix.begin(), mix.end(), [](float v) { return v != 0; }));
    AudioDevice::Close();
    EXPECT_EQ(AudioDevice::output(), AudioOutput::Null);
    t.Step(3);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 8 / 60.0f, 1e-4f);  // heard from the first frame after Play
}

}  // namespace
}  // namespace quill
