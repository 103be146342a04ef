// The animator: plays a controller's states on its object, driven by named parameters.
//
// Each frame, after the updates and routines and before the late updates, every layer
// advances its state (and the state it cross-fades to), fires the events the dominant
// state passed, takes at most one transition, then all layers are blended and written:
// a layer overrides only the properties its states animate; a property that no playing
// state animates returns to its value at bind time (the animator owns what its
// controller animates). Play and cross-fade requests take effect at the next evaluation.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/binding.h"
#include "engine/anim/controller.h"
#include "engine/anim/humanoid.h"
#include "engine/anim/parameter_id.h"
#include "engine/assets/asset.h"
#include "engine/core/component.h"

namespace quill {

enum class AnimatorUpdateMode { Normal, UnscaledTime };
template <> struct EnumNames<AnimatorUpdateMode> {
    static constexpr const char* names[] = {"Normal", "UnscaledTime"};
};

struct AnimatorStateInfo {
    std::string name;            // "" when the layer plays nothing (or has no next state)
    std::string layerName;
    std::string tag;
    float normalizedTime = 0;    // passes 1, 2... as a looping state repeats
    float length = 0;            // seconds of one pass at speed 1
    float speed = 1;             // the state's own speed
    float speedMultiplier = 1;   // its speed parameter's value (1 without one)
    bool loop = false;

    // The state's name, or "Layer.State".
    bool IsName(const std::string& n) const { return !name.empty() && (n == name || n == layerName + "." + name); }
    bool IsTag(const std::string& t) const { return !name.empty() && t == tag; }
};

class Animator : public Component {
public:
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    Asset<AnimatorController> controller;   // content/anim/NAME.controller.json
    float speed = 1;                        // playback rate of every layer, any value: 0 freezes, 2 doubles, < 0 reverses
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;  // UnscaledTime keeps playing at time scale 0
    bool keepStateOnDisable = false;        // keep states and parameters while the object is inactive
    bool applyRootMotion = false;           // clips carry no root motion: movement is always the components'

    static void Describe(Fields<Animator>& f);

    // --- parameters (a missing name or a wrong type is warned about once) ---
    void SetFloat(const std::string& name, float value);
    // Moves the parameter towards value by critically damped smoothing, keeping a
    // velocity per parameter: dampTime in seconds (>= 0), deltaTime this frame's seconds.
    void SetFloat(const std::string& name, float value, float dampTime, float deltaTime);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // A trigger stays set until a transition that tests it is taken, or until reset.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    bool HasParameter(const std::string& name) const;

    // The same through ids, for the calls made every frame (the warnings are the same).
    void SetFloat(AnimatorParameterId id, float value);
    void SetFloat(AnimatorParameterId id, float value, float dampTime, float deltaTime);
    float GetFloat(AnimatorParameterId id) const;
    void SetInteger(AnimatorParameterId id, int value);
    int GetInteger(AnimatorParameterId id) const;
    void SetBool(AnimatorParameterId id, bool value);
    bool GetBool(AnimatorParameterId id) const;
    void SetTrigger(AnimatorParameterId id);
    void ResetTrigger(AnimatorParameterId id);
    bool IsTriggerSet(AnimatorParameterId id) const;
    bool HasParameter(AnimatorParameterId id) const;

    // --- states ---
    // Jumps to a state; layer -1 is the first layer that has it. Without a normalised
    // time a state that is already playing carries on, another starts at 0.
    void Play(const std::string& state, int layer = -1, float normalizedTime = kKeepTime);
    // Cross-fades over normalizedDuration lengths of the current state.
    void CrossFade(const std::string& state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = 0);
    void CrossFadeInFixedTime(const std::string& state, float seconds, int layer = -1, float fixedTimeOffset = 0);
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    AnimatorStateInfo GetNextStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, const std::string& state) const;

    // --- layers ---
    int layerCount() const;
    int GetLayerIndex(const std::string& name) const;
    std::string GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    // 0..1; the first layer always plays at full weight.
    void SetLayerWeight(int layer, float weight);

    // --- bones ---
    bool isHuman() const;
    // The mapped bone of a humanoid model, null for other models or unmapped bones.
    Transform* GetBoneTransform(HumanBone bone) const;

    // --- controller ---
    // Swaps the controller: states and parameters start afresh.
    void SetController(const Asset<AnimatorController>& c);
    // Resolves the tracks again (after the hierarchy changed); rest values are re-read.
    void Rebind();
    // Advances by deltaTime seconds (before speed) and writes the pose; the frame does
    // this by itself, tests and tools may call it directly.
    void Advance(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Param {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // of damped SetFloat
    };
    struct Playing {
        int state = -1;
        float time = 0, prevTime = 0;  // seconds into the state, before wrapping
    };
    struct Request {
        enum class Kind { None, Jump, Fade } kind = Kind::None;
        int state = -1;
        float time = 0;           // start: seconds, or normalised when !fixed
        float duration = 0;       // seconds, or lengths of the current state when !fixed
        bool fixed = true;
        bool keepTime = false;    // Play without a time
    };
    struct LayerRun {
        Playing current, next;
        bool fading = false, fromSnapshot = false;
        float fadeElapsed = 0, fadeDuration = 0;
        float weight = 1;
        Request request;
        std::vector<Vector4> last, snapshot;        // per binding: the layer's last output
        std::vector<uint8_t> lastHas, snapshotHas;
    };
    struct TrackRef {
        const ClipTrack* track;
        int binding;
    };

    bool Ready() const;           // a controller is set (initialising on first use)
    void Init() const;
    void Bind();
    Param* Slot(int index) const { return index >= 0 ? &params_[size_t(index)] : nullptr; }
    int Parameter(const std::string& name, ParameterType type, const char* verb) const;
    int Parameter(AnimatorParameterId id, ParameterType type, const char* verb) const;
    // The controller's parameter an id names, -1 when it has none; cached per id.
    int Resolve(AnimatorParameterId id) const;
    // Checks a found parameter's type (warning once when it is another); the index or -1.
    int Typed(int index, const std::string& name, ParameterType type, const char* verb) const;
    void WarnNoController(const std::string& name, const char* verb) const;
    int LayerOf(const std::string& state, int layer, const char* verb) const;
    // The cleared request of the layer holding state, aimed at it; null (and warned) when there is none.
    Request* NewRequest(const std::string& state, int layer, const char* verb, Request::Kind kind);
    const AnimatorState& StateOf(int layer, int state) const;
    float StateSpeed(const AnimatorState& s) const;
    AnimatorStateInfo Info(int layer, const Playing& p) const;
    void ApplyRequest(int layer);
    void StartFade(int layer, int to, float startTime, float duration);
    void StepLayer(int layer, float dt);
    bool TryTransitions(int layer);
    bool Passes(const StateTransition& t, const LayerRun& run, const AnimatorLayer& layer) const;
    void CollectEvents(int layer, const Playing& p);
    void SampleState(int layer, const Playing& p, std::vector<Vector4>& out, std::vector<uint8_t>& has) const;
    void Evaluate();
    void FireEvents();

    // Runtime state; mutable so that queries before the first frame see the defaults.
    mutable const AnimatorController* initFor_ = nullptr;
    mutable std::vector<Param> params_;
    mutable std::vector<int> byId_;  // [id]: parameter index, -1 none, kUnresolved not looked up yet
    mutable std::vector<LayerRun> layers_;
    const AnimatorController* boundFor_ = nullptr;
    bool resetOnEnable_ = false;
    BindingSet bindings_;
    std::vector<std::vector<std::vector<TrackRef>>> stateTracks_;  // [layer][state]
    std::vector<std::vector<int>> layerBindings_;                 // [layer]: bindings its states write
    std::vector<Vector4> result_, sampleA_, sampleB_;
    std::vector<uint8_t> hasA_, hasB_;
    struct FiredEvent {
        const ClipEvent* event;
        const AnimationClip* clip;
    };
    std::vector<FiredEvent> events_;  // passed this evaluation, fired after the pose is written
    std::shared_ptr<const AnimatorController> held_;  // keeps the bound controller alive
};

}  // namespace quill
