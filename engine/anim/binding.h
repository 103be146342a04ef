// The properties an animated object's clips write: child transforms found by path and
// component fields found by "Type.field", resolved once and written every frame.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace quill {

class Transform;

struct Binding {
    enum class Value { Vector, Rotation, Number, Integer, Boolean };
    TrackProperty property = TrackProperty::Position;
    Value value = Value::Vector;
    Ref<Transform> transform;          // transform properties
    Ref<Component> component;          // fields
    const FieldInfo* field = nullptr;
    int width = 3;                     // values written: 3 for transforms, 1..4 for fields
    Vector4 rest{0};                   // the value when bound; rotations as a quaternion (x, y, z, w)
    bool broken = false;               // a write failed: reported once, no longer written
};

class BindingSet {
public:
    // The binding a track of the clip writes below root; -1 when its target is missing
    // (reported once, naming the clip, the track and the object).
    int Bind(Transform& root, const ClipTrack& track, const std::string& clipName);
    // A bone whose rotation is written every frame, rest pose unless a clip turns it.
    int BindRotation(Transform& bone);
    void Clear();

    size_t size() const { return bindings_.size(); }
    const Binding& operator[](size_t i) const { return bindings_[i]; }

    // A sampled track value in blend space: rotations become quaternions, relative
    // values are applied to the rest value.
    Vector4 FromTrack(size_t index, const ClipTrack& track, const Vector4& sampled) const;
    static Vector4 Blend(const Binding& b, const Vector4& from, const Vector4& to, float t);
    // Writes a blend-space value; transforms only when it changed.
    void Write(size_t index, const Vector4& value);

private:
    using Key = std::tuple<const void*, int, const void*>;
    int Add(Key key, Binding binding);
    std::map<Key, int> index_;
    std::vector<Binding> bindings_;
    std::shared_ptr<Json> scratch_;  // reused by Write, so writing a field allocates once
};

}  // namespace quill
