// AudioSource, AudioListener and the audio clock: thin fronts over the world's audio system.
#include "engine/audio/audio_source.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace quill {

// Passes calls on the sound components to the world's AudioSystem, which keeps the voices and the
// clock; the components hold only settings. Calls that start a sound go through CanPlay first and
// use AudioSystem::Of. Stopping, pausing and querying use FindSystem and do nothing, or answer
// zero or false, when there is no system. RolloffGain stands apart as a pure function from
// distance to gain.
float RolloffGain(AudioRolloffMode mode, float minDistance, float maxDistance, float distance) {
    // The floor keeps the logarithmic division meaningful for a minDistance of 0, and hi is raised
    // so the range is never reversed.
    const float lo = std::max(minDistance, 1e-4f);
    const float hi = std::max(maxDistance, lo);
    if (mode == AudioRolloffMode::Linear) {
        // An empty range would divide by zero below, so the gain becomes a step at lo.
        if (hi <= lo) return distance <= lo ? 1.0f : 0.0f;
        // With a range of 1 to 11, distance 6 gives 1 - 5/10 = 0.5.
        return 1.0f - Clamp01((distance - lo) / (hi - lo));
    }
    // With a range of 1 to 500, distance 0.5 gives 1, distance 4 gives 0.25 and anything beyond
    // 500 stays at 0.002.
    return lo / Clamp(distance, lo, hi);
}

void AudioSource::Describe(Fields<AudioSource>& f) {
    f("clip", &AudioSource::clip)("volume", &AudioSource::volume).softRange(0, 1)("pitch", &AudioSource::pitch)
     ("loop", &AudioSource::loop)("playOnAwake", &AudioSource::playOnAwake)("mute", &AudioSource::mute)
     ("spatialBlend", &AudioSource::spatialBlend).range(0, 1)("minDistance", &AudioSource::minDistance).above(0)
     ("maxDistance", &AudioSource::maxDistance)("rolloffMode", &AudioSource::rolloffMode);
    f.operation("Play", &AudioSource::Play);
    f.operation("Stop", &AudioSource::Stop);
    f.operation("Pause", &AudioSource::Pause);
    f.operation("UnPause", &AudioSource::UnPause);
}

namespace {
bool CanPlay(const AudioSource& s) {
    if (s.isActiveAndEnabled()) return true;
    Log::Once(LogLevel::Warning, "AudioSource on '" + s.gameObject().path() + "' cannot play while it is disabled");
    return false;
}
}  // namespace

void AudioSource::Play() {
    if (CanPlay(*this)) AudioSystem::Of(world()).Play(*this, -1);
}

void AudioSource::PlayScheduled(double dspTime) {
    if (CanPlay(*this)) AudioSystem::Of(world()).Play(*this, dspTime);
}

void AudioSource::PlayDelayed(float delay) {
    if (CanPlay(*this)) {
        AudioSystem& audio = AudioSystem::Of(world());
        // Negative delays count as 0, which starts at the current clock time.
        audio.Play(*this, audio.dspTime() + std::max(0.0f, delay));
    }
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale) { PlayOneShot(oneShot.ptr, volumeScale); }

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale) {
    // Checked before CanPlay, so a missing clip is reported even on a disabled source.
    if (!oneShot) {
        Log::Once(LogLevel::Warning, "AudioSource on '" + gameObject().path() + "': PlayOneShot was given no clip");
        return;
    }
    if (CanPlay(*this)) AudioSystem::Of(world()).PlayOneShot(*this, oneShot, volumeScale);
}

void AudioSource::Stop() {
    if (AudioSystem* audio = world().FindSystem<AudioSystem>()) audio->Stop(*this);
}

void AudioSource::Pause() {
    if (AudioSystem* audio = world().FindSystem<AudioSystem>()) audio->SetPaused(*this, true);
}

void AudioSource::UnPause() {
    if (AudioSystem* audio = world().FindSystem<AudioSystem>()) audio->SetPaused(*this, false);
}

bool AudioSource::isPlaying() const {
    const AudioSystem* audio = world().FindSystem<AudioSystem>();
    return audio && audio->IsPlaying(*this);
}

float AudioSource::time() const {
    const AudioSystem* audio = world().FindSystem<AudioSystem>();
    return audio ? audio->Time(*this) : 0.0f;
}

void AudioSource::setTime(float seconds) {
    if (AudioSystem* audio = world().FindSystem<AudioSystem>()) audio->SetTime(*this, seconds);
}

int AudioSource::voiceCount() const {
    const AudioSystem* audio = world().FindSystem<AudioSystem>();
    return audio ? audio->VoiceCount(*this) : 0;
}

void AudioSource::OnEnable() {
    // Runs at each enable, so re-enabling the source calls Play again; without a clip Play is
    // skipped.
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

// Static calls go to the current world, while the enable and disable hooks use the component's
// own.
float AudioListener::volume() { return AudioSystem::Of(World::current()).listenerVolume(); }
void AudioListener::setVolume(float v) { AudioSystem::Of(World::current()).setListenerVolume(v); }
void AudioListener::OnEnable() { AudioSystem::Of(world()).AddListener(*this); }
void AudioListener::OnDisable() {
    if (AudioSystem* audio = world().FindSystem<AudioSystem>()) audio->RemoveListener(*this);
}

double AudioSettings::dspTime() { return AudioSystem::Of(World::current()).dspTime(); }
int AudioSettings::outputSampleRate() { return AudioDevice::frequency(); }


}  // namespace quill
