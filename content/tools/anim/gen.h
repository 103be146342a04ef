// The small vocabulary the clip generator writes the game's animations in: clips built
// from keys or sampled curves, controllers built from states and transitions, and the
// reproducible text they are written as.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace animgen {

using Json = nlohmann::ordered_json;
using Values = std::vector<double>;

struct Track {
    std::string path;
    std::string property;
    std::string interpolation = "smooth";
    std::vector<std::pair<double, Values>> keys;
    Track& Key(double t, Values v);
};

struct Clip {
    double length = 1;   // seconds, > 0
    bool loop = false;
    bool relative = false;  // every track offsets the bind-time value
    std::vector<Track> tracks;
    Json events = Json::array();

    Track& Add(const std::string& path, const std::string& property, const std::string& interpolation = "smooth");
    // A curve sampled at segments + 1 evenly spaced keys over the clip; a curve that
    // never changes becomes one key.
    Track& Sample(const std::string& path, const std::string& property, int segments,
                  const std::function<Values(double t)>& f);
    void Event(double time, const std::string& function);
    Json ToJson() const;
};

// sin^2 window: 0 outside [a, b], rising to 1 at the middle.
double Bump(double t, double a, double b);
// Smoothstep of (t - a) / (b - a), 0 before a and 1 after b.
double Ease(double t, double a, double b);
// sin of the phase of t in a clip of the given length.
double Wave(double t, double length, double cycles = 1, double phase = 0);

// --- controllers ---
Json Param(const std::string& name, const std::string& type);
Json Param(const std::string& name, const std::string& type, const Json& defaultValue);
Json State(const std::string& name, const std::string& clip = "");
Json Cond(const std::string& parameter, const std::string& mode);
Json Cond(const std::string& parameter, const std::string& mode, double threshold);
// A transition from "Any" (or a state) on conditions, cross-fading over seconds.
Json On(const std::string& from, const std::string& to, Json conditions, double duration);
// A transition from "Any" on a trigger. Triggers never linger: the state that is
// playing restarts on its own trigger.
Json OnTrigger(const std::string& to, const std::string& trigger, double duration);
// A transition when the source's normalised time reaches exitTime.
Json AtEnd(const std::string& from, const std::string& to, double duration, double exitTime = 1);
Json Layer(const std::string& name, double weight, const std::string& defaultState, Json states, Json transitions);
Json Controller(Json parameters, Json layers);

// Every generated file: path below content/anim -> text.
class Output {
public:
    void AddClip(const std::string& name, const Clip& clip);
    void AddController(const std::string& name, const Json& controller);
    const std::map<std::string, std::string>& files() const { return files_; }

private:
    void Add(const std::string& path, const Json& doc);
    std::map<std::string, std::string> files_;
};

// JSON with short lists of numbers and small objects on one line.
std::string Pretty(const Json& doc);

void AddCamera(Output& out);
void AddWeapons(Output& out);
void AddHumanoids(Output& out);
void AddProps(Output& out);

}  // namespace animgen
