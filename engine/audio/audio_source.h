// The sound components: a source on an object, the listener on the main camera, and the
// audio clock.
#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace quill {

enum class AudioRolloffMode { Logarithmic, Linear };
template <> struct EnumNames<AudioRolloffMode> {
    static constexpr const char* names[] = {"logarithmic", "linear"};
};

// Distance gain: logarithmic is the inverse distance, clamped to 1 inside minDistance and
// held beyond maxDistance; linear falls from 1 at minDistance to 0 at maxDistance.
float RolloffGain(AudioRolloffMode mode, float minDistance, float maxDistance, float distance);

// One voice for Play (a new Play restarts it) plus any number of overlapping one-shots, all
// following the source's volume, pitch and position. Playback time runs on the real game
// clock, so sounds go on while the time scale is 0.
class AudioSource : public Component {
public:
    Asset<AudioClip> clip;
    float volume = 1;          // 0..1
    float pitch = 1;           // playback speed, > 0; 0 or less holds the sound where it is
    bool loop = false;
    bool playOnAwake = true;   // plays clip whenever the source becomes enabled
    bool mute = false;         // keeps time but is not heard
    float spatialBlend = 0;    // 0 heard without position (2D) .. 1 fully placed in 3D
    float minDistance = 1;     // metres, > 0: full volume inside it
    float maxDistance = 500;   // metres, > minDistance: attenuation stops (logarithmic) or reaches 0 (linear)
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

    static void Describe(Fields<AudioSource>& f);

    void Play();
    // Starts at dspTime on the audio clock (AudioSettings::dspTime); at once if that has passed.
    void PlayScheduled(double dspTime);
    void PlayDelayed(float delay);  // seconds of audio clock, >= 0
    // Overlaps whatever plays; volume is volume * volumeScale.
    void PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale = 1);
    void PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale = 1);
    void Stop();     // the voice and every one-shot
    void Pause();
    void UnPause();

    // The Play voice is playing or scheduled (paused counts as not playing).
    bool isPlaying() const;
    // Seconds into the clip of the Play voice; 0 when stopped.
    float time() const;
    void setTime(float seconds);
    // Voices of this source that are sounding: the Play voice and one-shots.
    int voiceCount() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

// Hears for the player; one per scene, on the main camera. The global volume is the game's
// mute setting.
class AudioListener : public Component {
public:
    static void Describe(Fields<AudioListener>&) {}

    // The current world's listener volume, 0..1 (0 silences everything).
    static float volume();
    static void setVolume(float volume);

    void OnEnable() override;
    void OnDisable() override;
};

class AudioSettings {
public:
    // Seconds of the current world's audio clock: it runs with the real game clock whether or
    // not a device mixes, and stands still only while the game is paused.
    static double dspTime();
    static int outputSampleRate();
};

}  // namespace quill
