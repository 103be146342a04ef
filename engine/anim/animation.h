// Legacy animation: named clips played directly on an object ("ChestOpen"), without a
// controller. Playing clips blend by their weights; a property no playing clip animates
// is left as it is, so a finished clip's last pose stays.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/binding.h"
#include "engine/anim/clip.h"
#include "engine/assets/asset.h"
#include "engine/core/component.h"

namespace quill {

// Default follows the clip's own loop flag: Loop when it loops, else Once.
// Once stops at the end (the last pose stays); ClampForever holds the last pose playing.
enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };
template <> struct EnumNames<WrapMode> {
    static constexpr const char* names[] = {"Default", "Once", "Loop", "PingPong", "ClampForever"};
};

struct AnimationState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float time = 0;                        // seconds since the clip started, before wrapping
    float speed = 1;                       // playback rate, >= 0
    WrapMode wrapMode = WrapMode::Default;  // Default takes the component's, then the clip's
    float weight = 0;                      // 0..1
    bool enabled = false;                  // playing

    float length() const { return clip->length; }
    float normalizedTime() const { return time / clip->length; }
    void setNormalizedTime(float t) { time = t * clip->length; }

private:
    friend class Animation;
    float targetWeight = 0;
    float fadeRate = 0;  // weight per second while fading, 0 when not
};

class Animation : public Component {
public:
    std::vector<Asset<AnimationClip>> clips;  // content/anim/NAME.clip.json, played by their base name
    Asset<AnimationClip> clip;                // the default clip
    bool playAutomatically = true;            // plays the default clip whenever the object becomes active
    WrapMode wrapMode = WrapMode::Default;    // for clips whose state says Default

    static void Describe(Fields<Animation>& f);

    // Plays a clip at full weight and stops the others; false (warned once) when there is
    // no such clip. A clip that is playing and has not reached its end carries on.
    bool Play(const std::string& name);
    bool Play();  // the default clip
    // Fades the clip in and the others out over fadeLength seconds (>= 0).
    void CrossFade(const std::string& name, float fadeLength = 0.3f);
    void Stop();
    void Stop(const std::string& name);
    // Rewinds a clip to its start without stopping it.
    void Rewind(const std::string& name);
    bool IsPlaying(const std::string& name) const;
    bool isPlaying() const;
    // A clip's playback state (speed, wrap mode, time), null when there is none.
    AnimationState* State(const std::string& name);
    const std::vector<AnimationState>& states() const;

    // Advances by deltaTime seconds and writes the pose; the frame does this by itself.
    void Advance(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct TrackRef {
        const ClipTrack* track;
        int binding;
    };
    // Bindable by name from buttons and events.
    void PlayOperation(const std::string& name) { Play(name); }
    void StopOperation() { Stop(); }
    void Build() const;
    AnimationState* Find(const std::string& name, const char* verb);
    WrapMode WrapOf(const AnimationState& s) const;
    float LocalTime(const AnimationState& s) const;
    void Bind();

    mutable std::vector<AnimationState> states_;
    mutable bool built_ = false;
    bool bound_ = false;
    BindingSet bindings_;
    std::vector<std::vector<TrackRef>> tracks_;  // per state
    std::vector<Vector4> sum_;
    std::vector<float> weightSum_;
    struct FiredEvent {
        const ClipEvent* event;
        std::shared_ptr<const AnimationClip> clip;
    };
    std::vector<FiredEvent> events_;
};

}  // namespace quill
