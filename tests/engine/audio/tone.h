// Test clips made in code and small helpers shared by the audio tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "tests/support/test_world.h"

namespace quill::testing_audio {

// A sine tone of amplitude 0.5.
inline Asset<AudioClip> Tone(float seconds, int frequency = 8000, float hz = 440, int channels = 1,
                             const std::string& name = "tone") {
    const int frames = int(std::lround(seconds * frequency));
    std::vector<int16_t> data(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i) * channels + c] = int16_t(std::lround(16383 * std::sin(2 * M_PI * hz * i / frequency)));
    return {name, AudioClip::Create(name, channels, frequency, std::move(data))};
}

// A world with one silent source on an object called Speaker (and any extra objects).
inline AudioSource* AddSpeaker(TestWorld& t, const std::string& extra = "") {
    const std::string error = t.Load(R"([{ "name": "Speaker", "components": [ { "type": "AudioSource", "playOnAwake": false } ] })" +
                                     (extra.empty() ? "" : ", " + extra) + "]");
    if (!error.empty()) ADD_FAILURE() << error;
    return t.Get<AudioSource>("Speaker");
}

}  // namespace quill::testing_audio
