// Clip and controller building and the stable text form of the generated files.
#include "gen.h"

#include <cmath>
#include <stdexcept>

namespace animgen {
namespace {

// Turns clips and controllers into JSON documents and collects them as text, keyed by output path.
// A clip gathers tracks and events, sampled from curves such as Bump, Ease and Wave, and ToJson()
// rounds them and drops what is redundant. The small builders assemble a controller from the
// inside out: conditions, transitions and states, then layers, then the whole. Output names each
// document, refuses duplicates and stores the text from Pretty().
constexpr double kPi = 3.14159265358979323846;

// Four decimals: below what can be seen, and the same text on every machine.
Json Number(double v) {
    // Rounds to the nearest ten-thousandth: 0.123456 becomes 1234.56, then 1235, then 0.1235.
    double r = std::round(v * 1e4) / 1e4;
    if (r == 0) r = 0;  // no "-0"
    // Whole numbers are stored as integers, so 2.0 prints as 2; the bound keeps the cast well
    // inside the range of long long.
    if (r == std::floor(r) && std::fabs(r) < 1e9) return Json(static_cast<long long>(r));
    return Json(r);
}

// The value on one line, with a space after each comma and colon.
std::string Inline(const Json& j) {
    if (j.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + Inline(j[i]);
        return out + "]";
    }
    if (j.is_object()) {
        std::string out = "{";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            out += (first ? "" : ", ") + Json(it.key()).dump() + ": " + Inline(it.value());
            first = false;
        }
        return out + "}";
    }
    return j.dump();
}

// Values that fit stay on one line; longer lists and objects put one entry per line.
void Write(const Json& j, int indent, size_t room, std::string& out) {
    const std::string line = Inline(j);
    // A scalar is written even when it is too long, since it has no entries to split.
    if (line.size() <= room || (!j.is_array() && !j.is_object())) {
        out += line;
        return;
    }
    const std::string pad(size_t(indent), ' ');
    const std::string inner(size_t(indent) + 2, ' ');
    const size_t width = 110;
    out += j.is_array() ? "[\n" : "{\n";
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        std::string prefix = inner;
        if (j.is_object()) prefix += Json(it.key()).dump() + ": ";
        out += prefix;
        // The extra one leaves space for the comma. At the top level the key "length" makes a
        // prefix of 12 characters, so 13 are used and 97 remain for the value.
        const size_t used = prefix.size() + 1;
        Write(it.value(), indent + 2, used < width ? width - used : 0, out);
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += pad + (j.is_array() ? "]" : "}");
}

}  // namespace

std::string Pretty(const Json& doc) {
    std::string out;
    // No room at all forces the outermost list or object to be split, however short it is.
    Write(doc, 0, 0, out);
    return out + "\n";
}

Track& Track::Key(double t, Values v) {
    keys.emplace_back(t, std::move(v));
    return *this;
}

Track& Clip::Add(const std::string& path, const std::string& property, const std::string& interpolation) {
    Track t;
    t.path = path;
    t.property = property;
    t.interpolation = interpolation;
    tracks.push_back(std::move(t));
    return tracks.back();
}

// Writes segments + 1 keys, with both ends included: a length of 1 and 16 segments give 17 keys,
// 0.0625 apart. The clip's length must be set before this call, because the key times are computed
// from it here.
Track& Clip::Sample(const std::string& path, const std::string& property, int segments,
                    const std::function<Values(double)>& f) {
    Track& t = Add(path, property);
    for (int i = 0; i <= segments; ++i) {
        const double time = length * i / segments;
        t.Key(time, f(time));
    }
    return t;
}

void Clip::Event(double time, const std::string& function) {
    Json e = Json::object();
    e["time"] = Number(time);
    e["function"] = function;
    events.push_back(std::move(e));
}

Json Clip::ToJson() const {
    Json doc = Json::object();
    doc["length"] = Number(length);
    if (loop) doc["loop"] = true;
    if (relative) doc["relative"] = true;
    Json list = Json::array();
    for (const Track& t : tracks) {
        Json keys = Json::array();
        Values last;
        bool constant = true;
        for (const auto& [time, values] : t.keys) {
            Json key = Json::array({Number(time)});
            Values rounded;
            for (double v : values) {
                key.push_back(Number(v));
                // Keep the value as it will be written, so that differences lost in rounding don't
                // count as movement: 0.00001 and 0.00004 are both 0.
                rounded.push_back(key.back().get<double>());
            }
            // Comparing neighbours is enough, since a track that changes anywhere differs from the
            // key before it at that point.
            if (!last.empty() && rounded != last) constant = false;
            last = rounded;
            keys.push_back(std::move(key));
        }
        // This also guards the erase below, which needs a first key to step past.
        if (keys.empty()) throw std::runtime_error("a track of '" + t.path + "' has no keys");
        if (constant) keys.erase(keys.begin() + 1, keys.end());
        Json track = Json::object();
        if (!t.path.empty()) track["path"] = t.path;
        track["property"] = t.property;
        if (keys.size() > 1 && t.interpolation != "linear") track["interpolation"] = t.interpolation;
        track["keys"] = std::move(keys);
        list.push_back(std::move(track));
    }
    if (!list.empty()) doc["tracks"] = std::move(list);
    if (!events.empty()) doc["events"] = events;
    return doc;
}

// A squared sine that rises from 0 at a to 1 halfway and falls back to 0 at b, level at both ends.
// Bump(t, 0, 0.3) is 0.5 at 0.075 and 1 at 0.15. When b is not above a, the first test catches
// every t, so there is no division by zero.
double Bump(double t, double a, double b) {
    if (t <= a || t >= b) return 0;
    const double s = std::sin(kPi * (t - a) / (b - a));
    return s * s;
}

// Smoothstep from 0 to 1, level at both ends; a quarter of the way in it gives 0.0625 * 2.5 =
// 0.15625. With a equal to b it becomes a plain step.
double Ease(double t, double a, double b) {
    if (t <= a) return 0;
    if (t >= b) return 1;
    const double x = (t - a) / (b - a);
    return x * x * (3 - 2 * x);
}

// The phase is in radians. A whole number of cycles makes the value at length equal the one at 0,
// which a looping clip needs to join without a jump.
double Wave(double t, double length, double cycles, double phase) {
    return std::sin(2 * kPi * cycles * t / length + phase);
}

Json Param(const std::string& name, const std::string& type) { return Json{{"name", name}, {"type", type}}; }

Json Param(const std::string& name, const std::string& type, const Json& defaultValue) {
    Json p = Param(name, type);
    p["default"] = defaultValue;
    return p;
}

Json State(const std::string& name, const std::string& clip) {
    Json s = Json{{"name", name}};
    if (!clip.empty()) s["clip"] = clip;
    return s;
}

Json Cond(const std::string& parameter, const std::string& mode) {
    return Json{{"parameter", parameter}, {"mode", mode}};
}

Json Cond(const std::string& parameter, const std::string& mode, double threshold) {
    Json c = Cond(parameter, mode);
    c["threshold"] = Number(threshold);
    return c;
}

Json On(const std::string& from, const std::string& to, Json conditions, double duration) {
    Json t = Json{{"from", from}, {"to", to}};
    if (duration > 0) t["duration"] = Number(duration);
    t["conditions"] = std::move(conditions);
    return t;
}

Json OnTrigger(const std::string& to, const std::string& trigger, double duration) {
    Json t = Json{{"from", "Any"}, {"to", to}};
    if (duration > 0) t["duration"] = Number(duration);
    // The source is "Any", so this flag lets the trigger fire the transition even while its target
    // is already the current state.
    t["canTransitionToSelf"] = true;
    t["conditions"] = Json::array({Cond(trigger, "If")});
    return t;
}

Json AtEnd(const std::string& from, const std::string& to, double duration, double exitTime) {
    // No conditions are written here; the exit time alone marks when to leave.
    Json t = Json{{"from", from}, {"to", to}, {"hasExitTime", true}, {"exitTime", Number(exitTime)}};
    if (duration > 0) t["duration"] = Number(duration);
    return t;
}

Json Layer(const std::string& name, double weight, const std::string& defaultState, Json states, Json transitions) {
    Json l = Json{{"name", name}};
    if (weight != 1) l["weight"] = Number(weight);
    l["defaultState"] = defaultState;
    l["states"] = std::move(states);
    if (!transitions.empty()) l["transitions"] = std::move(transitions);
    return l;
}

Json Controller(Json parameters, Json layers) {
    Json c = Json::object();
    if (!parameters.empty()) c["parameters"] = std::move(parameters);
    c["layers"] = std::move(layers);
    return c;
}

void Output::Add(const std::string& path, const Json& doc) {
    // A repeated path throws before the stored text is touched, so one document can't silently
    // replace another.
    if (files_.count(path)) throw std::runtime_error("generated twice: " + path);
    files_[path] = Pretty(doc);
}

void Output::AddClip(const std::string& name, const Clip& clip) { Add(name + ".clip.json", clip.ToJson()); }

void Output::AddController(const std::string& name, const Json& controller) {
    Add(name + ".controller.json", controller);
}

}  // namespace animgen
