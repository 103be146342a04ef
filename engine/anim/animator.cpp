// The animator's state machine, its blending and its parameter access.
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_system.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace quill {
namespace {

// Runs a controller's layered state machine and writes the blended pose. Calls from outside pass
// through Ready, which sets up parameters and layers for a new controller; Advance also binds the
// tracks. Play and CrossFade only leave a request on a layer. Each Advance steps the layers one by
// one (request, time, fade, events, transitions), then Evaluate builds the pose from rest upwards,
// and the events go out last. These names are indexed by ParameterType's value and must keep its
// order.
const char* const kTypeNames[] = {"Float", "Int", "Bool", "Trigger"};
// Marks an id not looked up yet. It has to differ from the result for an unknown name, so that a
// miss is remembered too.
constexpr int kUnresolved = -2;

// Passes of a looping state that begin before t: how many k >= 0 have at + k < t
// (in lengths). The same count at both ends of a step makes each pass fire once.
float PassesBefore(float t, float at) { return std::max(0.0f, std::ceil(t - at)); }
// How many k >= 0 have at + k <= t: an exit at the very end of a step is taken in that step.
float PassesUpTo(float t, float at) { return std::max(0.0f, std::floor(t - at) + 1); }

}  // namespace

// Counts how often an event at time at fires while time moves from before to now. The step
// includes its start and excludes its end, so neighbouring steps neither repeat nor lose an event.
int EventFirings(float at, float length, bool loops, float before, float now) {
    if (!loops) {
        // One at the very end fires in the step that reaches the end.
        if (at >= length) return before < length && now >= length;
        return before <= at && at < now;
    }
    // With length 2 and at 0.5, a step from 0.4 to 4.6 counts 3 - 0 = 3 firings: at 0.5, 2.5 and
    // 4.5.
    const float passes = PassesBefore(now / length, at / length) - PassesBefore(before / length, at / length);
    // A very long step over a short clip fires an event at most 8 times.
    return std::clamp(int(passes), 0, 8);
}

void Animator::Describe(Fields<Animator>& f) {
    f("controller", &Animator::controller)("speed", &Animator::speed)("updateMode", &Animator::updateMode)
     ("keepStateOnDisable", &Animator::keepStateOnDisable)("applyRootMotion", &Animator::applyRootMotion);
    // SetTrigger is overloaded for names and ids; the cast picks the name version.
    f.operation("SetTrigger", static_cast<void (Animator::*)(const std::string&)>(&Animator::SetTrigger));
    f.operation("ResetTrigger", static_cast<void (Animator::*)(const std::string&)>(&Animator::ResetTrigger));
}

// --- set-up ----------------------------------------------------------------------------

bool Animator::Ready() const {
    const AnimatorController* c = controller.get();
    if (!c) return false;
    // Set-up happens on first use, so parameters can be set before the first Advance. A different
    // controller in the field is noticed here as well.
    if (c != initFor_) Init();
    return true;
}

void Animator::Init() const {
    const AnimatorController& c = *controller.get();
    initFor_ = &c;
    // The cached indices belong to the previous controller's parameter list.
    byId_.clear();
    params_.assign(c.parameters.size(), Param{});
    for (size_t i = 0; i < c.parameters.size(); ++i) {
        params_[i].f = c.parameters[i].defaultFloat;
        params_[i].i = c.parameters[i].defaultInt;
        params_[i].b = c.parameters[i].defaultBool;
    }
    layers_.assign(c.layers.size(), LayerRun{});
    for (size_t l = 0; l < c.layers.size(); ++l) {
        // Each layer begins afresh in its default state, and any running fade or waiting request
        // is gone.
        layers_[l].current.state = c.layers[l].defaultState;
        layers_[l].weight = c.layers[l].weight;
    }
}

void Animator::Bind() {
    const AnimatorController& c = *controller.get();
    boundFor_ = &c;
    // The track tables below hold bare pointers into the controller's clips, so the controller
    // must stay alive as long as they do.
    held_ = controller.ptr;
    bindings_.Clear();
    if (const HumanoidBones* bones = GetComponent<HumanoidBones>())
        for (Transform* bone : bones->ResolveAll())
            if (bone) bindings_.BindRotation(*bone);
    stateTracks_.assign(c.layers.size(), {});
    layerBindings_.assign(c.layers.size(), {});
    for (size_t l = 0; l < c.layers.size(); ++l) {
        const AnimatorLayer& layer = c.layers[l];
        stateTracks_[l].resize(layer.states.size());
        for (size_t s = 0; s < layer.states.size(); ++s) {
            const AnimationClip* clip = layer.states[s].clip.get();
            if (!clip) continue;
            for (const ClipTrack& track : clip->tracks) {
                const int b = bindings_.Bind(transform(), track, clip->name);
                if (b < 0) continue;
                stateTracks_[l][s].push_back({&track, b});
                // Collected per layer so that Evaluate visits just the bindings this layer can
                // change.
                layerBindings_[l].push_back(b);
            }
        }
        std::vector<int>& list = layerBindings_[l];
        std::sort(list.begin(), list.end());
        // Several states usually move the same property. A repeated entry would blend the layer
        // into it twice.
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    const size_t n = bindings_.size();
    result_.assign(n, Vector4(0));
    sampleA_.assign(n, Vector4(0));
    sampleB_.assign(n, Vector4(0));
    hasA_.assign(n, 0);
    hasB_.assign(n, 0);
    // Stored poses are indexed by binding and mean nothing after a rebuild. A fade from a frozen
    // pose that is under way continues from rest instead.
    for (LayerRun& run : layers_) {
        run.last.assign(n, Vector4(0));
        run.lastHas.assign(n, 0);
        run.snapshot.assign(n, Vector4(0));
        run.snapshotHas.assign(n, 0);
    }
}

void Animator::SetController(const Asset<AnimatorController>& c) {
    controller = c;
    // Clearing both marks forces set-up and binding even when the same controller is assigned
    // again, so its states and parameters start over.
    initFor_ = nullptr;
    boundFor_ = nullptr;
}

// Only the bindings are made again, at the next Advance; states, fades and parameters carry on.
void Animator::Rebind() { boundFor_ = nullptr; }

void Animator::OnEnable() {
    world().GetSystem<AnimationSystem>().Add(this);
    if (resetOnEnable_) {
        resetOnEnable_ = false;
        // The next call through Ready runs Init again, which restores parameter defaults and
        // default states. The bindings are kept.
        initFor_ = nullptr;
    }
}

void Animator::OnDisable() {
    if (AnimationSystem* s = world().FindSystem<AnimationSystem>()) s->Remove(this);
    // Deactivating the object (not just this component) starts the animator afresh.
    if (!gameObject().activeInHierarchy() && !keepStateOnDisable) resetOnEnable_ = true;
}

// --- parameters ------------------------------------------------------------------------

void Animator::WarnNoController(const std::string& name, const char* verb) const {
    Log::Once(LogLevel::Warning, "Animator on '" + gameObject().path() + "' has no controller (" + verb + " '" + name +
                                     "')");
}

// Passes the index on if the parameter exists with the expected type. Otherwise it warns and gives
// -1, which the accessors treat as no parameter.
int Animator::Typed(int i, const std::string& name, ParameterType type, const char* verb) const {
    if (i < 0) {
        Log::Once(LogLevel::Warning, "Animator on '" + gameObject().path() + "': parameter '" + name +
                                         "' does not exist in controller '" + controller->name + "'");
        return -1;
    }
    const ParameterType actual = controller->parameters[size_t(i)].type;
    if (actual != type) {
        Log::Once(LogLevel::Warning, "Animator on '" + gameObject().path() + "': " + verb + " on parameter '" + name +
                                         "', which is a " + kTypeNames[int(actual)] + ", not a " +
                                         kTypeNames[int(type)]);
        return -1;
    }
    return i;
}

int Animator::Parameter(const std::string& name, ParameterType type, const char* verb) const {
    if (!Ready()) {
        WarnNoController(name, verb);
        return -1;
    }
    return Typed(controller->FindParameter(name), name, type, verb);
}

int Animator::Resolve(AnimatorParameterId id) const {
    const size_t k = size_t(id.index());
    // Grown to the number of ids known so far in one go, so that the ids after this one need not
    // each enlarge it.
    if (k >= byId_.size()) byId_.resize(std::max(k + 1, size_t(AnimatorParameterId::count())), kUnresolved);
    // Taken after the resize, which may move the elements.
    int& i = byId_[k];
    if (i == kUnresolved) i = controller->FindParameter(id.name());
    return i;
}

int Animator::Parameter(AnimatorParameterId id, ParameterType type, const char* verb) const {
    if (!Ready()) {
        WarnNoController(id.name(), verb);
        return -1;
    }
    const int i = Resolve(id);
    // The usual case for calls made each frame: no search by name once the id is resolved. Typed
    // is then needed just to word the warning.
    if (i >= 0 && controller->parameters[size_t(i)].type == type) return i;
    return Typed(i, id.name(), type, verb);
}

// Each accessor comes by name (content's calls) and by id (the frame's calls).
#define QUILL_PARAM_ACCESSORS(Key)                                                                         \
    void Animator::SetFloat(Key key, float value) {                                                      \
        if (Param* p = Slot(Parameter(key, ParameterType::Float, "SetFloat"))) p->f = value;             \
    }                                                                                                    \
    void Animator::SetFloat(Key key, float value, float dampTime, float deltaTime) {                     \
        if (Param* p = Slot(Parameter(key, ParameterType::Float, "SetFloat")))                           \
            p->f = SmoothDamp(p->f, value, p->velocity, dampTime, deltaTime);                            \
    }                                                                                                    \
    float Animator::GetFloat(Key key) const {                                                            \
        const Param* p = Slot(Parameter(key, ParameterType::Float, "GetFloat"));                         \
        return p ? p->f : 0.0f;                                                                          \
    }                                                                                                    \
    void Animator::SetInteger(Key key, int value) {                                                      \
        if (Param* p = Slot(Parameter(key, ParameterType::Int, "SetInteger"))) p->i = value;             \
    }                                                                                                    \
    int Animator::GetInteger(Key key) const {                                                            \
        const Param* p = Slot(Parameter(key, ParameterType::Int, "GetInteger"));                         \
        return p ? p->i : 0;                                                                             \
    }                                                                                                    \
    void Animator::SetBool(Key key, bool value) {                                                        \
        if (Param* p = Slot(Parameter(key, ParameterType::Bool, "SetBool"))) p->b = value;               \
    }                                                                                                    \
    bool Animator::GetBool(Key key) const {                                                              \
        const Param* p = Slot(Parameter(key, ParameterType::Bool, "GetBool"));                           \
        return p && p->b;                                                                                \
    }                                                                                                    \
    void Animator::SetTrigger(Key key) {                                                                 \
        if (Param* p = Slot(Parameter(key, ParameterType::Trigger, "SetTrigger"))) p->b = true;          \
    }                                                                                                    \
    void Animator::ResetTrigger(Key key) {                                                               \
        if (Param* p = Slot(Parameter(key, ParameterType::Trigger, "ResetTrigger"))) p->b = false;       \
    }                                                                                                    \
    bool Animator::IsTriggerSet(Key key) const {                                                         \
        const Param* p = Slot(Parameter(key, ParameterType::Trigger, "IsTriggerSet"));                   \
        return p && p->b;                                                                                \
    }

// Expanded once for names and once for ids. With a missing or wrongly typed parameter, setters do
// nothing and getters return 0 or false. Triggers use the same flag as bools, but a transition
// that takes one clears it. The damped SetFloat keeps its velocity in the parameter, so it carries
// over from call to call.
QUILL_PARAM_ACCESSORS(const std::string&)
QUILL_PARAM_ACCESSORS(AnimatorParameterId)
#undef QUILL_PARAM_ACCESSORS

bool Animator::HasParameter(const std::string& name) const { return Ready() && controller->FindParameter(name) >= 0; }
// Ready has to come first: Resolve reads the controller, and Init empties the cache it uses.
bool Animator::HasParameter(AnimatorParameterId id) const { return Ready() && Resolve(id) >= 0; }

// --- states ----------------------------------------------------------------------------

int Animator::LayerOf(const std::string& state, int layer, const char* verb) const {
    if (!Ready()) {
        Log::Once(LogLevel::Warning, "Animator on '" + gameObject().path() + "' has no controller (" + verb + " '" +
                                         state + "')");
        return -1;
    }
    const auto& layers = controller->layers;
    // Layer -1 means any: the lowest layer that has the state is used.
    if (layer == -1) {
        for (size_t l = 0; l < layers.size(); ++l)
            if (layers[l].FindState(state) >= 0) return int(l);
    } else if (layer >= 0 && size_t(layer) < layers.size() && layers[size_t(layer)].FindState(state) >= 0) {
        return layer;
    }
    Log::Once(LogLevel::Warning, "Animator on '" + gameObject().path() + "': " + verb + ": no state '" + state + "'" +
                                     (layer == -1 ? std::string() : " in layer " + std::to_string(layer)) +
                                     " of controller '" + controller->name + "'");
    return -1;
}

const AnimatorState& Animator::StateOf(int layer, int state) const {
    return controller->layers[size_t(layer)].states[size_t(state)];
}

float Animator::StateSpeed(const AnimatorState& s) const {
    // A negative speedParameter means none. A speed of 2 with a parameter at 0.5 plays at 1.
    return s.speed * (s.speedParameter >= 0 ? params_[size_t(s.speedParameter)].f : 1.0f);
}

Animator::Request* Animator::NewRequest(const std::string& state, int layer, const char* verb, Request::Kind kind) {
    // Looks the state up at once, so that a wrong name is reported under the verb of the call that
    // used it.
    const int l = LayerOf(state, layer, verb);
    if (l < 0) return nullptr;
    Request& r = layers_[size_t(l)].request;
    // Replaces a request not yet applied: of two calls on one layer before the next Advance, the
    // later one counts.
    r = Request{};
    r.kind = kind;
    r.state = controller->layers[size_t(l)].FindState(state);
    return &r;
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    Request* r = NewRequest(state, layer, "Play", Request::Kind::Jump);
    if (!r) return;
    r->keepTime = normalizedTime == kKeepTime;
    // The marker value becomes a flag here, so it is never multiplied by a length as if it were a
    // time.
    r->time = r->keepTime ? 0.0f : normalizedTime;
    r->fixed = false;
}

void Animator::CrossFade(const std::string& state, float normalizedDuration, int layer, float normalizedTimeOffset) {
    Request* r = NewRequest(state, layer, "CrossFade", Request::Kind::Fade);
    if (!r) return;
    // In lengths of the state being left, while the offset is in lengths of the state being
    // entered; ApplyRequest turns both into seconds. A negative duration becomes 0, which switches
    // at once.
    r->duration = std::max(0.0f, normalizedDuration);
    r->time = normalizedTimeOffset;
    r->fixed = false;
}

void Animator::CrossFadeInFixedTime(const std::string& state, float seconds, int layer, float fixedTimeOffset) {
    Request* r = NewRequest(state, layer, "CrossFadeInFixedTime", Request::Kind::Fade);
    if (!r) return;
    r->duration = std::max(0.0f, seconds);
    r->time = fixedTimeOffset;
    // Both numbers are already seconds and skip the scaling by state length.
    r->fixed = true;
}

AnimatorStateInfo Animator::Info(int layer, const Playing& p) const {
    const AnimatorLayer& l = controller->layers[size_t(layer)];
    const AnimatorState& s = l.states[size_t(p.state)];
    AnimatorStateInfo info;
    info.name = s.name;
    info.layerName = l.name;
    info.tag = s.tag;
    info.length = s.length();
    // Not wrapped: 2.5 is halfway through the third pass of a looping state.
    info.normalizedTime = p.time / info.length;
    info.speed = s.speed;
    info.speedMultiplier = s.speedParameter >= 0 ? params_[size_t(s.speedParameter)].f : 1.0f;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    if (!Ready() || layer < 0 || size_t(layer) >= layers_.size()) return {};
    // During a fade this is still the state being left, until the fade ends or is interrupted past
    // its middle.
    return Info(layer, layers_[size_t(layer)].current);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
    // Outside a fade next is left over from earlier, so an empty info is returned.
    if (!Ready() || layer < 0 || size_t(layer) >= layers_.size() || !layers_[size_t(layer)].fading) return {};
    return Info(layer, layers_[size_t(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
    return Ready() && layer >= 0 && size_t(layer) < layers_.size() && layers_[size_t(layer)].fading;
}

bool Animator::HasState(int layer, const std::string& state) const {
    return Ready() && layer >= 0 && size_t(layer) < controller->layers.size() &&
           controller->layers[size_t(layer)].FindState(state) >= 0;
}

// --- layers ----------------------------------------------------------------------------

int Animator::layerCount() const { return Ready() ? int(controller->layers.size()) : 0; }

int Animator::GetLayerIndex(const std::string& name) const {
    if (!Ready()) return -1;
    for (size_t l = 0; l < controller->layers.size(); ++l)
        if (controller->layers[l].name == name) return int(l);
    return -1;
}

std::string Animator::GetLayerName(int layer) const {
    if (!Ready() || layer < 0 || size_t(layer) >= controller->layers.size()) return {};
    return controller->layers[size_t(layer)].name;
}

float Animator::GetLayerWeight(int layer) const {
    if (!Ready() || layer < 0 || size_t(layer) >= layers_.size()) return 0;
    // The base layer counts in full, whatever weight is stored for it.
    return layer == 0 ? 1.0f : layers_[size_t(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!Ready() || layer < 0 || size_t(layer) >= layers_.size()) {
        Log::Once(LogLevel::Warning, "Animator on '" + gameObject().path() + "': SetLayerWeight: no layer " +
                                         std::to_string(layer));
        return;
    }
    layers_[size_t(layer)].weight = Clamp01(weight);
}

// --- bones -----------------------------------------------------------------------------

bool Animator::isHuman() const { return GetComponent<HumanoidBones>() != nullptr; }

Transform* Animator::GetBoneTransform(HumanBone bone) const {
    const HumanoidBones* bones = GetComponent<HumanoidBones>();
    return bones ? bones->Resolve(bone) : nullptr;
}

// --- the frame -------------------------------------------------------------------------

void Animator::Advance(float deltaTime) {
    if (!Ready()) return;
    // Checked apart from Ready, since a parameter call may have run Init before anything was
    // bound.
    if (boundFor_ != controller.get()) Bind();
    const float dt = deltaTime * speed;
    // Layers step in order and share the parameters, so a trigger taken by one layer is already
    // cleared for those after it.
    for (size_t l = 0; l < layers_.size(); ++l) StepLayer(int(l), dt);
    Evaluate();
    FireEvents();
}

void Animator::StartFade(int layer, int to, float startTime, float duration) {
    LayerRun& run = layers_[size_t(layer)];
    // An immediate switch also keeps Evaluate from dividing by a zero duration.
    if (duration <= 0) {
        // Previous and current time both begin at the start time, so events before an offset are
        // not fired.
        run.current = Playing{to, startTime, startTime};
        run.fading = run.fromSnapshot = false;
        return;
    }
    if (run.fading) {
        // Interrupted mid-fade: the pose on screen is frozen as the source.
        run.snapshot = run.last;
        // The flags go with the values: a property the layer was not animating must not bring an
        // old value into the snapshot.
        run.snapshotHas = run.lastHas;
        // The dominant state becomes the source. At 0.3 of a 0.4 second fade that is the one being
        // entered; at 0.1 it is still the old one. It goes on keeping time, but the snapshot
        // supplies its pose.
        if (run.fadeElapsed >= 0.5f * run.fadeDuration) run.current = run.next;
        run.fromSnapshot = true;
    } else {
        run.fromSnapshot = false;
    }
    run.next = Playing{to, startTime, startTime};
    run.fading = true;
    run.fadeElapsed = 0;
    run.fadeDuration = duration;
}

void Animator::ApplyRequest(int layer) {
    LayerRun& run = layers_[size_t(layer)];
    const Request r = run.request;
    // Cleared before it is acted on, so each request is applied once.
    run.request = Request{};
    if (r.kind == Request::Kind::None) return;
    const float length = StateOf(layer, r.state).length();
    if (r.kind == Request::Kind::Jump) {
        if (r.keepTime) {
            // Already there with its time to be kept, so the state simply plays on.
            if (!run.fading && run.current.state == r.state) return;
            if (run.fading && run.next.state == r.state) {
                // Already fading into the requested state: the fade is cut short and the state
                // keeps the time it has reached.
                run.current = run.next;
                run.fading = run.fromSnapshot = false;
                return;
            }
        }
        // A jump is a fade of length 0, which also ends a fade in progress.
        StartFade(layer, r.state, r.time * length, 0);
        return;
    }
    const float sourceLength = StateOf(layer, run.current.state).length();
    // Fading from a 2 second state into a 4 second one, a duration of 0.25 becomes 0.5 seconds and
    // an offset of 0.5 starts the new state at 2 seconds.
    StartFade(layer, r.state, r.fixed ? r.time : r.time * length, r.fixed ? r.duration : r.duration * sourceLength);
}

void Animator::StepLayer(int layer, float dt) {
    LayerRun& run = layers_[size_t(layer)];
    // Done before time moves, so a state entered by request already advances in this step.
    ApplyRequest(layer);
    auto advance = [&](Playing& p) {
        // The step from prevTime to time is what events and exit times are tested against.
        p.prevTime = p.time;
        p.time += dt * StateSpeed(StateOf(layer, p.state));
    };
    advance(run.current);
    if (run.fading) {
        advance(run.next);
        // A fade ends even when speed is negative and the states run backwards. State speeds do
        // not change its length.
        run.fadeElapsed += std::fabs(dt);
        if (run.fadeElapsed >= run.fadeDuration) {
            // The finished target takes over with the time it reached during the fade.
            run.current = run.next;
            run.fading = run.fromSnapshot = false;
        }
    }
    // Events come from the state that dominates the layer, so a cross-fade between two
    // walking clips does not step twice.
    const float weight = layer == 0 ? 1.0f : run.weight;
    if (weight > 0) CollectEvents(layer, run.fading && run.fadeElapsed >= 0.5f * run.fadeDuration ? run.next : run.current);
    // Comes after the events, so a state left in this step has already queued what it reached. A
    // fade begun here has progress 0 in this frame's pose.
    TryTransitions(layer);
}

void Animator::CollectEvents(int layer, const Playing& p) {
    const AnimatorState& s = StateOf(layer, p.state);
    // Standing still or running backwards fires nothing.
    if (!s.clip || s.clip->events.empty() || !(p.time > p.prevTime)) return;
    const float length = s.clip->length;
    for (const ClipEvent& e : s.clip->events)
        for (int k = EventFirings(e.time, length, s.loop, p.prevTime, p.time); k > 0; --k)
            events_.push_back({&e, s.clip.get()});
}

// Tells whether a transition may be taken now: its exit time, if it has one, and all of its
// conditions must hold. Without either it passes at once.
bool Animator::Passes(const StateTransition& t, const LayerRun& run, const AnimatorLayer& layer) const {
    if (t.hasExitTime) {
        const AnimatorState& s = layer.states[size_t(run.current.state)];
        const float length = s.length();
        // In state lengths, the unit of exitTime.
        const float before = run.current.prevTime / length, now = run.current.time / length;
        if (s.loop && t.exitTime < 1) {
            // A looping state offers the exit once per pass, in the step that reaches it.
            if (!(PassesUpTo(now, t.exitTime) > PassesUpTo(before, t.exitTime))) return false;
        } else if (now < t.exitTime) {
            return false;
        }
    }
    for (const TransitionCondition& c : t.conditions) {
        const Param& p = params_[size_t(c.parameter)];
        // Integers are compared as floats for Greater and Less; Equals and NotEqual below use the
        // integer itself.
        const float value = controller->parameters[size_t(c.parameter)].type == ParameterType::Int ? float(p.i) : p.f;
        switch (c.mode) {
            // Reads the flag, which serves bools and triggers alike.
            case ConditionMode::If: if (!p.b) return false; break;
            case ConditionMode::IfNot: if (p.b) return false; break;
            case ConditionMode::Greater: if (!(value > c.threshold)) return false; break;
            case ConditionMode::Less: if (!(value < c.threshold)) return false; break;
            // The threshold is a float, so it is rounded first: 2.9999 matches 3.
            case ConditionMode::Equals: if (p.i != int(std::lround(c.threshold))) return false; break;
            case ConditionMode::NotEqual: if (p.i == int(std::lround(c.threshold))) return false; break;
        }
    }
    return true;
}

bool Animator::TryTransitions(int layer) {
    const AnimatorLayer& l = controller->layers[size_t(layer)];
    LayerRun& run = layers_[size_t(layer)];
    // During a fade the layer counts as being in the state it is entering.
    const int self = run.fading ? run.next.state : run.current.state;
    const StateTransition* taken = nullptr;
    for (const StateTransition& t : l.anyTransitions) {
        // Otherwise a condition that stays true would restart the same state in every step.
        if (t.to == self && !t.canTransitionToSelf) continue;
        if (Passes(t, run, l)) {
            // The first that passes wins, so the order in the controller is the priority. These
            // come before the state's own transitions and may interrupt a fade.
            taken = &t;
            break;
        }
    }
    // A state's own transitions wait until a cross-fade into it has finished.
    if (!taken && !run.fading)
        for (const StateTransition& t : l.transitionsFrom[size_t(run.current.state)])
            if (Passes(t, run, l)) {
                taken = &t;
                break;
            }
    if (!taken) return false;
    for (const TransitionCondition& c : taken->conditions)
        if (controller->parameters[size_t(c.parameter)].type == ParameterType::Trigger)
            params_[size_t(c.parameter)].b = false;
    // Measured before StartFade, which may replace the current state.
    const float sourceLength = l.states[size_t(run.current.state)].length();
    const float duration = taken->fixedDuration ? taken->duration : taken->duration * sourceLength;
    StartFade(layer, taken->to, taken->offset * l.states[size_t(taken->to)].length(), duration);
    return true;
}

// Samples one state into the scratch arrays and marks the bindings it set. Bindings its clip does
// not move stay unmarked, and a state without a clip marks nothing.
void Animator::SampleState(int layer, const Playing& p, std::vector<Vector4>& out, std::vector<uint8_t>& has) const {
    const AnimatorState& s = StateOf(layer, p.state);
    if (!s.clip) return;
    const float length = s.clip->length;
    const float t = s.loop ? Repeat(p.time, length) : Clamp(p.time, 0.0f, length);
    for (const TrackRef& r : stateTracks_[size_t(layer)][size_t(p.state)]) {
        out[size_t(r.binding)] = bindings_.FromTrack(size_t(r.binding), *r.track, r.track->Sample(t, length, s.loop));
        has[size_t(r.binding)] = 1;
    }
}

void Animator::Evaluate() {
    const size_t n = bindings_.size();
    // What no layer animates returns to its rest value each frame, unlike the legacy Animation,
    // which leaves such properties as they are.
    for (size_t b = 0; b < n; ++b) result_[b] = bindings_[b].rest;
    for (size_t l = 0; l < layers_.size(); ++l) {
        LayerRun& run = layers_[l];
        // Init makes new layer runs without binding again when an object is reactivated, which
        // leaves these buffers empty.
        if (run.last.size() != n) {
            run.last.assign(n, Vector4(0));
            run.lastHas.assign(n, 0);
            run.snapshot.assign(n, Vector4(0));
            run.snapshotHas.assign(n, 0);
        }
        const std::vector<int>& list = layerBindings_[l];
        // The scratch arrays are shared by all layers, so marks from the layer before must go.
        // This layer's bindings are enough, as no others are read below.
        for (int b : list) hasA_[size_t(b)] = hasB_[size_t(b)] = 0;
        const bool snap = run.fading && run.fromSnapshot;
        // When a fade was interrupted, the frozen pose stands in for the source.
        if (!snap) SampleState(int(l), run.current, sampleA_, hasA_);
        float w = 0;
        if (run.fading) {
            SampleState(int(l), run.next, sampleB_, hasB_);
            // Stays below 1, because StepLayer ends the fade once the elapsed time reaches the
            // duration, and StartFade lets no duration of 0 through.
            w = run.fadeElapsed / run.fadeDuration;
        }
        const float weight = l == 0 ? 1.0f : run.weight;
        for (int bi : list) {
            const size_t b = size_t(bi);
            const Binding& binding = bindings_[b];
            const bool hasFrom = snap ? run.snapshotHas[b] != 0 : hasA_[b] != 0;
            const Vector4& from = snap ? run.snapshot[b] : sampleA_[b];
            Vector4 v;
            if (!run.fading) {
                if (!hasFrom) {
                    // Leaves the result of the layers below as it is, and makes sure that a later
                    // snapshot does not pick up an old value.
                    run.lastHas[b] = 0;
                    continue;
                }
                v = from;
            } else {
                const bool hasTo = hasB_[b] != 0;
                if (!hasFrom && !hasTo) {
                    run.lastHas[b] = 0;
                    continue;
                }
                // A side that does not animate the property counts as its rest value. For a plain
                // number at rest 0, fading into a state that sets 10 gives 3 at w 0.3.
                v = BindingSet::Blend(binding, hasFrom ? from : binding.rest, hasTo ? sampleB_[b] : binding.rest, w);
            }
            // Stored before the layer weight is applied, and also at weight 0, so an interrupted
            // fade freezes this layer's own pose and not the mix.
            run.last[b] = v;
            run.lastHas[b] = 1;
            // Upper layers blend over what is below: 10 from below and 20 here at weight 0.25 give
            // 12.5. The base layer replaces the rest value outright.
            if (weight > 0) result_[b] = l == 0 ? v : BindingSet::Blend(binding, result_[b], v, weight);
        }
    }
    // Written once after all layers, so half-blended values never reach the objects.
    for (size_t b = 0; b < n; ++b) bindings_.Write(b, result_[b]);
}

void Animator::FireEvents() {
    if (events_.empty()) return;
    // Receivers may swap the controller: its clips stay alive until the last event.
    const std::shared_ptr<const AnimatorController> keep = held_;
    // The pose is already written. A Play or CrossFade from a receiver leaves a request that the
    // next Advance applies.
    SendClipEvents(gameObject(), events_);
}


}  // namespace quill
