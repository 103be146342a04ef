// The controller file reader: every name it refers to is checked while reading.
#include "engine/anim/controller.h"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace quill {

// Reads a controller file into parameters and layers of states and transitions, and refuses it at
// the first problem. Parse goes through the parameters first and then each layer, whose states
// come before its transitions, because later parts refer to earlier ones by name. FindParameter
// and FindState turn those names into the indices that are stored, with -1 for an unknown name.
// The reader's methods return false once the error text is set, and Parse answers that with null.
// Clips are loaded along the way, so a clip that fails to load fails its controller too.
int AnimatorLayer::FindState(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return int(i);
    return -1;
}

// Parse refuses a repeated parameter name, so in a controller it returns the first match is also
// the sole one. Stored indices point into parameters, whose order must therefore stay as read.
int AnimatorController::FindParameter(const std::string& n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return int(i);
    return -1;
}

namespace {

// The position in this list is cast to ParameterType, and Condition indexes it by type for its
// messages, so the order must match the enum.
const char* const kParameterTypes[] = {"Float", "Int", "Bool", "Trigger"};
// Cast to ConditionMode by position in the same way, so a new mode has to be added at the same
// place in both.
const char* const kModes[] = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};

// Holds references to the caller's strings and so must not outlive them. Its methods fill the
// struct passed to them step by step; after a false return that struct may be half filled and
// should be dropped.
struct ControllerReader {
    const std::string& label;
    const std::string& contentDir;
    std::string& error;

    // The result is false in all cases, which lets a check report and leave in one statement.
    // Nested callers extend where as they go down, giving for example "layer 0, state 2".
    bool Fail(const std::string& where, const std::string& what) {
        error = "'" + label + "'" + (where.empty() ? "" : ", " + where) + ": " + what;
        return false;
    }

    // Runs first in each of the larger readers, since the lookups after it rely on j being an
    // object.
    bool Keys(const Json& j, std::initializer_list<const char*> allowed, const std::string& where) {
        if (!j.is_object()) return Fail(where, "expected an object, got " + j.dump());
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
                return Fail(where, "unknown key \"" + it.key() + "\"");
        return true;
    }

    // An absent optional key leaves out as it was. "Required" asks for presence alone: an empty
    // string passes, so a caller that needs text must check for it.
    bool Str(const Json& j, const char* key, std::string& out, const std::string& where, bool required) {
        if (!j.contains(key)) return required ? Fail(where, std::string("needs a \"") + key + "\"") : true;
        if (!j[key].is_string()) return Fail(where, std::string("\"") + key + "\" must be a string, got " + j[key].dump());
        out = j[key].get<std::string>();
        return true;
    }

    // An absent key is not an error and leaves out alone, so the struct's initial value acts as
    // the default.
    bool Num(const Json& j, const char* key, float& out, const std::string& where) {
        if (!j.contains(key)) return true;
        if (!j[key].is_number()) return Fail(where, std::string("\"") + key + "\" must be a number, got " + j[key].dump());
        out = j[key].get<float>();
        return true;
    }

    // Absent keys leave out alone here too; State depends on that to keep the clip's own loop
    // setting.
    bool Bool(const Json& j, const char* key, bool& out, const std::string& where) {
        if (!j.contains(key)) return true;
        if (!j[key].is_boolean()) return Fail(where, std::string("\"") + key + "\" must be true or false, got " + j[key].dump());
        out = j[key].get<bool>();
        return true;
    }

    // Gives the position of the text in the table, so "Bool" among the parameter types yields 2.
    // The table's size is deduced from the array, so a longer table needs no change here. Case
    // matters, and a miss lists the accepted words in the message.
    template <size_t N>
    bool Enum(const std::string& text, const char* const (&names)[N], int& out, const std::string& where,
              const char* what) {
        for (size_t i = 0; i < N; ++i)
            if (text == names[i]) {
                out = int(i);
                return true;
            }
        std::string all;
        for (const char* n : names) all += std::string(all.empty() ? "" : ", ") + n;
        return Fail(where, std::string(what) + " \"" + text + "\" is not one of " + all);
    }

    bool Parameter(const Json& j, AnimatorParameter& p, const std::string& where) {
        if (!Keys(j, {"name", "type", "default"}, where) || !Str(j, "name", p.name, where, true)) return false;
        std::string type;
        if (!Str(j, "type", type, where, true)) return false;
        int t = 0;
        if (!Enum(type, kParameterTypes, t, where, "type")) return false;
        p.type = ParameterType(t);
        if (!j.contains("default")) return true;
        const Json& d = j["default"];
        switch (p.type) {
            case ParameterType::Float:
                if (!d.is_number()) return Fail(where, "a Float default must be a number, got " + d.dump());
                p.defaultFloat = d.get<float>();
                break;
            case ParameterType::Int:
                // Stricter than the Float case: 1.5 is refused and so is 1.0, which the JSON
                // library holds as a floating-point number. A Float parameter accepts a plain 1.
                if (!d.is_number_integer()) return Fail(where, "an Int default must be a whole number, got " + d.dump());
                p.defaultInt = d.get<int>();
                break;
            case ParameterType::Bool:
                if (!d.is_boolean()) return Fail(where, "a Bool default must be true or false, got " + d.dump());
                p.defaultBool = d.get<bool>();
                break;
            case ParameterType::Trigger: return Fail(where, "a Trigger has no default (it starts unset)");
        }
        return true;
    }

    // The controller passed in must already have its parameters, because speedParameter is looked
    // up there.
    bool State(const Json& j, const AnimatorController& c, AnimatorState& s, const std::string& where) {
        if (!Keys(j, {"name", "clip", "speed", "speedParameter", "loop", "tag"}, where)) return false;
        if (!Str(j, "name", s.name, where, true) || !Str(j, "tag", s.tag, where, false)) return false;
        // "Any" is the word a transition uses for leaving from whichever state is current, so a
        // state of that name could not be told apart from it.
        if (s.name.empty() || s.name == "Any") return Fail(where, "a state needs a name other than \"Any\"");
        std::string clip;
        if (!Str(j, "clip", clip, where, false)) return false;
        // A state without a clip is allowed and keeps its initial loop value unless the file sets
        // one.
        if (!clip.empty()) {
            std::string why;
            s.clip = AssetLibrary::Load<AnimationClip>(clip, contentDir, why);
            if (!s.clip) return Fail(where, "clip '" + clip + "': " + why);
            // Taken from the clip before the state's own "loop" key is read below, so that the key
            // can override it. Swapping the two would lose the override.
            s.loop = s.clip->loop;
        }
        if (!Num(j, "speed", s.speed, where) || !Bool(j, "loop", s.loop, where)) return false;
        std::string sp;
        if (!Str(j, "speedParameter", sp, where, false)) return false;
        if (!sp.empty()) {
            // Stored as an index, which is why the name must resolve now; the type is checked as
            // well, because the speed is read from a Float.
            s.speedParameter = c.FindParameter(sp);
            if (s.speedParameter < 0) return Fail(where, "speedParameter \"" + sp + "\" is not a parameter");
            if (c.parameters[size_t(s.speedParameter)].type != ParameterType::Float)
                return Fail(where, "speedParameter \"" + sp + "\" must be a Float parameter");
        }
        return true;
    }

    // Checks that parameter type, mode and threshold fit together, so that code using the
    // condition need not deal with meaningless pairs.
    bool Condition(const Json& j, const AnimatorController& c, TransitionCondition& cond, const std::string& where) {
        if (!Keys(j, {"parameter", "mode", "threshold"}, where)) return false;
        std::string name, mode;
        if (!Str(j, "parameter", name, where, true) || !Str(j, "mode", mode, where, true)) return false;
        cond.parameter = c.FindParameter(name);
        if (cond.parameter < 0) return Fail(where, "\"" + name + "\" is not a parameter");
        int m = 0;
        if (!Enum(mode, kModes, m, where, "mode")) return false;
        cond.mode = ConditionMode(m);
        const ParameterType type = c.parameters[size_t(cond.parameter)].type;
        const bool flag = type == ParameterType::Bool || type == ParameterType::Trigger;
        const bool needsThreshold = !(cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot);
        // Bool and Trigger go with If and IfNot, numbers with the comparing modes. Equal flags
        // mean a mismatch either way: a Bool with Greater gives true and true, a Float with If
        // gives false and false.
        if (flag == needsThreshold)
            return Fail(where, "mode " + mode + " does not apply to the " + kParameterTypes[int(type)] +
                                   " parameter \"" + name + "\"");
        // Bool and Trigger were ruled out above, so a type other than Int must be a Float here, as
        // the message says.
        if ((cond.mode == ConditionMode::Equals || cond.mode == ConditionMode::NotEqual) && type != ParameterType::Int)
            return Fail(where, "mode " + mode + " needs an Int parameter; \"" + name + "\" is a Float");
        // Presence is checked in both directions, so a forgotten threshold does not quietly become
        // the default and a pointless one is not ignored.
        if (needsThreshold && !j.contains("threshold")) return Fail(where, "mode " + mode + " needs a \"threshold\"");
        if (!needsThreshold && j.contains("threshold")) return Fail(where, "mode " + mode + " takes no \"threshold\"");
        return Num(j, "threshold", cond.threshold, where);
    }

    // Needs the layer's full list of states, so that a transition may name states in any order.
    bool Transition(const Json& j, const AnimatorController& c, const AnimatorLayer& layer, StateTransition& t,
                    const std::string& where) {
        if (!Keys(j, {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "fixedDuration", "offset",
                      "canTransitionToSelf"},
                  where))
            return false;
        std::string from, to;
        if (!Str(j, "from", from, where, true) || !Str(j, "to", to, where, true)) return false;
        // The value -1 stands for "Any" but is also what a failed lookup gives, so the next line
        // compares the text again to tell them apart.
        t.from = from == "Any" ? -1 : layer.FindState(from);
        if (from != "Any" && t.from < 0) return Fail(where, "\"from\": no state \"" + from + "\" in this layer");
        t.to = layer.FindState(to);
        // "Any" as a target ends here too, since no state can have that name.
        if (t.to < 0) return Fail(where, "\"to\": no state \"" + to + "\" in this layer");
        if (!Bool(j, "hasExitTime", t.hasExitTime, where) || !Num(j, "exitTime", t.exitTime, where) ||
            !Num(j, "duration", t.duration, where) || !Bool(j, "fixedDuration", t.fixedDuration, where) ||
            !Num(j, "offset", t.offset, where) || !Bool(j, "canTransitionToSelf", t.canTransitionToSelf, where))
            return false;
        if (t.exitTime < 0) return Fail(where, "exitTime must be >= 0");
        if (t.duration < 0) return Fail(where, "duration must be >= 0");
        // Offset is bounded on both sides, while exitTime and duration have no upper limit.
        if (t.offset < 0 || t.offset > 1) return Fail(where, "offset must be within 0..1");
        // Looks at whether the key is present and not at its value, so even an exitTime of 0 is
        // refused when hasExitTime is false.
        if (j.contains("exitTime") && !t.hasExitTime) return Fail(where, "exitTime is given but hasExitTime is false");
        if (t.from >= 0 && j.contains("canTransitionToSelf"))
            return Fail(where, "canTransitionToSelf applies to \"Any\" transitions only");
        if (j.contains("conditions")) {
            const Json& list = j["conditions"];
            if (!list.is_array()) return Fail(where, "\"conditions\" must be a list");
            for (size_t i = 0; i < list.size(); ++i) {
                TransitionCondition cond;
                if (!Condition(list[i], c, cond, where + ", condition " + std::to_string(i))) return false;
                t.conditions.push_back(cond);
            }
        }
        // From a state, an exit time alone is enough. From "Any" it is not: such a transition
        // needs at least one condition even if hasExitTime is true.
        if (t.conditions.empty() && (!t.hasExitTime || t.from < 0))
            return Fail(where, t.from < 0 ? "an \"Any\" transition needs conditions"
                                          : "needs conditions or an exit time (it would fire every frame)");
        return true;
    }

    // The order is fixed: states first, then the default state and the transitions, which both
    // look names up among them.
    bool Layer(const Json& j, const AnimatorController& c, AnimatorLayer& layer, const std::string& where) {
        if (!Keys(j, {"name", "weight", "defaultState", "states", "transitions"}, where)) return false;
        if (!Str(j, "name", layer.name, where, true) || !Num(j, "weight", layer.weight, where)) return false;
        if (layer.weight < 0 || layer.weight > 1) return Fail(where, "weight must be within 0..1");
        if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
            return Fail(where, "needs \"states\": a list with at least one state");
        const Json& states = j["states"];
        for (size_t i = 0; i < states.size(); ++i) {
            AnimatorState s;
            if (!State(states[i], c, s, where + ", state " + std::to_string(i))) return false;
            // Checked before the state is added, or it would find itself.
            if (layer.FindState(s.name) >= 0) return Fail(where, "two states are called \"" + s.name + "\"");
            layer.states.push_back(std::move(s));
        }
        // Makes one list per state, with the same index as the state, empty for those without
        // transitions. It has to come after the last state is added, because the transitions below
        // index into it.
        layer.transitionsFrom.resize(layer.states.size());
        std::string def;
        if (!Str(j, "defaultState", def, where, false)) return false;
        if (!def.empty()) {
            // Without the key, the layer keeps the default index it was created with.
            layer.defaultState = layer.FindState(def);
            if (layer.defaultState < 0) return Fail(where, "defaultState \"" + def + "\" is not a state of this layer");
        }
        if (j.contains("transitions")) {
            const Json& list = j["transitions"];
            if (!list.is_array()) return Fail(where, "\"transitions\" must be a list");
            for (size_t i = 0; i < list.size(); ++i) {
                StateTransition t;
                if (!Transition(list[i], c, layer, t, where + ", transition " + std::to_string(i))) return false;
                // Transitions from "Any" get a list of their own, the others go to the state they
                // leave. Both keep the order of the file.
                if (t.from < 0) layer.anyTransitions.push_back(std::move(t));
                else layer.transitionsFrom[size_t(t.from)].push_back(std::move(t));
            }
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const std::string& text, const std::string& label,
                                                                    const std::string& name,
                                                                    const std::string& contentDir, std::string& error) {
    Json doc;
    // The JSON library throws on malformed text; catching that here gives callers the same null
    // and error message as for other problems.
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        error = "'" + label + "': not valid JSON (" + e.what() + ")";
        return nullptr;
    }
    ControllerReader r{label, contentDir, error};
    if (!r.Keys(doc, {"parameters", "layers"}, "")) return nullptr;
    auto c = std::make_shared<AnimatorController>();
    // The name is kept whole, folders included, unlike a clip's, which is cut to its last part.
    c->name = name;
    if (doc.contains("parameters")) {
        const Json& list = doc["parameters"];
        if (!list.is_array()) {
            r.Fail("parameters", "expected a list");
            return nullptr;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            AnimatorParameter p;
            if (!r.Parameter(list[i], p, "parameter " + std::to_string(i))) return nullptr;
            // Looked up before the parameter is added, so a match can only be an earlier one.
            if (c->FindParameter(p.name) >= 0) {
                r.Fail("parameter " + std::to_string(i), "two parameters are called \"" + p.name + "\"");
                return nullptr;
            }
            c->parameters.push_back(std::move(p));
        }
    }
    if (!doc.contains("layers") || !doc["layers"].is_array() || doc["layers"].empty()) {
        r.Fail("", "needs \"layers\": a list with at least one layer");
        return nullptr;
    }
    const Json& layers = doc["layers"];
    for (size_t i = 0; i < layers.size(); ++i) {
        AnimatorLayer layer;
        const std::string where = "layer " + std::to_string(i);
        // By now the controller holds all its parameters, which states and conditions look up by
        // name.
        if (!r.Layer(layers[i], *c, layer, where)) return nullptr;
        // Layer names must differ from each other, but state names are checked within one layer,
        // so two layers may each have an "Idle".
        for (const AnimatorLayer& other : c->layers)
            if (other.name == layer.name) {
                r.Fail(where, "two layers are called \"" + layer.name + "\"");
                return nullptr;
            }
        c->layers.push_back(std::move(layer));
    }
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& name,
                                                                   const std::string& contentDir, std::string& error) {
    std::string path, text;
    if (!ReadAnimFile(name, "controller", contentDir, path, text, error)) return nullptr;
    // The path labels errors, and contentDir is passed on because the states load their clips from
    // the same place.
    return Parse(text, path, name, contentDir, error);
}

}  // namespace quill
