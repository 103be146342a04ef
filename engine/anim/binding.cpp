// Resolving tracks to transforms and component fields, blending and writing their values.
#include "engine/anim/binding.h"

#include <nlohmann/json.hpp>

#include "engine/core/component_type.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace quill {
namespace {

// Resolves clip tracks to transforms or component fields once, then writes values to them by
// index. Bind checks a track's target and records how to write it and its rest value; Add keeps
// one binding per target, so tracks of different clips that drive the same property share an
// index. FromTrack brings a sampled value into the form that Blend mixes and Write takes, with
// rotations packed as x, y, z, w quaternions. The indices handed out hold until Clear.
Vector4 ToVec4(const Quaternion& q) { return Vector4(q.x, q.y, q.z, q.w); }
// The quaternion constructor takes w first while the vector keeps it last, so this and ToVec4 must
// change together or rotations come back scrambled.
Quaternion ToQuat(const Vector4& v) { return Quaternion(v.w, v.x, v.y, v.z); }

std::string Where(const Transform& root, const ClipTrack& track, const std::string& clipName) {
    return "clip '" + clipName + "' on '" + root.gameObject().path() + "', track '" + track.path + "' " +
           track.PropertyName();
}

}  // namespace

// Indices start again at 0 after this, so a caller must drop the ones it holds and bind again.
void BindingSet::Clear() {
    index_.clear();
    bindings_.clear();
}

// When the key is already known the new binding is dropped, so the rest value of the first bind
// stays, even if the target has moved since.
int BindingSet::Add(Key key, Binding binding) {
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    bindings_.push_back(std::move(binding));
    const int i = int(bindings_.size()) - 1;
    index_.emplace(key, i);
    return i;
}

// Uses the same key as a rotation track on this transform, so bone and track end up with one index
// whichever is bound first.
int BindingSet::BindRotation(Transform& bone) {
    Binding b;
    b.property = TrackProperty::Rotation;
    b.value = Binding::Value::Rotation;
    b.transform = &bone;
    b.rest = ToVec4(bone.localRotation());
    return Add(Key{&bone, int(TrackProperty::Rotation), nullptr}, b);
}

int BindingSet::Bind(Transform& root, const ClipTrack& track, const std::string& clipName) {
    Transform* target = track.path.empty() ? &root : root.Find(track.path);
    if (!target) {
        Log::Once(LogLevel::Warning, Where(root, track, clipName) + ": no child at that path; the track is skipped");
        return -1;
    }
    Binding b;
    b.property = track.property;
    switch (track.property) {
        case TrackProperty::Position:
            b.transform = target;
            b.rest = Vector4(target->localPosition(), 0);
            return Add(Key{target, int(track.property), nullptr}, b);
        case TrackProperty::Scale:
            b.transform = target;
            b.rest = Vector4(target->localScale(), 0);
            return Add(Key{target, int(track.property), nullptr}, b);
        case TrackProperty::Rotation: return BindRotation(*target);
        case TrackProperty::Field: break;
    }
    // Field tracks alone get this far. Each failed lookup below returns before Add, so the set is
    // left unchanged.
    const ComponentType* type = ComponentRegistry::Get().Find(track.component);
    if (!type) {
        Log::Once(LogLevel::Error, Where(root, track, clipName) + ": there is no component type '" +
                                       track.component + "'");
        return -1;
    }
    const FieldInfo* field = type->Field(track.field);
    if (!field) {
        Log::Once(LogLevel::Error, Where(root, track, clipName) + ": " + track.component + " lists no field '" +
                                       track.field + "'");
        return -1;
    }
    Component* component = nullptr;
    // Types are compared by address: the component must be of exactly the named type, and the
    // first match wins.
    for (const auto& c : target->gameObject().components())
        if (&c->type() == type) {
            component = c.get();
            break;
        }
    if (!component) {
        Log::Once(LogLevel::Warning, Where(root, track, clipName) + ": the object has no " + track.component +
                                         "; the track is skipped");
        return -1;
    }
    // The field's saved form tells its kind and its current value.
    const Json now = field->save(component);
    b.component = component;
    b.field = field;
    b.width = track.width;
    int width = 0;
    if (now.is_boolean()) {
        b.value = Binding::Value::Boolean;
        b.rest.x = now.get<bool>() ? 1.0f : 0.0f;
        width = 1;
    } else if (now.is_number_integer()) {
        // Tested before is_number, which is also true for integers; the other way round,
        // whole-number fields would be written unrounded.
        b.value = Binding::Value::Integer;
        b.rest.x = now.get<float>();
        width = 1;
    } else if (now.is_number()) {
        b.value = Binding::Value::Number;
        b.rest.x = now.get<float>();
        width = 1;
    } else if (now.is_array() && now.size() >= 2 && now.size() <= 4) {
        b.value = Binding::Value::Vector;
        width = int(now.size());
        for (int i = 0; i < width; ++i) {
            // Setting width to 0 also ends the loop: for [1, "a", 3] it stops at i = 1 and the
            // error below is reported.
            if (!now[size_t(i)].is_number()) width = 0;
            else b.rest[i] = now[size_t(i)].get<float>();
        }
    }
    if (width == 0) {
        Log::Once(LogLevel::Error, Where(root, track, clipName) + ": the field is not a number, flag or vector");
        return -1;
    }
    // Write copies as many components as the field has, so keys of another width are refused here.
    if (width != track.width) {
        Log::Once(LogLevel::Error, Where(root, track, clipName) + ": the field takes " + std::to_string(width) +
                                       " values, the keys have " + std::to_string(track.width));
        return -1;
    }
    return Add(Key{component, int(TrackProperty::Field), field}, b);
}

// Relative values build on rest: with rest 2 and a sample of 1.5, a scale becomes 3 and a position
// 3.5. Rotations are sampled as Euler degrees and turned in the rest pose's own frame, which is
// why rest stands on the left.
Vector4 BindingSet::FromTrack(size_t index, const ClipTrack& track, const Vector4& sampled) const {
    const Binding& b = bindings_[index];
    if (b.value == Binding::Value::Rotation) {
        const Quaternion q = Euler(sampled.x, sampled.y, sampled.z);
        return ToVec4(track.relative ? ToQuat(b.rest) * q : q);
    }
    if (!track.relative) return sampled;
    return b.property == TrackProperty::Scale ? b.rest * sampled : b.rest + sampled;
}

// A t outside 0..1 gives the nearer end unchanged. Flags blend as plain numbers: from 0 to 1 at t
// = 0.6 gives 0.6, which Write takes as true.
Vector4 BindingSet::Blend(const Binding& b, const Vector4& from, const Vector4& to, float t) {
    if (t <= 0) return from;
    if (t >= 1) return to;
    if (b.value == Binding::Value::Rotation) return ToVec4(Slerp(ToQuat(from), ToQuat(to), t));
    return from + (to - from) * t;
}

void BindingSet::Write(size_t index, const Vector4& value) {
    Binding& b = bindings_[index];
    if (b.broken) return;
    if (b.property != TrackProperty::Field) {
        Transform* t = b.transform.get();
        if (!t) return;
        if (b.property == TrackProperty::Position) {
            const Vector3 p(value);
            if (p != t->localPosition()) t->setLocalPosition(p);
        } else if (b.property == TrackProperty::Scale) {
            const Vector3 s(value);
            if (s != t->localScale()) t->setLocalScale(s);
        } else {
            // Brought to unit length before comparing and storing, since a caller's mix may have
            // changed its length.
            const Quaternion q = glm::normalize(ToQuat(value));
            if (q != t->localRotation()) t->setLocalRotation(q);
        }
        return;
    }
    Component* c = b.component.get();
    if (!c) return;
    // The function receives a pointer to the first of four consecutive floats and no count, so it
    // has to know its member's width.
    if (b.field->animate && b.field->animate(c, &value.x)) return;
    // Other field types, and values the member cannot take as they are, go through the
    // loader, which also words the error.
    if (!scratch_) scratch_ = std::make_shared<Json>();
    Json& scratch = *scratch_;
    switch (b.value) {
        case Binding::Value::Boolean: scratch = value.x > 0.5f; break;
        case Binding::Value::Integer: scratch = RoundToInt(value.x); break;
        case Binding::Value::Number: scratch = value.x; break;
        default:
            // The scratch value is shared by all bindings of the set, so it may still hold a
            // number or a list of another length from the previous write.
            if (!scratch.is_array() || scratch.size() != size_t(b.width)) scratch = Json::array();
            while (scratch.size() < size_t(b.width)) scratch.push_back(0.0f);
            for (int i = 0; i < b.width; ++i) scratch[size_t(i)] = value[i];
            break;
    }
    LoadContext ctx;
    // Marking the binding broken makes later writes return at the top instead of failing again
    // each frame.
    if (!b.field->load(c, scratch, ctx)) {
        b.broken = true;
        Log::Once(LogLevel::Error, "animating " + c->type().name + "." + b.field->name + " on '" +
                                       c->gameObject().path() + "' failed: " + ctx.error);
    }
}

}  // namespace quill
