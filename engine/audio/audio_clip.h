// Sound clips: PCM samples read from WAV files and found by name in the sound directories.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class AudioClip {
public:
    std::string name;
    int channels = 1;          // 1 mono, 2 stereo
    int frequency = 44100;     // samples per second per channel, > 0
    std::vector<int16_t> data; // interleaved when stereo

    // Sample frames per channel.
    int samples() const { return channels > 0 ? int(data.size() / size_t(channels)) : 0; }
    // Seconds at pitch 1.
    float length() const { return frequency > 0 ? float(samples()) / float(frequency) : 0.0f; }

    // A clip made in code (tests, generated tones).
    static std::shared_ptr<const AudioClip> Create(std::string name, int channels, int frequency,
                                                   std::vector<int16_t> data);
    // Decodes a RIFF/WAVE file: 8, 16, 24 or 32-bit integer or 32/64-bit float PCM, mono or
    // stereo. label names the file in errors.
    static std::shared_ptr<const AudioClip> FromWav(std::string_view bytes, const std::string& label,
                                                    std::string& error);
};

// Where a clip called NAME is looked for, in order: CONTENT/sounds/NAME.wav, then the
// sounds the build generates.
std::vector<std::string> SoundDirectories(const std::string& contentDir);
// The asset loader behind Asset<AudioClip> fields.
std::shared_ptr<const AudioClip> LoadAudioClip(const std::string& name, const std::string& contentDir,
                                               std::string& error);

}  // namespace quill
