// Voices on the game clock and their hand-over to OpenAL.
#include "engine/audio/audio_system.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_device.h"
#include "engine/core/game_object.h"

namespace quill {
namespace {

// OpenAL refuses a pitch of 0: slower than this is held as a pause instead.
constexpr float kMinimumPitch = 0.01f;
// Length of the history in started_: Begin drops the oldest entry beyond it, while startedCount_
// goes on counting.
constexpr size_t kStartedKept = 256;

// Zero and negative pitches become 0, which stops the clock position in BeforeUpdate and pauses
// the source in Sync. A tiny positive pitch such as 0.004 is raised to 0.01 in both places, so
// position and OpenAL advance at the same rate.
float EffectivePitch(float pitch) { return pitch <= 0 ? 0.0f : std::max(pitch, kMinimumPitch); }

}  // namespace

AudioSystem::AudioSystem(World& world) : world_(world), clock_(world.time.unscaledTime) {}

AudioSystem::~AudioSystem() {
    for (auto& v : voices_) Release(*v);
}

void AudioSystem::setListenerVolume(float v) { listenerVolume_ = Clamp01(v); }

// The first active and enabled listener in list order wins; null when there is none.
const Transform* AudioSystem::ListenerTransform() const {
    for (const Ref<AudioListener>& l : listeners_)
        if (const AudioListener* listener = l.get(); listener && listener->isActiveAndEnabled()) return &listener->transform();
    return nullptr;
}

void AudioSystem::AddListener(AudioListener& listener) {
    // Removing first keeps a listener from being listed twice; adding it again moves it to the
    // back, behind the others.
    RemoveListener(listener);
    listeners_.push_back(&listener);
}

void AudioSystem::RemoveListener(AudioListener& listener) {
    std::erase_if(listeners_, [&](const Ref<AudioListener>& l) { return !l || l.get() == &listener; });
}

AudioSystem::Placement AudioSystem::Place(const AudioSource& source, float volumeScale) const {
    Placement p;
    p.gain = source.mute ? 0.0f : std::max(0.0f, source.volume * volumeScale);
    const float blend = Clamp01(source.spatialBlend);
    // A fully 2D sound skips distance altogether and keeps the default zero direction, which means
    // centred.
    if (blend <= 0) return p;
    // Without a listener this world position is used as it is, as if the listener stood unrotated
    // at the origin.
    Vector3 relative = source.transform().position();
    if (const Transform* listener = ListenerTransform())
        relative = Inverse(listener->rotation()) * (relative - listener->position());
    const float distance = glm::length(relative);
    const float attenuation = RolloffGain(source.rolloffMode, source.minDistance, source.maxDistance, distance);
    // Blends between no attenuation and full attenuation. With attenuation 0.2 and blend 0.5 the
    // factor is 1 + (0.2 - 1) * 0.5 = 0.6.
    p.gain *= 1.0f + (attenuation - 1.0f) * blend;
    // A source on top of the listener has no usable direction, and dividing by its distance could
    // give NaN, so it stays centred.
    if (distance > 1e-4f) {
        p.direction = relative / distance;
        // Grows as the blend falls: 0 at blend 1, 1 at 0.5, 3 at 0.25. Blend 0 has already
        // returned, so the division is defined.
        p.spread = blend >= 1 ? 0.0f : (1.0f - blend) / blend;
    }
    return p;
}

AudioSystem::Voice* AudioSystem::MainVoice(const AudioSource& source) {
    // One-shots are skipped. Play reuses the voice found here, which keeps a source to a single
    // main voice.
    for (auto& v : voices_)
        if (!v->oneShot && v->owner.get() == &source) return v.get();
    return nullptr;
}

const AudioSystem::Voice* AudioSystem::MainVoice(const AudioSource& source) const {
    return const_cast<AudioSystem*>(this)->MainVoice(source);
}

// Puts a voice at the start of its clip and records it. The clip must be set, since its name is
// read here. The fresh flag makes BeforeUpdate leave the position alone until AfterLateUpdate has
// run, and clearing started makes Sync stop the source and load the buffer anew, even on a replay.
void AudioSystem::Begin(Voice& v) {
    v.state = State::Playing;
    v.fresh = true;
    v.position = 0;
    v.started = false;
    v.seek = false;
    AudioSource* owner = v.owner.get();
    started_.push_back({v.clip->name, owner ? owner->gameObject().path() : std::string(), clock_, v.oneShot});
    if (started_.size() > kStartedKept) started_.pop_front();
    ++startedCount_;
}

void AudioSystem::Release(Voice& v) {
    AudioDevice::ReleaseSource(v.source, v.generation);
    v.source = 0;
    v.started = false;
}

void AudioSystem::Play(AudioSource& source, double startAt) {
    if (!source.clip) return;
    Voice* v = MainVoice(source);
    if (!v) {
        voices_.push_back(std::make_unique<Voice>());
        v = voices_.back().get();
        v->owner = &source;
    }
    v->clip = source.clip.ptr;
    v->paused = false;
    // A start time at or before the clock, including 0, begins at once.
    if (startAt > clock_) {
        // Silent until the clock reaches it; the previous sound of this voice stops now.
        v->state = State::Scheduled;
        v->startAt = startAt;
        v->position = 0;
        // Sync then finds a voice that is neither started nor sounding, stops its OpenAL source
        // and returns before attaching a buffer.
        v->started = false;
    } else {
        Begin(*v);
    }
}

// Adds a new voice on each call, so one-shots overlap each other and leave the main voice alone.
// The clip must not be null, because Begin reads its name.
void AudioSystem::PlayOneShot(AudioSource& source, std::shared_ptr<const AudioClip> clip, float volumeScale) {
    auto v = std::make_unique<Voice>();
    v->owner = &source;
    v->clip = std::move(clip);
    v->oneShot = true;
    v->volumeScale = volumeScale;
    Begin(*v);
    voices_.push_back(std::move(v));
}

void AudioSystem::Stop(const AudioSource& source) {
    for (auto& v : voices_)
        if (v->owner.get() == &source) {
            Release(*v);
            // An empty owner marks the voice as ended. RemoveEnded erases it after the loop, so
            // voices_ does not change while it is being walked.
            v->owner.reset();
        }
    RemoveEnded();
}

void AudioSystem::SetPaused(const AudioSource& source, bool paused) {
    for (auto& v : voices_)
        if (v->owner.get() == &source) v->paused = paused;
}

// A scheduled voice counts as playing here, unlike in VoiceCount, which wants State::Playing.
bool AudioSystem::IsPlaying(const AudioSource& source) const {
    const Voice* v = MainVoice(source);
    return v && !v->paused;
}

float AudioSystem::Time(const AudioSource& source) const {
    const Voice* v = MainVoice(source);
    return v && v->state == State::Playing ? float(v->position) : 0.0f;
}

void AudioSystem::SetTime(const AudioSource& source, float seconds) {
    Voice* v = MainVoice(source);
    if (!v || v->state != State::Playing) return;
    // Stays a microsecond short of the end: asking for 5 s in a 2 s clip gives 1.999999. The inner
    // max keeps the upper bound from falling below 0 for an empty clip, as std::clamp requires.
    v->position = std::clamp(double(seconds), 0.0, std::max(0.0, double(v->clip->length()) - 1e-6));
    v->seek = true;
}

int AudioSystem::VoiceCount(const AudioSource& source) const {
    int n = 0;
    for (const auto& v : voices_)
        if (v->owner.get() == &source && v->state == State::Playing && !v->paused) ++n;
    return n;
}

void AudioSystem::RemoveEnded() {
    std::erase_if(voices_, [this](const std::unique_ptr<Voice>& v) {
        if (v->owner) return false;
        Release(*v);
        return true;
    });
}

void AudioSystem::BeforeUpdate() {
    // Time that passed since the previous frame, on the real game clock: the time scale
    // does not slow sounds down, only a paused game does.
    const float dt = world_.time.unscaledDeltaTime;
    // A zero delta on the first frame does not count as a pause.
    AudioDevice::SetPaused(dt <= 0 && world_.time.frameCount > 1);
    clock_ += dt;
    for (auto& vp : voices_) {
        Voice& v = *vp;
        const AudioSource* owner = v.owner.get();
        if (!owner) continue;
        if (v.state == State::Scheduled) {
            // The tolerance absorbs rounding in the summed clock. A late start is not caught up:
            // due at 1.005 with the clock at 1.016, the voice still begins at position 0.
            if (v.startAt <= clock_ + 1e-9) Begin(v);
            continue;
        }
        if (v.paused || v.fresh) continue;
        v.position += double(dt) * EffectivePitch(owner->pitch);
        const double length = v.clip->length();
        if (v.position < length) continue;
        // Looping keeps the overshoot: 2.03 s in a 2 s clip becomes 0.03. An empty clip ends even
        // when looping, since fmod by 0 would give NaN, and one-shots ignore the loop flag.
        if (!v.oneShot && owner->loop && length > 0) v.position = std::fmod(v.position, length);
        else v.owner.reset();  // ended
    }
    RemoveEnded();
}

void AudioSystem::Sync(Voice& v, const AudioSource& owner) {
    if (v.source && v.generation != AudioDevice::generation()) {
        v.source = 0;  // the device it came from is gone
        v.started = false;
    }
    if (!v.source) {
        v.source = AudioDevice::AcquireSource();
        v.generation = AudioDevice::generation();
        v.started = false;
        // With no source to be had the voice stays silent but its position keeps advancing, and
        // the next frame tries again.
        if (!v.source) return;
    }
    const ALuint src = v.source;
    const float pitch = EffectivePitch(owner.pitch);
    const bool sounding = v.state == State::Playing && !v.paused && pitch > 0;
    const Placement place = Place(owner, v.volumeScale);
    alSourcef(src, AL_GAIN, place.gain);
    alSourcef(src, AL_PITCH, std::max(pitch, kMinimumPitch));
    // The engine is left-handed (+z forward), OpenAL right-handed (-z forward).
    alSource3f(src, AL_POSITION, place.direction.x, place.direction.y, -place.direction.z);
    if (AudioDevice::hasSourceRadius()) alSourcef(src, AL_SOURCE_RADIUS, place.spread);
    alSourcei(src, AL_LOOPING, !v.oneShot && owner.loop ? AL_TRUE : AL_FALSE);

    if (!v.started) {
        // OpenAL rejects a new buffer on a source that is playing or paused, so it is stopped
        // first.
        alSourceStop(src);
        if (!sounding) return;
        const ALuint buffer = AudioDevice::Buffer(v.clip);
        if (!buffer) return;
        alSourcei(src, AL_BUFFER, ALint(buffer));
        // Starting from the clock position lets a voice that got its source or buffer late join
        // where it should be by now.
        alSourcef(src, AL_SEC_OFFSET, float(v.position));
        alSourcePlay(src);
        v.started = true;
        v.seek = false;
        return;
    }
    if (v.seek) {
        alSourcef(src, AL_SEC_OFFSET, float(v.position));
        v.seek = false;
    }
    // Only a paused source is resumed. One that OpenAL has stopped at the end of its buffer is
    // left alone, because BeforeUpdate decides when the voice is over.
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (sounding && state == AL_PAUSED) alSourcePlay(src);
    else if (!sounding && state == AL_PLAYING) alSourcePause(src);
}

void AudioSystem::AfterLateUpdate() {
    if (AudioDevice::mixing()) {
        alListenerf(AL_GAIN, listenerVolume_);
        for (auto& v : voices_)
            if (const AudioSource* owner = v->owner.get()) Sync(*v, *owner);
        AudioDevice::RenderLoopback(world_.time.unscaledDeltaTime);
    }
    // Done even when nothing mixes; otherwise new voices would stay at position 0 and never end on
    // a machine without sound.
    for (auto& v : voices_) v->fresh = false;
}

void AudioSystem::SceneUnloaded() {
    RemoveEnded();
    std::erase_if(listeners_, [](const Ref<AudioListener>& l) { return !l; });
}


}  // namespace quill
