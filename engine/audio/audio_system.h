// The per-world mixer model: voices keep time on the game clock, and each frame their gain,
// pitch and place relative to the listener go to OpenAL when a device mixes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"

namespace quill {

class AudioSystem : public WorldSystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;
    static AudioSystem& Of(World& world) { return world.GetSystem<AudioSystem>(); }

    double dspTime() const { return clock_; }
    float listenerVolume() const { return listenerVolume_; }
    void setListenerVolume(float v);

    // What a voice sounds like this frame: gain after volume, distance and mute (listener
    // volume apart), and its direction in the listener's left-handed frame (zero: centred).
    struct Placement {
        float gain = 1;
        Vector3 direction{0, 0, 0};
        float spread = 0;  // 0 a point .. grows towards fully spread (2D)
    };
    Placement Place(const AudioSource& source, float volumeScale) const;

    // A played sound, for tests and the run summary.
    struct Started {
        std::string clip;
        std::string object;
        double dspTime = 0;
        bool oneShot = false;
    };
    const std::deque<Started>& started() const { return started_; }
    int64_t startedCount() const { return startedCount_; }
    size_t voiceCount() const { return voices_.size(); }

    // --- used by the components ---
    void Play(AudioSource& source, double startAt);
    void PlayOneShot(AudioSource& source, std::shared_ptr<const AudioClip> clip, float volumeScale);
    void Stop(const AudioSource& source);
    void SetPaused(const AudioSource& source, bool paused);
    bool IsPlaying(const AudioSource& source) const;
    float Time(const AudioSource& source) const;
    void SetTime(const AudioSource& source, float seconds);
    int VoiceCount(const AudioSource& source) const;
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);

    void BeforeUpdate() override;
    void AfterLateUpdate() override;
    void SceneUnloaded() override;
    int Priority() const override { return 100; }  // after the game's late updates have moved things

private:
    enum class State { Scheduled, Playing };
    struct Voice {
        Ref<AudioSource> owner;
        std::shared_ptr<const AudioClip> clip;
        float volumeScale = 1;
        bool oneShot = false;
        State state = State::Playing;
        bool paused = false;
        bool fresh = false;    // began since the last mix: first heard in the coming one
        double startAt = 0;    // audio clock, while scheduled
        double position = 0;   // seconds into the clip
        // OpenAL side
        uint32_t source = 0;
        uint64_t generation = 0;
        bool started = false;  // the OpenAL source was told to play from position
        bool seek = false;     // position changed by hand: move the OpenAL source there
    };

    Voice* MainVoice(const AudioSource& source);
    const Voice* MainVoice(const AudioSource& source) const;
    void Begin(Voice& v);
    void Release(Voice& v);
    void Sync(Voice& v, const AudioSource& owner);
    void RemoveEnded();
    const Transform* ListenerTransform() const;

    World& world_;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<Ref<AudioListener>> listeners_;
    std::deque<Started> started_;
    int64_t startedCount_ = 0;
    double clock_ = 0;
    float listenerVolume_ = 1;
};

}  // namespace quill
