// Clip sampling and the clip file reader.
#include "engine/anim/clip.h"

#include "engine/assets/content_file.h"
#include "engine/core/log.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quill {
namespace {

// Catmull-Rom slope at key i (per second); ends are flat unless the clip loops seamlessly.
Vector4 Slope(const std::vector<ClipKey>& k, size_t i, float length, bool wraps) {
    // The seam case below needs at least three keys, or its two neighbours would not be distinct
    // inner keys; Sample checks that before passing wraps as true.
    const size_t n = k.size();
    // Keys at 0, 1 and 3 s with values 0, 2 and 6 give the middle one a slope of 6 / 3 = 2 per
    // second. Times strictly increase, so the divisor is above zero.
    if (i > 0 && i + 1 < n) return (k[i + 1].value - k[i - 1].value) / (k[i + 1].time - k[i - 1].time);
    if (!wraps) return Vector4(0);
    // First and last keys are the same instant of a loop: take neighbours across the seam.
    const ClipKey& before = k[n - 2];
    const ClipKey& after = k[1];
    // The span runs from the second-last key to the clip's end and on to the second key. With
    // length 2 and keys at 0, 0.5, 1.5 and 2 it is 0.5 + (2 - 1.5) = 1 s.
    return (after.value - before.value) / (after.time + (length - before.time));
}

const char* PropertyWord(TrackProperty p) {
    switch (p) {
        case TrackProperty::Position: return "position";
        case TrackProperty::Rotation: return "rotation";
        case TrackProperty::Scale: return "scale";
        case TrackProperty::Field: return "field";
    }
    return "?";
}

}  // namespace

// Besides naming the track in messages, this text is compared by Parse to find two tracks on one
// property, so different properties must give different texts.
std::string ClipTrack::PropertyName() const {
    return property == TrackProperty::Field ? component + "." + field : PropertyWord(property);
}

// Keys must not be empty, which the reader ensures. The two early returns leave only times
// strictly between the first and last key, so the search below finds a key on either side.
Vector4 ClipTrack::Sample(float t, float length, bool loop) const {
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t, so a time exactly on a key belongs to the segment that
    // starts there. With keys at 0, 1 and 2 and t = 1, i0 is 1, i1 is 2 and s is 0; a constant
    // track therefore switches to a key's value right at its time.
    const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                       [](float v, const ClipKey& k) { return v < k.time; });
    const size_t i1 = size_t(next - keys.begin());
    const size_t i0 = i1 - 1;
    const ClipKey& a = keys[i0];
    const ClipKey& b = keys[i1];
    const float h = b.time - a.time;
    // Position within the segment, 0 to 1: between keys at 1 and 3 s, t = 1.5 gives 0.25.
    const float s = h > 0 ? (t - a.time) / h : 1.0f;
    switch (interpolation) {
        case Interpolation::Constant: return a.value;
        case Interpolation::Linear: return a.value + (b.value - a.value) * s;
        case Interpolation::Smooth: {
            // The curve is joined across the seam only if the keys span the whole clip, from
            // exactly 0 to exactly its length. Otherwise the end slopes stay flat.
            const bool wraps = loop && keys.size() >= 3 && keys.front().time == 0 && keys.back().time == length;
            // Slopes are per second but the curve below runs over s from 0 to 1, so they are
            // scaled by the segment's duration. Without this, segments not one second long would
            // bend too much or too little.
            const Vector4 m0 = Slope(keys, i0, length, wraps) * h;
            const Vector4 m1 = Slope(keys, i1, length, wraps) * h;
            const float s2 = s * s, s3 = s2 * s;
            // Cubic Hermite weights: s = 0 gives exactly a, s = 1 exactly b. Halfway, the two
            // values weigh 0.5 each and the tangents 0.125 and -0.125.
            return a.value * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + b.value * (-2 * s3 + 3 * s2) +
                   m1 * (s3 - s2);
        }
    }
    return a.value;
}

bool ReadAnimFile(const std::string& name, const std::string& suffix, const std::string& contentDir,
                  std::string& path, std::string& text, std::string& error) {
    // The name becomes part of a file path, so it is checked before the path is built.
    // "camera/CamLand" with suffix "clip" becomes contentDir/anim/camera/CamLand.clip.json.
    if (!ValidAssetName(name, AssetNaming::Folders)) {
        error = "bad animation asset name '" + ShortText(name) + "' (letters, digits, '_', '-', '.', ' ' and '/' between folders)";
        return false;
    }
    path = contentDir + "/anim/" + name + "." + suffix + ".json";
    return ReadContentFile(path, text, error, (suffix + " file").c_str());
}

namespace {

// Checks the parts of a clip file and fills the structs as it goes. Each method returns false once
// error is set, and the callers pass that straight up, so the first problem found is the one
// reported. It holds references and must not outlive the label and error it was given.
struct ClipReader {
    const std::string& label;
    std::string& error;

    // Returns false in all cases so that a check can end with "return Fail(...)". An empty where
    // stands for the file as a whole and is left out of the message.
    bool Fail(const std::string& where, const std::string& what) {
        error = "'" + label + "'" + (where.empty() ? "" : ", " + where) + ": " + what;
        return false;
    }

    // Call this before reading members: it establishes that j is an object, and it turns a
    // misspelt key into an error rather than a silently used default.
    bool Keys(const Json& j, std::initializer_list<std::string_view> known, const std::string& where) {
        if (!j.is_object()) return Fail(where, "expected an object, got " + ShortValue(j));
        if (const std::string k = UnknownKey(j, known); !k.empty()) return Fail(where, "unknown key \"" + ShortText(k) + "\"");
        return true;
    }

    // The text in what completes "expected ...", so it should read as a noun phrase.
    bool Number(const Json& v, float& out, const std::string& where, const char* what) {
        if (!JsonToFloat(v, out)) return Fail(where, std::string("expected ") + what + ", got " + ShortValue(v));
        return true;
    }

    // Checks the form of the text, not whether the component or field exists; BindingSet::Bind
    // finds that out against the real object.
    bool Property(const std::string& text, ClipTrack& track, const std::string& where) {
        if (text == "position") track.property = TrackProperty::Position;
        else if (text == "rotation") track.property = TrackProperty::Rotation;
        else if (text == "scale") track.property = TrackProperty::Scale;
        else {
            // Exactly one dot is accepted, with text on both sides: "Light.color" splits into
            // "Light" and "color", while ".color", "Light." and "A.b.c" are refused.
            const size_t dot = text.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == text.size() ||
                text.find('.', dot + 1) != std::string::npos)
                return Fail(where, "property \"" + text +
                                       "\" is not \"position\", \"rotation\", \"scale\" or \"Component.field\"");
            track.property = TrackProperty::Field;
            track.component = text.substr(0, dot);
            track.field = text.substr(dot + 1);
        }
        return true;
    }

    bool Track(const Json& j, float length, bool relative, ClipTrack& track, const std::string& where) {
        if (!Keys(j, {"path", "property", "interpolation", "keys", "relative"}, where)) return false;
        // The clip-wide setting is the starting point, and a "relative" key on the track itself
        // overrides it.
        track.relative = relative;
        if (j.contains("relative")) {
            if (!j["relative"].is_boolean()) return Fail(where, "\"relative\" must be true or false");
            track.relative = j["relative"].get<bool>();
        }
        if (j.contains("path")) {
            if (!j["path"].is_string()) return Fail(where, "\"path\" must be a string, got " + ShortValue(j["path"]));
            track.path = j["path"].get<std::string>();
        }
        if (!j.contains("property") || !j["property"].is_string())
            return Fail(where, "needs a \"property\" string");
        if (!Property(j["property"].get<std::string>(), track, where)) return false;
        if (j.contains("interpolation")) {
            const Json& i = j["interpolation"];
            // Anything but a string turns into empty text here, matches none of the words and ends
            // in the error below.
            const std::string s = i.is_string() ? i.get<std::string>() : "";
            if (s == "linear") track.interpolation = Interpolation::Linear;
            else if (s == "smooth") track.interpolation = Interpolation::Smooth;
            else if (s == "constant") track.interpolation = Interpolation::Constant;
            else return Fail(where, "interpolation " + ShortValue(i) + " is not \"linear\", \"smooth\" or \"constant\"");
        }
        if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
            return Fail(where, "needs \"keys\": a list of [time, values...]");
        const Json& keys = j["keys"];
        // Zero means that the first key decides the width. Whether that suits the field is checked
        // later, when the track is bound.
        const int fixedWidth = track.property == TrackProperty::Field ? 0 : 3;
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string at = where + ", key " + std::to_string(k);
            const Json& key = keys[k];
            if (!key.is_array() || key.size() < 2 || key.size() > 5)
                return Fail(at, "expected [time, value...] with 1 to 4 values, got " + ShortValue(key));
            const int width = int(key.size()) - 1;
            if (fixedWidth && width != fixedWidth)
                return Fail(at, "a " + track.PropertyName() + " key is [time, x, y, z], got " + ShortValue(key));
            if (k == 0) track.width = width;
            else if (width != track.width)
                return Fail(at, "has " + std::to_string(width) + " values where the first key has " +
                                    std::to_string(track.width));
            ClipKey out;
            if (!Number(key[0], out.time, at, "a time in seconds")) return false;
            // Components past the track's width keep the zero that ClipKey starts with.
            for (int c = 0; c < width; ++c)
                if (!Number(key[size_t(c) + 1], out.value[c], at, "a number")) return false;
            // The small tolerance lets a last key through whose time was rounded up: with length
            // 2, a key at 2.00005 is accepted and one at 2.001 is not. The time is stored as
            // given, so it may lie slightly past the length.
            if (out.time < 0 || out.time > length + 1e-4f)
                return Fail(at, "time " + FormatNumber(out.time) + " is outside the clip (0.." +
                                    FormatNumber(length) + " s)");
            // Equal times are refused too. Sample's binary search depends on sorted keys, and the
            // slope calculation divides by differences between their times.
            if (!track.keys.empty() && out.time <= track.keys.back().time)
                return Fail(at, "times must increase from key to key");
            track.keys.push_back(out);
        }
        return true;
    }

    bool Event(const Json& j, float length, ClipEvent& ev, const std::string& where) {
        if (!Keys(j, {"time", "function", "argument"}, where)) return false;
        if (!j.contains("time")) return Fail(where, "needs a \"time\" in seconds");
        if (!Number(j["time"], ev.time, where, "a time in seconds")) return false;
        // Same limits and tolerance as for key times, so an event may sit right at the clip's end.
        if (ev.time < 0 || ev.time > length + 1e-4f)
            return Fail(where, "time " + FormatNumber(ev.time) + " is outside the clip (0.." + FormatNumber(length) +
                                   " s)");
        if (!j.contains("function") || !j["function"].is_string() || j["function"].get<std::string>().empty())
            return Fail(where, "needs a \"function\": the operation to call");
        ev.function = j["function"].get<std::string>();
        if (j.contains("argument")) {
            // Numbers are stored as float, even whole ones, so a receiver has to look for a float
            // and not an int. Without the key the argument stays empty.
            const Json& a = j["argument"];
            float f;
            if (JsonToFloat(a, f)) ev.argument = f;
            else if (a.is_string()) ev.argument = a.get<std::string>();
            else return Fail(where, "argument must be a number or a string, got " + ShortValue(a));
        }
        return true;
    }
};

}  // namespace

// Returns null with error set at the first problem; a half-read clip is not handed out. The length
// and the clip-wide "relative" have to be read before the tracks and events, which are checked
// against the one and start from the other.
std::shared_ptr<const AnimationClip> AnimationClip::Parse(const std::string& text, const std::string& label,
                                                          const std::string& name, std::string& error) {
    Json doc;
    if (!ParseContentJson(text, label, doc, error)) return nullptr;
    ClipReader r{label, error};
    if (!doc.is_object()) {
        r.Fail("", "a clip file holds one object");
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    const size_t slash = name.rfind('/');
    clip->name = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!r.Keys(doc, {"length", "loop", "relative", "tracks", "events"}, "")) return nullptr;
    if (!doc.contains("length")) {
        r.Fail("", "needs a \"length\" in seconds");
        return nullptr;
    }
    if (!r.Number(doc["length"], clip->length, "length", "the clip length in seconds")) return nullptr;
    // Written as a negated comparison so that a NaN length would be refused as well.
    if (!(clip->length > 0)) {
        r.Fail("length", "must be above 0 s");
        return nullptr;
    }
    if (doc.contains("loop")) {
        if (!doc["loop"].is_boolean()) {
            r.Fail("loop", "expected true or false, got " + ShortValue(doc["loop"]));
            return nullptr;
        }
        clip->loop = doc["loop"].get<bool>();
    }
    bool relative = false;
    if (doc.contains("relative")) {
        if (!doc["relative"].is_boolean()) {
            r.Fail("relative", "expected true or false, got " + ShortValue(doc["relative"]));
            return nullptr;
        }
        relative = doc["relative"].get<bool>();
    }
    if (doc.contains("tracks")) {
        const Json& tracks = doc["tracks"];
        if (!tracks.is_array()) {
            r.Fail("tracks", "expected a list");
            return nullptr;
        }
        for (size_t i = 0; i < tracks.size(); ++i) {
            ClipTrack track;
            std::string where = "track " + std::to_string(i);
            // Adds the path and property to the message where they can be read, as in "track 2
            // (Arm rotation)", since an index alone is hard to find in a long file.
            if (tracks[i].is_object() && tracks[i].contains("property") && tracks[i]["property"].is_string())
                where += " (" + ShortText(StringOr(tracks[i], "path", "")) + " " +
                         ShortText(tracks[i]["property"].get<std::string>()) + ")";
            if (!r.Track(tracks[i], clip->length, relative, track, where)) return nullptr;
            // Two such tracks would resolve to the same binding and compete for one value.
            for (const ClipTrack& other : clip->tracks)
                if (other.path == track.path && other.PropertyName() == track.PropertyName()) {
                    r.Fail(where, "animates the same property as an earlier track");
                    return nullptr;
                }
            clip->tracks.push_back(std::move(track));
        }
    }
    if (doc.contains("events")) {
        const Json& events = doc["events"];
        if (!events.is_array()) {
            r.Fail("events", "expected a list");
            return nullptr;
        }
        for (size_t i = 0; i < events.size(); ++i) {
            ClipEvent ev;
            if (!r.Event(events[i], clip->length, ev, "event " + std::to_string(i))) return nullptr;
            clip->events.push_back(std::move(ev));
        }
        // Events may be listed in any order, unlike keys. The stable sort leaves those with equal
        // times in file order, so the file decides which of them comes first.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(const std::string& name, const std::string& contentDir,
                                                         std::string& error) {
    std::string path, text;
    if (!ReadAnimFile(name, "clip", contentDir, path, text, error)) return nullptr;
    // The full path serves as the label, so errors name the file that was read.
    return Parse(text, path, name, error);
}

void SendClipEvent(GameObject& target, const ClipEvent& event, const AnimationClip& clip) {
    // The event may fire again on each pass of a looping clip, so a missing receiver is logged
    // through Once.
    if (!target.SendMessage(event.function, event.argument))
        Log::Once(LogLevel::Warning, "clip '" + clip.name + "' on '" + target.path() + "': event '" + event.function +
                                         "' has no receiver");
}

}  // namespace quill
