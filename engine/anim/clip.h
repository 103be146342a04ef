// Animation clips: key-framed tracks on child transforms and component fields, with
// events that call operations by name, read from content/anim/NAME.clip.json.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace quill {

enum class TrackProperty { Position, Rotation, Scale, Field };
// Smooth keys pass through every key with Catmull-Rom tangents; constant holds each key
// until the next.
enum class Interpolation { Linear, Smooth, Constant };

struct ClipKey {
    float time = 0;        // seconds from the clip's start, 0..length
    Vector4 value{0};      // the first `width` components are used
};

struct ClipTrack {
    std::string path;            // child transform below the animated object, "" for itself
    TrackProperty property = TrackProperty::Position;
    std::string component;       // for Field tracks: component type name
    std::string field;           //                   and its listed field
    int width = 3;               // values per key: 3 for transforms, 1..4 for fields
    Interpolation interpolation = Interpolation::Linear;
    // Keys are offsets from the bind-time value: added to positions and fields, applied
    // after the rest rotation, multiplied into scales. Lets one clip serve many models.
    bool relative = false;
    std::vector<ClipKey> keys;   // sorted by time, at least one

    // The value at t seconds (clamped to the keys); rotation tracks give Euler degrees.
    Vector4 Sample(float t, float length, bool loop) const;
    // "position", "rotation", "scale" or "Component.field".
    std::string PropertyName() const;
};

struct ClipEvent {
    float time = 0;          // seconds from the clip's start, 0..length
    std::string function;    // operation called on the animated object's components
    std::any argument;       // empty, float or std::string
};

struct AnimationClip {
    std::string name;        // the file's base name: "camera/CamLand" is "CamLand"
    float length = 1;        // seconds, > 0
    bool loop = false;
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events;  // sorted by time

    // Reads a clip from JSON text; label names it in errors.
    static std::shared_ptr<const AnimationClip> Parse(const std::string& text, const std::string& label,
                                                      const std::string& name, std::string& error);
    // contentDir/anim/NAME.clip.json.
    static std::shared_ptr<const AnimationClip> Load(const std::string& name, const std::string& contentDir,
                                                     std::string& error);
};

// How many times a step from `before` to `now` (seconds into the clip, unwrapped) fires an
// event at `at` seconds: once in the step that passes it when the clip plays once, once per
// pass begun (8 at the most) when it loops.
int EventFirings(float at, float length, bool loops, float before, float now);

// Reads contentDir/anim/NAME.SUFFIX.json into text, or explains why not.
bool ReadAnimFile(const std::string& name, const std::string& suffix, const std::string& contentDir,
                  std::string& path, std::string& text, std::string& error);

// Calls an event's operation on the animated object; a missing receiver is warned about once.
void SendClipEvent(GameObject& target, const ClipEvent& event, const AnimationClip& clip);

// Sends the fired events ({event, clip} each, in order) and empties the list; events fired
// meanwhile wait for the next call. Stops when a receiver destroys the object.
template <class Fired> void SendClipEvents(GameObject& target, std::vector<Fired>& pending) {
    if (pending.empty()) return;
    std::vector<Fired> fired;
    fired.swap(pending);
    const Ref<GameObject> self = &target;
    for (const Fired& f : fired) {
        GameObject* o = self.get();
        if (!o) break;
        SendClipEvent(*o, *f.event, *f.clip);
    }
}

}  // namespace quill
