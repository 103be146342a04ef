// Legacy clip playback: per-clip time, speed, wrap mode and fade weights.
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_system.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace quill {
// Plays named clips on one object and blends them by weight. The states are built once from the
// clip fields on first use and bound at the first Advance. Play, CrossFade and Stop only edit
// times, weights and flags in those states. Advance then moves time and fades, queues events, sums
// the weighted samples per binding, writes the averages, retires finished clips and sends the
// events last.
void Animation::Describe(Fields<Animation>& f) {
    f("clips", &Animation::clips)("clip", &Animation::clip)("playAutomatically", &Animation::playAutomatically)
     ("wrapMode", &Animation::wrapMode);
    f.operation("Play", &Animation::PlayOperation);
    f.operation("Stop", &Animation::StopOperation);
}

// Const getters call this too, hence the mutable members. The vector does not grow afterwards, so
// the pointers given out by Find and State stay good.
void Animation::Build() const {
    if (built_) return;
    built_ = true;
    states_.clear();
    auto add = [&](const Asset<AnimationClip>& a) {
        if (!a.ptr) return;
        // The first clip of a name wins. The default clip goes in first, so listing it again in
        // clips makes no second state.
        for (const AnimationState& s : states_)
            if (s.name == a->name) return;
        AnimationState s;
        s.name = a->name;
        s.clip = a.ptr;
        states_.push_back(std::move(s));
    };
    add(clip);
    for (const Asset<AnimationClip>& c : clips) add(c);
}

void Animation::Bind() {
    bound_ = true;
    bindings_.Clear();
    // Runs parallel to states_: tracks_[i] belongs to states_[i].
    tracks_.assign(states_.size(), {});
    for (size_t i = 0; i < states_.size(); ++i)
        for (const ClipTrack& track : states_[i].clip->tracks) {
            const int b = bindings_.Bind(transform(), track, states_[i].name);
            // A track with a negative binding is left out and the clip plays its other tracks.
            if (b >= 0) tracks_[i].push_back({&track, b});
        }
    sum_.assign(bindings_.size(), Vector4(0));
    weightSum_.assign(bindings_.size(), 0.0f);
}

// The lookup for playback calls, which warns about a missing name. State is the silent one, fit
// for probing.
AnimationState* Animation::Find(const std::string& name, const char* verb) {
    Build();
    for (AnimationState& s : states_)
        if (s.name == name) return &s;
    Log::Once(LogLevel::Warning, "Animation on '" + gameObject().path() + "': " + verb + ": no clip '" + name + "'");
    return nullptr;
}

AnimationState* Animation::State(const std::string& name) {
    Build();
    for (AnimationState& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

const std::vector<AnimationState>& Animation::states() const {
    Build();
    return states_;
}

WrapMode Animation::WrapOf(const AnimationState& s) const {
    if (s.wrapMode != WrapMode::Default) return s.wrapMode;
    if (wrapMode != WrapMode::Default) return wrapMode;
    return s.clip->loop ? WrapMode::Loop : WrapMode::Once;
}

// State time runs on past the end and is wrapped only for sampling. With length 2 and time 3.5,
// Loop samples at 1.5, PingPong at 0.5 on its way back, and Once at 2.
float Animation::LocalTime(const AnimationState& s) const {
    switch (WrapOf(s)) {
        case WrapMode::Loop: return Repeat(s.time, s.length());
        case WrapMode::PingPong: return PingPong(s.time, s.length());
        default: return Clamp(s.time, 0.0f, s.length());
    }
}

bool Animation::Play() {
    if (!clip.ptr) {
        Log::Once(LogLevel::Warning, "Animation on '" + gameObject().path() + "': Play: no default clip");
        return false;
    }
    return Play(clip->name);
}

bool Animation::Play(const std::string& name) {
    AnimationState* s = Find(name, "Play");
    if (!s) return false;
    for (AnimationState& o : states_)
        if (&o != s) {
            // The others are cut off without a fade and lose their place.
            o.enabled = false;
            o.weight = o.targetWeight = o.fadeRate = 0;
            o.time = 0;
        }
    const WrapMode wrap = WrapOf(*s);
    // Loop and PingPong never count as ended, so playing them again leaves them where they are,
    // while a ClampForever clip holding its last pose starts over.
    const bool ended = (wrap == WrapMode::Once || wrap == WrapMode::ClampForever) && s->time >= s->length();
    if (!s->enabled || ended) s->time = 0;
    s->enabled = true;
    s->weight = s->targetWeight = 1;
    s->fadeRate = 0;
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength) {
    // Handled apart because the rate below divides by fadeLength.
    if (fadeLength <= 0) {
        Play(name);
        return;
    }
    AnimationState* s = Find(name, "CrossFade");
    if (!s) return;
    const WrapMode wrap = WrapOf(*s);
    const bool ended = (wrap == WrapMode::Once || wrap == WrapMode::ClampForever) && s->time >= s->length();
    // A clip already playing fades on from the weight it has; a stopped one begins at 0.
    if (!s->enabled) s->weight = 0;
    if (!s->enabled || ended) s->time = 0;
    s->enabled = true;
    s->targetWeight = 1;
    // For 0.25 seconds the rate is 4 per second, so a clip already at weight 0.5 arrives after
    // 0.125 seconds.
    s->fadeRate = 1 / fadeLength;
    for (AnimationState& o : states_)
        if (&o != s && o.enabled) {
            // They keep playing while they fade; Advance disables them on reaching 0.
            o.targetWeight = 0;
            o.fadeRate = 1 / fadeLength;
        }
}

void Animation::Stop() {
    Build();
    for (AnimationState& s : states_) {
        s.enabled = false;
        // Nothing is written to the bindings here, so stopping does not bring back an earlier
        // pose.
        s.time = s.weight = s.targetWeight = s.fadeRate = 0;
    }
}

void Animation::Stop(const std::string& name) {
    if (AnimationState* s = Find(name, "Stop")) {
        s->enabled = false;
        s->time = s->weight = s->targetWeight = s->fadeRate = 0;
    }
}

void Animation::Rewind(const std::string& name) {
    if (AnimationState* s = Find(name, "Rewind")) s->time = 0;
}

bool Animation::IsPlaying(const std::string& name) const {
    Build();
    for (const AnimationState& s : states_)
        if (s.name == name) return s.enabled;
    // An unknown name is simply not playing, without a warning. A clip that is fading out still
    // counts as playing.
    return false;
}

bool Animation::isPlaying() const {
    Build();
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

void Animation::OnEnable() {
    world().GetSystem<AnimationSystem>().Add(this);
    // OnDisable leaves the states alone, so a default clip that was still playing carries on from
    // its old time.
    if (playAutomatically && clip.ptr) Play();
}

void Animation::OnDisable() {
    if (AnimationSystem* s = world().FindSystem<AnimationSystem>()) s->Remove(this);
}

void Animation::Advance(float deltaTime) {
    Build();
    if (!bound_) Bind();
    for (AnimationState& s : states_) {
        if (!s.enabled) continue;
        const float before = s.time;
        s.time += deltaTime * s.speed;
        if (s.fadeRate > 0) {
            s.weight = MoveTowards(s.weight, s.targetWeight, s.fadeRate * deltaTime);
            if (s.weight == s.targetWeight) s.fadeRate = 0;
            // Arrived at 0: the clip leaves before it can queue events or add to the pose.
            if (s.targetWeight == 0 && s.weight == 0) {
                s.enabled = false;
                s.time = 0;
                continue;
            }
        }
        if (s.targetWeight <= 0 || !(s.time > before)) continue;
        // Events of a clip that is fading out are not fired.
        const float length = s.length();
        const bool loops = WrapOf(s) == WrapMode::Loop;
        for (const ClipEvent& e : s.clip->events)
            for (int k = EventFirings(e.time, length, loops, before, s.time); k > 0; --k)
                events_.push_back({&e, s.clip});
    }
    std::fill(sum_.begin(), sum_.end(), Vector4(0));
    std::fill(weightSum_.begin(), weightSum_.end(), 0.0f);
    for (size_t i = 0; i < states_.size(); ++i) {
        const AnimationState& s = states_[i];
        if (!s.enabled || s.weight <= 0) continue;
        const float t = LocalTime(s);
        for (const TrackRef& r : tracks_[i]) {
            const size_t b = size_t(r.binding);
            Vector4 v = bindings_.FromTrack(b, *r.track, r.track->Sample(t, s.length(), WrapOf(s) == WrapMode::Loop));
            // Quaternions of one rotation may have either sign: sum them on one side.
            if (bindings_[b].value == Binding::Value::Rotation && weightSum_[b] > 0 && glm::dot(v, sum_[b]) < 0) v = -v;
            // A rotation q and its negative -q are the same turn, but summed they would cancel
            // out.
            sum_[b] += v * s.weight;
            weightSum_[b] += s.weight;
        }
    }
    for (size_t b = 0; b < sum_.size(); ++b)
        if (weightSum_[b] > 0) bindings_.Write(b, sum_[b] / weightSum_[b]);
    // A clip that plays once stops after its last pose has been written.
    for (AnimationState& s : states_)
        if (s.enabled && WrapOf(s) == WrapMode::Once && s.time >= s.length()) {
            s.enabled = false;
            s.time = s.weight = s.targetWeight = s.fadeRate = 0;
        }
    // Sent when the states and the pose are settled, because a receiver may call Play or Stop on
    // this component.
    SendClipEvents(gameObject(), events_);
}


}  // namespace quill
