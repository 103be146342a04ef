// The OpenAL device and context, its pools of sources and buffers, and the start-up step
// that opens it for the game.
#include "engine/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"

namespace quill {
namespace {

// Keeps the process's one OpenAL output in a single DeviceState and lends out its sources and
// buffers. Open and OpenLoopback each close what was open, get a device and share AttachContext;
// Close returns to the null path. Sources are borrowed with AcquireSource and given back with
// ReleaseSource along with the generation they came from, and Buffer uploads a clip on first use.
// In loopback mode RenderLoopback mixes on demand and, while capturing, appends to the capture.
// WriteAudioSummary reports from the same state.
struct BufferEntry {
    // Weak, so the cache does not keep a clip alive; Buffer locks it to tell a live clip from a
    // new one at the same address.
    std::weak_ptr<const AudioClip> clip;
    ALuint name = 0;
};

struct DeviceState {
    AudioOutput output = AudioOutput::Null;
    AudioOutput played = AudioOutput::Null;  // the last output opened, for the run summary
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    uint64_t generation = 1;
    int frequency = 48000;
    int channels = 2;
    bool sourceRadius = false;
    bool paused = false;
    // Set at the first report and not reset by Close, so repeated failed opens warn once per
    // process.
    bool failureLogged = false;
    std::vector<ALuint> freeSources;
    std::vector<ALuint> allSources;
    bool sourcesExhausted = false;
    std::map<const AudioClip*, BufferEntry> buffers;
    // loopback
    LPALCRENDERSAMPLESSOFT render = nullptr;
    double pendingFrames = 0;
    bool capturing = false;
    std::vector<float> capture;
    std::vector<float> scratch;
};

DeviceState& S() {
    static DeviceState s;
    return s;
}

// ALSA and OpenAL write several lines to stderr when there is no card; the game reports the
// missing device in one line of its own instead.
class QuietStderr {
public:
    QuietStderr() {
        if (std::getenv("ALSOFT_LOGLEVEL")) return;  // someone wants OpenAL's own lines
        std::fflush(stderr);
        // File descriptor 2 is redirected for the whole process, so lines written directly by C
        // libraries are silenced too; saved_ keeps the way back.
        saved_ = dup(2);
        const int devnull = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && devnull >= 0) dup2(devnull, 2);
        if (devnull >= 0) close(devnull);
    }
    ~QuietStderr() {
        // Nothing was redirected when the variable was set or dup failed.
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

private:
    int saved_ = -1;
};

std::string AlcErrorName(ALCenum e) {
    switch (e) {
        case ALC_INVALID_DEVICE: return "invalid device";
        case ALC_INVALID_CONTEXT: return "invalid context";
        case ALC_INVALID_ENUM: return "invalid enum";
        case ALC_INVALID_VALUE: return "invalid value";
        case ALC_OUT_OF_MEMORY: return "out of memory";
        default: return "error " + std::to_string(e);
    }
}

// Expects s.device to be open. On failure it leaves the device open, so the caller can read its
// error and must close it.
bool AttachContext(const ALCint* attributes) {
    DeviceState& s = S();
    s.context = alcCreateContext(s.device, attributes);
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        if (s.context) alcDestroyContext(s.context);
        s.context = nullptr;
        return false;
    }
    // Every source is placed relative to the listener with the game's own distance gain.
    alDistanceModel(AL_NONE);
    s.sourceRadius = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS");
    ALCint rate = 0;
    alcGetIntegerv(s.device, ALC_FREQUENCY, 1, &rate);
    if (rate > 0) s.frequency = rate;
    // Counted only once the context is usable; names held from before no longer match.
    ++s.generation;
    return true;
}

void ReportNoDevice(const std::string& what) {
    DeviceState& s = S();
    if (s.failureLogged) return;
    s.failureLogged = true;
    Log::Warning("audio: " + what + "; the game plays silently");
}

}  // namespace

bool AudioDevice::Open() {
    Close();
    DeviceState& s = S();
    std::string name;
    {
        // The scope ends before any report, so stderr is back when ReportNoDevice logs.
        QuietStderr quiet;
        const ALCchar* n = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
        name = n ? n : "";
        s.device = alcOpenDevice(nullptr);
    }
    if (!s.device) {
        ReportNoDevice(name.empty() ? std::string("no sound device") : "cannot open the sound device '" + name + "'");
        return false;
    }
    if (!AttachContext(nullptr)) {
        // Read before alcCloseDevice, since the error belongs to the device.
        const ALCenum e = alcGetError(s.device);
        alcCloseDevice(s.device);
        s.device = nullptr;
        ReportNoDevice("cannot use the sound device '" + name + "' (" + AlcErrorName(e) + ")");
        return false;
    }
    s.output = s.played = AudioOutput::Speakers;
    return true;
}

bool AudioDevice::OpenLoopback(int frequency, int channels) {
    Close();
    DeviceState& s = S();
    // Close has already run, so a refused channel count still leaves the null path.
    if (channels != 2 && channels != 6) {
        Log::Error("audio: a loopback mix has 2 or 6 channels, not " + std::to_string(channels));
        return false;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !s.render) {
        Log::Error("audio: this OpenAL has no loopback device");
        return false;
    }
    s.device = open(nullptr);
    if (!s.device) {
        Log::Error("audio: cannot open the loopback device");
        return false;
    }
    // Float samples with no head-related filtering and no limiter, so levels are exact.
    const ALCint layout = channels == 6 ? ALC_5POINT1_SOFT : ALC_STEREO_SOFT;
    // Attribute and value pairs closed by a single 0. RenderLoopback relies on the float type and
    // on the channel layout when it sizes its buffer.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, layout, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, frequency, ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    if (!AttachContext(attributes)) {
        alcCloseDevice(s.device);
        s.device = nullptr;
        Log::Error("audio: cannot create the loopback context");
        return false;
    }
    s.output = s.played = AudioOutput::Loopback;
    s.channels = channels;
    s.pendingFrames = 0;
    return true;
}

void AudioDevice::Close() {
    DeviceState& s = S();
    if (!s.device) return;
    // Order matters: a buffer attached to a source cannot be deleted, so sources are stopped,
    // detached and deleted first, and all of it happens while the context is still current.
    if (!s.allSources.empty()) {
        for (ALuint src : s.allSources) alSourceStop(src);
        for (ALuint src : s.allSources) alSourcei(src, AL_BUFFER, 0);
        alDeleteSources(ALsizei(s.allSources.size()), s.allSources.data());
    }
    for (auto& [clip, entry] : s.buffers) alDeleteBuffers(1, &entry.name);
    s.buffers.clear();
    s.allSources.clear();
    s.freeSources.clear();
    s.sourcesExhausted = false;
    // A context has to be released as current before it is destroyed, and destroyed before its
    // device is closed.
    alcMakeContextCurrent(nullptr);
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.render = nullptr;
    s.output = AudioOutput::Null;
    s.paused = false;
    // Makes ReleaseSource ignore names handed out before this point.
    ++s.generation;
}

AudioOutput AudioDevice::output() { return S().output; }
int AudioDevice::frequency() { return S().frequency; }
int AudioDevice::channels() { return S().channels; }
uint64_t AudioDevice::generation() { return S().generation; }
bool AudioDevice::hasSourceRadius() { return S().sourceRadius; }

void AudioDevice::StartCapture() {
    S().capturing = true;
    S().capture.clear();
}

std::vector<float> AudioDevice::TakeCapture() {
    std::vector<float> out;
    // Swapping hands over the samples and leaves an empty capture; capturing itself stays on.
    out.swap(S().capture);
    return out;
}

void AudioDevice::RenderLoopback(double seconds) {
    DeviceState& s = S();
    if (s.output != AudioOutput::Loopback || seconds <= 0) return;
    // Whole frames only; the remainder carries over so the mix keeps pace with the clock.
    s.pendingFrames += seconds * s.frequency;
    // At 48000 Hz, 0.0167 seconds is 801.6 frames: 801 are mixed and 0.6 waits, so the next equal
    // step reaches 802.2 and mixes 802.
    const auto frames = ALCsizei(std::floor(s.pendingFrames));
    if (frames <= 0) return;
    s.pendingFrames -= frames;
    s.scratch.resize(size_t(frames) * size_t(s.channels));
    s.render(s.device, s.scratch.data(), frames);
    if (s.capturing) s.capture.insert(s.capture.end(), s.scratch.begin(), s.scratch.end());
}

void AudioDevice::SetPaused(bool paused) {
    DeviceState& s = S();
    // Loopback mixes only when asked, so it has nothing to hold still.
    if (s.output != AudioOutput::Speakers || paused == s.paused) return;
    static auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(nullptr, "alcDevicePauseSOFT"));
    static auto resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(nullptr, "alcDeviceResumeSOFT"));
    if (!pause || !resume) return;
    s.paused = paused;
    if (paused) pause(s.device);
    else resume(s.device);
}

uint32_t AudioDevice::AcquireSource() {
    DeviceState& s = S();
    if (!s.device) return 0;
    if (s.freeSources.empty()) {
        if (s.sourcesExhausted) return 0;
        // Clears an error left by earlier calls, so the check below judges alGenSources alone.
        alGetError();
        ALuint src = 0;
        alGenSources(1, &src);
        if (alGetError() != AL_NO_ERROR || src == 0) {
            // Stops further attempts and repeated warnings until Close; released sources can still
            // be handed out again.
            s.sourcesExhausted = true;
            Log::Warning("audio: the device has no more voices (" + std::to_string(s.allSources.size()) +
                         "); further sounds keep time but are not heard");
            return 0;
        }
        s.allSources.push_back(src);
        s.freeSources.push_back(src);
    }
    const ALuint src = s.freeSources.back();
    s.freeSources.pop_back();
    // Set on each hand-out. Other properties, such as gain and pitch, keep the values of the
    // previous user.
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(src, AL_ROLLOFF_FACTOR, 0);
    return src;
}

void AudioDevice::ReleaseSource(uint32_t source, uint64_t generation) {
    DeviceState& s = S();
    // After a reopen the same number may name a different source, so a stale generation must not
    // touch it; Close has already deleted the old one.
    if (!source || generation != s.generation || !s.device) return;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    s.freeSources.push_back(source);
}

uint32_t AudioDevice::Buffer(const std::shared_ptr<const AudioClip>& clip) {
    DeviceState& s = S();
    if (!s.device || !clip || clip->data.empty()) return 0;
    auto it = s.buffers.find(clip.get());
    if (it != s.buffers.end()) {
        // An expired weak pointer locks to null, which cannot equal the non-null clip.
        if (it->second.clip.lock() == clip) return it->second.name;
        // A clip that died and whose address was reused: no source plays the old buffer.
        alDeleteBuffers(1, &it->second.name);
        s.buffers.erase(it);
    }
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    alBufferData(name, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->data.data(),
                 ALsizei(clip->data.size() * sizeof(int16_t)), clip->frequency);
    // A failed load is not cached, so the next call tries again.
    if (alGetError() != AL_NO_ERROR) {
        if (name) alDeleteBuffers(1, &name);
        Log::Once(LogLevel::Error, "audio: cannot load clip '" + clip->name + "' into the device");
        return 0;
    }
    s.buffers[clip.get()] = {clip, name};
    return name;
}

// Written after the device closed: it reports the output the run had.
void WriteAudioSummary(World& world, Json& summary) {
    static const char* names[] = {"null", "speakers", "loopback"};
    // Uses played because Close resets output to Null. The names array follows the order of
    // AudioOutput.
    Json audio = {{"output", names[int(S().played)]}};
    if (const AudioSystem* system = world.FindSystem<AudioSystem>()) {
        audio["started"] = system->startedCount();
        audio["voices"] = system->voiceCount();
    }
    summary["audio"] = audio;
}

}  // namespace quill
