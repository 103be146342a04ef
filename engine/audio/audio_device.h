// The sound output of the process: the default OpenAL device, a loopback device that mixes on
// demand (tests), or the null path when there is no sound card (headless runs, CI).
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace quill {

class AudioClip;
class World;

enum class AudioOutput {
    Null,      // nothing mixes; sources still keep time on the game clock
    Speakers,  // the default device, mixing in real time
    Loopback,  // mixes exactly the frames the game advances, into a capture buffer
};

class AudioDevice {
public:
    // Opens the default device. When there is none, logs one line and stays on the null path.
    static bool Open();
    // Opens a loopback device: float samples at frequency, stereo or 5.1 (channels 2 or 6:
    // front left, front right, centre, bass, rear left, rear right), mixed frame by frame as
    // the world steps. Works without a sound card.
    static bool OpenLoopback(int frequency = 48000, int channels = 2);
    // Back to the null path; sources keep playing in time and re-attach if a device opens.
    static void Close();

    static AudioOutput output();
    static bool mixing() { return output() != AudioOutput::Null; }
    // Output sample rate (the nominal 48000 on the null path).
    static int frequency();
    // Bumped on every open and close, so holders of OpenAL names can tell theirs went stale.
    static uint64_t generation();

    static int channels();  // of the loopback mix
    // Loopback capture: interleaved floats of every frame mixed since StartCapture.
    static void StartCapture();
    static std::vector<float> TakeCapture();
    // Mixes seconds of output into the capture (the audio system calls it each frame).
    static void RenderLoopback(double seconds);

    // Holds the output still while the game stands still (window out of focus).
    static void SetPaused(bool paused);

    // --- for the audio system: OpenAL names tied to the current generation ---
    // A free source, or 0 when the device has none left.
    static uint32_t AcquireSource();
    static void ReleaseSource(uint32_t source, uint64_t generation);
    // The buffer holding the clip's samples, made on first use; 0 on failure.
    static uint32_t Buffer(const std::shared_ptr<const AudioClip>& clip);
    // Whether sources can be widened towards 2D (a spread radius).
    static bool hasSourceRadius();
};

// "audio": the output the run had, sounds started and voices in use.
void WriteAudioSummary(World& world, nlohmann::json& summary);

}  // namespace quill
