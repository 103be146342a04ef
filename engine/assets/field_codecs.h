// The codecs that read, write and clone each field type, and the definition of listing a
// field. Included by the files that register component types and by the loaders; other
// code includes the light fields.h.
#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/assets/asset.h"
#include "engine/assets/content_file.h"
#include "engine/assets/fields.h"

namespace quill {

// Listing a field turns a member pointer into closures that work on void*, so code that handles
// components need not know their types. C may be a base of T, which lets a type list inherited
// members. The owner passed in later must be the address of a T, because each closure casts
// straight back to T.
template <class T>
template <class M, class C>
    requires std::is_base_of_v<C, T>
Fields<T>& Fields<T>::operator()(const char* name, M C::*member) {
    FieldInfo info;
    info.name = name;
    info.load = [member](void* owner, const Json& v, LoadContext& ctx) {
        return FieldCodec<M>::Load(static_cast<T*>(owner)->*member, v, ctx);
    };
    info.save = [member](const void* owner) {
        return FieldCodec<M>::Save(static_cast<const T*>(owner)->*member);
    };
    info.clone = [member](void* dst, const void* src, const CloneContext& ctx) {
        FieldCodec<M>::Clone(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, ctx);
    };
    // Filled in only when the member's codec has an Animate. Strings, lists, references and assets
    // have none, so for them this closure stays unset.
    if constexpr (requires(M& m, const float* v) { FieldCodec<M>::Animate(m, v); })
        info.animate = [member](void* owner, const float* v) {
            return FieldCodec<M>::Animate(static_cast<T*>(owner)->*member, v);
        };
    // The list keeps the order of the calls, and returning *this lets a Describe chain them:
    // f("a", &S::a)("b", &S::b).
    fields.push_back(std::move(info));
    return *this;
}

// Field lists of a describable struct, built once.
template <class S>
const std::vector<FieldInfo>& FieldsOf() {
    // Describe only builds closures here and runs no codec. A struct that holds a list of its own
    // type therefore does not re-enter this initialiser; its codec asks for the list later, when a
    // value is loaded or saved.
    static const std::vector<FieldInfo> list = [] {
        Fields<S> f;
        S::Describe(f);
        return f.fields;
    }();
    return list;
}

// --- codecs ----------------------------------------------------------------------------

// A finite number of magnitude at most limit; a whole number in lo..hi.
bool LoadNumber(double& out, const Json& v, LoadContext& ctx, double limit = std::numeric_limits<double>::max());
bool LoadWhole(long long& out, long long lo, long long hi, const Json& v, LoadContext& ctx);
// Writes n floats from out onwards. The vector codecs pass the address of x, so x, y, z and w must
// lie next to each other in that order.
bool LoadFloats(float* out, size_t n, const Json& v, LoadContext& ctx, const char* what);

// Animated values take the same checks as a file's numbers: finite, in the type's range.
inline bool AllFinite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}
template <class T> bool AnimateWhole(T& out, float v, long long lo, long long hi) {
    const long long n = RoundToInt(v);
    if (n < lo || n > hi) return false;
    out = T(n);
    return true;
}

template <class T>
    requires std::is_arithmetic_v<T>
struct FieldCodec<T> {
    static bool Load(T& out, const Json& v, LoadContext& ctx) {
        if constexpr (std::is_same_v<T, bool>) {
            // Strict on purpose of type: 0, 1 and "true" are errors for a flag.
            if (!v.is_boolean()) return ctx.Fail("expected true or false, got " + ShortValue(v));
            out = v.get<bool>();
            return true;
        } else {
            if constexpr (std::is_integral_v<T>) {
                long long n;
                // The range is passed as long long, so for a 64-bit unsigned type the upper bound
                // is cut to the largest long long. Narrower types keep their own maximum, such as
                // 127 for a signed 8-bit one.
                constexpr long long hi = std::numeric_limits<T>::max() > std::numeric_limits<long long>::max()
                                             ? std::numeric_limits<long long>::max()
                                             : (long long)std::numeric_limits<T>::max();
                if (!LoadWhole(n, (long long)std::numeric_limits<T>::min(), hi, v, ctx)) return false;
                // The cast cannot wrap, because n has already passed the range of T.
                out = T(n);
            } else {
                double d;
                // The limit is T's own maximum, so 1e39 is refused for a float but accepted for a
                // double.
                if (!LoadNumber(d, v, ctx, std::numeric_limits<T>::max())) return false;
                out = T(d);
            }
            return true;
        }
    }
    static Json Save(const T& v) { return v; }
    static void Clone(T& d, const T& s, const CloneContext&) { d = s; }
    // Flags are on above one half, whole numbers rounded to the nearest.
    static bool Animate(T& out, const float* v) {
        if constexpr (std::is_same_v<T, bool>) {
            // Exactly 0.5 is still off.
            out = v[0] > 0.5f;
            return true;
        } else if constexpr (std::is_integral_v<T>) {
            constexpr long long hi = std::numeric_limits<T>::max() > std::numeric_limits<long long>::max()
                                         ? std::numeric_limits<long long>::max()
                                         : (long long)std::numeric_limits<T>::max();
            return AnimateWhole(out, v[0], (long long)std::numeric_limits<T>::min(), hi);
        } else {
            if (!AllFinite(v, 1)) return false;
            out = T(v[0]);
            return true;
        }
    }
};

// With no Animate here, a string field is listed without an animate closure.
template <> struct FieldCodec<std::string> {
    static bool Load(std::string& out, const Json& v, LoadContext& ctx) {
        if (!v.is_string()) return ctx.Fail("expected a string, got " + ShortValue(v));
        out = v.get<std::string>();
        return true;
    }
    static Json Save(const std::string& v) { return v; }
    static void Clone(std::string& d, const std::string& s, const CloneContext&) { d = s; }
};

template <> struct FieldCodec<Vector2> {
    static bool Load(Vector2& out, const Json& v, LoadContext& ctx) { return LoadFloats(&out.x, 2, v, ctx, "[x, y]"); }
    static Json Save(const Vector2& v) { return Json::array({v.x, v.y}); }
    static void Clone(Vector2& d, const Vector2& s, const CloneContext&) { d = s; }
    static bool Animate(Vector2& out, const float* v) {
        // All components are tested before the assignment, so a bad one leaves the whole vector as
        // it was. The vectors below do the same.
        if (!AllFinite(v, 2)) return false;
        out = Vector2(v[0], v[1]);
        return true;
    }
};

template <> struct FieldCodec<Vector3> {
    static bool Load(Vector3& out, const Json& v, LoadContext& ctx) { return LoadFloats(&out.x, 3, v, ctx, "[x, y, z]"); }
    static Json Save(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
    static void Clone(Vector3& d, const Vector3& s, const CloneContext&) { d = s; }
    static bool Animate(Vector3& out, const float* v) {
        if (!AllFinite(v, 3)) return false;
        out = Vector3(v[0], v[1], v[2]);
        return true;
    }
};

template <> struct FieldCodec<Vector4> {
    // The shape text, here "[x, y, z, w]", is handed on with the count, so the two must agree.
    static bool Load(Vector4& out, const Json& v, LoadContext& ctx) { return LoadFloats(&out.x, 4, v, ctx, "[x, y, z, w]"); }
    static Json Save(const Vector4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void Clone(Vector4& d, const Vector4& s, const CloneContext&) { d = s; }
    static bool Animate(Vector4& out, const float* v) {
        if (!AllFinite(v, 4)) return false;
        out = Vector4(v[0], v[1], v[2], v[3]);
        return true;
    }
};

// Rotations are written as Euler angles in degrees, [x, y, z].
template <> struct FieldCodec<Quaternion> {
    static bool Load(Quaternion& out, const Json& v, LoadContext& ctx) {
        // The angles go into a temporary, so out keeps its rotation when the list is bad.
        Vector3 e;
        if (!LoadFloats(&e.x, 3, v, ctx, "Euler angles [x, y, z]")) return false;
        out = Euler(e);
        return true;
    }
    // Several sets of angles describe one rotation, so the angles written need not be the ones
    // that were read.
    static Json Save(const Quaternion& q) { return FieldCodec<Vector3>::Save(EulerAngles(q)); }
    static void Clone(Quaternion& d, const Quaternion& s, const CloneContext&) { d = s; }
    // v holds three angles in degrees, as in a file, not the four parts of a quaternion.
    static bool Animate(Quaternion& out, const float* v) {
        if (!AllFinite(v, 3)) return false;
        out = Euler(Vector3(v[0], v[1], v[2]));
        return true;
    }
};

// Colours are [r, g, b], [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <> struct FieldCodec<Color> {
    static bool Load(Color& out, const Json& v, LoadContext& ctx);
    // Four numbers are written whichever form was read, so a colour given as "#rrggbb" does not
    // come back as text.
    static Json Save(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Clone(Color& d, const Color& s, const CloneContext&) { d = s; }
    static bool Animate(Color& out, const float* v) {
        // Reads four floats, so v must include alpha.
        if (!AllFinite(v, 4)) return false;
        out = Color(v[0], v[1], v[2], v[3]);
        return true;
    }
};

// An enumeration that has an EnumNames table can be read by name or by number; one without it only
// by number. The table is indexed by value, so names[i] must belong to the enumerator with value
// i, counting from 0 without gaps.
template <class E>
    requires std::is_enum_v<E>
struct FieldCodec<E> {
    static bool Load(E& out, const Json& v, LoadContext& ctx) {
        if constexpr (requires { EnumNames<E>::names; }) {
            if (v.is_string()) {
                const auto& names = EnumNames<E>::names;
                for (size_t i = 0; i < std::size(names); ++i)
                    if (v.get<std::string>() == names[i]) { out = E(i); return true; }
                std::string all;
                // Joins the table into "A, B, C", so the message shows what could have been
                // written.
                for (const char* n : names) all += std::string(all.empty() ? "" : ", ") + n;
                return ctx.Fail("unknown value " + ShortValue(v) + " (one of: " + all + ")");
            }
        }
        // The parser keeps 2.0 as floating point, so it is refused here although its value is
        // whole.
        if (!v.is_number_integer()) return ctx.Fail("expected an enumeration value, got " + ShortValue(v));
        long long hi = std::numeric_limits<int>::max();
        // With three names hi is 2, so 3 is out of range. Without a table any value from 0 to the
        // largest int is accepted.
        if constexpr (requires { EnumNames<E>::names; }) hi = (long long)std::size(EnumNames<E>::names) - 1;
        long long n;
        if (!LoadWhole(n, 0, hi, v, ctx)) return false;
        out = E(n);
        return true;
    }
    static Json Save(const E& e) {
        if constexpr (requires { EnumNames<E>::names; }) {
            // A negative value becomes a very large size_t, so it fails the test below like any
            // other value outside the table and is written as a number.
            const size_t i = size_t(e);
            if (i < std::size(EnumNames<E>::names)) return EnumNames<E>::names[i];
        }
        return int(e);
    }
    static void Clone(E& d, const E& s, const CloneContext&) { d = s; }
    static bool Animate(E& out, const float* v) {
        long long hi = std::numeric_limits<int>::max();
        if constexpr (requires { EnumNames<E>::names; }) hi = (long long)std::size(EnumNames<E>::names) - 1;
        // A track carries the enumerator's number. It is rounded and held to the same range as in
        // Load, and a value outside leaves the field unchanged.
        return AnimateWhole(out, v[0], 0, hi);
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static bool Load(std::vector<T>& out, const Json& v, LoadContext& ctx) {
        if (!v.is_array()) return ctx.Fail("expected a list, got " + ShortValue(v));
        // Clearing first gives every entry a fresh default, so a key missing from an entry does
        // not keep an old value. The list gets its full size before any entry is loaded because
        // reference codecs keep the address of their slot; growing it entry by entry could move
        // those slots.
        out.clear();
        out.resize(v.size());
        const std::string field = ctx.field;
        for (size_t i = 0; i < v.size(); ++i) {
            // For a field called "points" the third entry is "points[2]", and nested lists add
            // further indexes.
            ctx.field = field + "[" + std::to_string(i) + "]";
            // Returns without restoring ctx.field, so it does not go back to the plain list name
            // after a failure.
            if (!FieldCodec<T>::Load(out[i], v[i], ctx)) return false;
        }
        ctx.field = field;
        return true;
    }
    static Json Save(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& e : v) a.push_back(FieldCodec<T>::Save(e));
        return a;
    }
    static void Clone(std::vector<T>& d, const std::vector<T>& s, const CloneContext& ctx) {
        d.clear();
        d.resize(s.size());
        // Entry by entry instead of a vector copy, so references inside the entries go through the
        // clone context.
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Clone(d[i], s[i], ctx);
    }
};

// Plain data structs with their own Describe are JSON objects.
template <class S>
    requires Describable<S> && (!std::is_base_of_v<Component, S>)
struct FieldCodec<S> {
    static bool Load(S& out, const Json& v, LoadContext& ctx) {
        if (!v.is_object()) return ctx.Fail("expected an object, got " + ShortValue(v));
        const std::string field = ctx.field;
        // A nested struct is loaded by the same function as any other field list, with &out as the
        // owner its closures cast back.
        const bool ok = LoadFields(FieldsOf<S>(), &out, v, ctx);
        // The name is put back only on success, as in the list codec.
        if (ok) ctx.field = field;
        return ok;
    }
    static Json Save(const S& s) { return SaveFields(FieldsOf<S>(), &s); }
    static void Clone(S& d, const S& s, const CloneContext& ctx) {
        // Only members listed in Describe are copied, each by its own codec. A member left out of
        // the list keeps whatever d already had.
        for (const FieldInfo& f : FieldsOf<S>()) f.clone(&d, &s, ctx);
    }
};

std::string RefSavePath(const GameObject* target);
void DeferRef(LoadContext& ctx, const Json& v, std::function<bool(GameObject*, std::string&)> bind);

// References are paths from the file's top object: "Door_27/Handle". null clears them.
template <> struct FieldCodec<Ref<GameObject>> {
    static bool Load(Ref<GameObject>& out, const Json& v, LoadContext& ctx) {
        // Emptied first, so a field that is never bound holds no old target.
        out.reset();
        // The binding closure keeps this address, so the field must stay where it is until the
        // closure has run.
        Ref<GameObject>* slot = &out;
        DeferRef(ctx, v, [slot](GameObject* target, std::string&) { *slot = target; return true; });
        return ctx.ok();
    }
    static Json Save(const Ref<GameObject>& r) { return r ? Json(RefSavePath(r.get())) : Json(nullptr); }
    // The context chooses the target, so a clone's reference need not be the same pointer as the
    // source's.
    static void Clone(Ref<GameObject>& d, const Ref<GameObject>& s, const CloneContext& ctx) { d = ctx.Remap(s.get()); }
};

template <> struct FieldCodec<Ref<Transform>> {
    static bool Load(Ref<Transform>& out, const Json& v, LoadContext& ctx) {
        out.reset();
        Ref<Transform>* slot = &out;
        // An object gives its transform directly, so this binding has no failure case, unlike the
        // component one below.
        DeferRef(ctx, v, [slot](GameObject* target, std::string&) { *slot = &target->transform(); return true; });
        return ctx.ok();
    }
    // Writes the path of the owning object, so in a file this looks the same as a reference to the
    // object itself.
    static Json Save(const Ref<Transform>& r) { return r ? Json(RefSavePath(&r->gameObject())) : Json(nullptr); }
    static void Clone(Ref<Transform>& d, const Ref<Transform>& s, const CloneContext& ctx) {
        // The context maps the object, and the transform is then taken from the result. The test
        // comes first because an empty reference has no object to ask.
        d = s ? &ctx.Remap(&s->gameObject())->transform() : nullptr;
    }
};

// A component reference names the object; its first component of the field's type is taken.
template <class C>
    requires std::is_base_of_v<Component, C>
struct FieldCodec<Ref<C>> {
    static bool Load(Ref<C>& out, const Json& v, LoadContext& ctx) {
        out.reset();
        Ref<C>* slot = &out;
        DeferRef(ctx, v, [slot](GameObject* target, std::string& why) {
            C* c = target->GetComponent<C>();
            // The object was found but lacks the component. Returning false with why set reports
            // that, and the slot stays empty from the reset above.
            if (!c) {
                why = "has no " + ComponentTypeName(typeid(C)) + " component";
                return false;
            }
            *slot = c;
            return true;
        });
        return ctx.ok();
    }
    static Json Save(const Ref<C>& r) { return r ? Json(RefSavePath(&r->gameObject())) : Json(nullptr); }
    static void Clone(Ref<C>& d, const Ref<C>& s, const CloneContext& ctx) { d = ctx.Remap(s.get()); }
};

template <class T> struct FieldCodec<Asset<T>> {
    static bool Load(Asset<T>& out, const Json& v, LoadContext& ctx) {
        // null clears both the name and the pointer and counts as success.
        if (v.is_null()) { out = {}; return true; }
        if (!v.is_string()) return ctx.Fail("expected an asset name, got " + ShortValue(v));
        std::string error;
        out.name = v.get<std::string>();
        // Goes through the library's cache, so fields that name the same asset in the same content
        // directory share one object until the cache is cleared.
        out.ptr = AssetLibrary::Load<T>(out.name, ctx.contentDir, error);
        // A loader may return null without a message, so a general one that names the asset stands
        // in.
        if (!out.ptr) return ctx.Fail(error.empty() ? "cannot load asset '" + out.name + "'" : error);
        return true;
    }
    // Depends on the pointer, not the name: a name whose asset is not loaded is written as null.
    static Json Save(const Asset<T>& a) { return a.ptr ? Json(a.name) : Json(nullptr); }
    // Copies the name and shares the pointer. The asset is const, so a clone and its source can
    // use the same one.
    static void Clone(Asset<T>& d, const Asset<T>& s, const CloneContext&) { d = s; }
};

}  // namespace quill
