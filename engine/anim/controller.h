// Animator controllers: parameters, layers of states with clips, and the transitions
// between them, read from content/anim/NAME.controller.json.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"

namespace quill {

enum class ParameterType { Float, Int, Bool, Trigger };
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct TransitionCondition {
    int parameter = -1;  // index into the controller's parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct StateTransition {
    int from = -1;                  // state index; -1 for "Any"
    int to = 0;
    std::vector<TransitionCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;             // normalised time of the source state, >= 0
    float duration = 0;             // cross-fade, seconds (or source lengths when !fixedDuration), >= 0
    bool fixedDuration = true;
    float offset = 0;               // normalised time the destination starts at, 0..1
    bool canTransitionToSelf = false;  // "Any" transitions only
};

struct AnimatorState {
    std::string name;
    std::string tag;
    std::shared_ptr<const AnimationClip> clip;  // null: an empty state that animates nothing
    float speed = 1;                 // playback rate, any sign
    int speedParameter = -1;         // float parameter multiplying speed, -1 for none
    bool loop = false;               // from the clip unless the state says otherwise
    // Seconds of one pass: the clip's length, 1 for an empty state.
    float length() const { return clip ? clip->length : 1.0f; }
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;                // 0..1; the first layer always plays at 1
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<StateTransition> anyTransitions;
    std::vector<std::vector<StateTransition>> transitionsFrom;  // per state, in file order

    int FindState(const std::string& name) const;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(const std::string& name) const;

    // Reads a controller from JSON text; clips are loaded from contentDir.
    static std::shared_ptr<const AnimatorController> Parse(const std::string& text, const std::string& label,
                                                           const std::string& name, const std::string& contentDir,
                                                           std::string& error);
    // contentDir/anim/NAME.controller.json.
    static std::shared_ptr<const AnimatorController> Load(const std::string& name, const std::string& contentDir,
                                                          std::string& error);
};

}  // namespace quill
