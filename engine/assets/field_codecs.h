// The codecs that read, write and clone each field type, and the definition of listing a
// field. Included by the files that register component types and by the loaders; other
// code includes the light fields.h.
#pragma once

#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"

namespace quill {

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
    fields.push_back(std::move(info));
    return *this;
}

// Field lists of a describable struct, built once.
template <class S>
const std::vector<FieldInfo>& FieldsOf() {
    static const std::vector<FieldInfo> list = [] {
        Fields<S> f;
        S::Describe(f);
        return f.fields;
    }();
    return list;
}

// --- codecs ----------------------------------------------------------------------------

bool LoadNumber(double& out, const Json& v, LoadContext& ctx);
bool LoadFloats(float* out, size_t n, const Json& v, LoadContext& ctx, const char* what);

template <class T>
    requires std::is_arithmetic_v<T>
struct FieldCodec<T> {
    static bool Load(T& out, const Json& v, LoadContext& ctx) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!v.is_boolean()) return ctx.Fail("expected true or false, got " + v.dump());
            out = v.get<bool>();
            return true;
        } else {
            double d;
            if (!LoadNumber(d, v, ctx)) return false;
            if constexpr (std::is_integral_v<T>) {
                if (d != double(int64_t(d))) return ctx.Fail("expected a whole number, got " + v.dump());
            }
            out = T(d);
            return true;
        }
    }
    static Json Save(const T& v) { return v; }
    static void Clone(T& d, const T& s, const CloneContext&) { d = s; }
};

template <> struct FieldCodec<std::string> {
    static bool Load(std::string& out, const Json& v, LoadContext& ctx) {
        if (!v.is_string()) return ctx.Fail("expected a string, got " + v.dump());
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
};

template <> struct FieldCodec<Vector3> {
    static bool Load(Vector3& out, const Json& v, LoadContext& ctx) { return LoadFloats(&out.x, 3, v, ctx, "[x, y, z]"); }
    static Json Save(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
    static void Clone(Vector3& d, const Vector3& s, const CloneContext&) { d = s; }
};

template <> struct FieldCodec<Vector4> {
    static bool Load(Vector4& out, const Json& v, LoadContext& ctx) { return LoadFloats(&out.x, 4, v, ctx, "[x, y, z, w]"); }
    static Json Save(const Vector4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void Clone(Vector4& d, const Vector4& s, const CloneContext&) { d = s; }
};

// Rotations are written as Euler angles in degrees, [x, y, z].
template <> struct FieldCodec<Quaternion> {
    static bool Load(Quaternion& out, const Json& v, LoadContext& ctx) {
        Vector3 e;
        if (!LoadFloats(&e.x, 3, v, ctx, "Euler angles [x, y, z]")) return false;
        out = Euler(e);
        return true;
    }
    static Json Save(const Quaternion& q) { return FieldCodec<Vector3>::Save(EulerAngles(q)); }
    static void Clone(Quaternion& d, const Quaternion& s, const CloneContext&) { d = s; }
};

// Colours are [r, g, b], [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <> struct FieldCodec<Color> {
    static bool Load(Color& out, const Json& v, LoadContext& ctx);
    static Json Save(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Clone(Color& d, const Color& s, const CloneContext&) { d = s; }
};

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
                for (const char* n : names) all += std::string(all.empty() ? "" : ", ") + n;
                return ctx.Fail("unknown value " + v.dump() + " (one of: " + all + ")");
            }
        }
        if (!v.is_number_integer()) return ctx.Fail("expected an enumeration value, got " + v.dump());
        out = E(v.get<int>());
        return true;
    }
    static Json Save(const E& e) {
        if constexpr (requires { EnumNames<E>::names; }) {
            const size_t i = size_t(e);
            if (i < std::size(EnumNames<E>::names)) return EnumNames<E>::names[i];
        }
        return int(e);
    }
    static void Clone(E& d, const E& s, const CloneContext&) { d = s; }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static bool Load(std::vector<T>& out, const Json& v, LoadContext& ctx) {
        if (!v.is_array()) return ctx.Fail("expected a list, got " + v.dump());
        out.clear();
        out.resize(v.size());
        const std::string field = ctx.field;
        for (size_t i = 0; i < v.size(); ++i) {
            ctx.field = field + "[" + std::to_string(i) + "]";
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
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Clone(d[i], s[i], ctx);
    }
};

// Plain data structs with their own Describe are JSON objects.
template <class S>
    requires Describable<S> && (!std::is_base_of_v<Component, S>)
struct FieldCodec<S> {
    static bool Load(S& out, const Json& v, LoadContext& ctx) {
        if (!v.is_object()) return ctx.Fail("expected an object, got " + v.dump());
        const std::string field = ctx.field;
        const bool ok = LoadFields(FieldsOf<S>(), &out, v, ctx);
        if (ok) ctx.field = field;
        return ok;
    }
    static Json Save(const S& s) { return SaveFields(FieldsOf<S>(), &s); }
    static void Clone(S& d, const S& s, const CloneContext& ctx) {
        for (const FieldInfo& f : FieldsOf<S>()) f.clone(&d, &s, ctx);
    }
};

std::string RefSavePath(const GameObject* target);
void DeferRef(LoadContext& ctx, const Json& v, std::function<bool(GameObject*, std::string&)> bind);

// References are paths from the file's top object: "Door_27/Handle". null clears them.
template <> struct FieldCodec<Ref<GameObject>> {
    static bool Load(Ref<GameObject>& out, const Json& v, LoadContext& ctx) {
        out.reset();
        Ref<GameObject>* slot = &out;
        DeferRef(ctx, v, [slot](GameObject* target, std::string&) { *slot = target; return true; });
        return ctx.ok();
    }
    static Json Save(const Ref<GameObject>& r) { return r ? Json(RefSavePath(r.get())) : Json(nullptr); }
    static void Clone(Ref<GameObject>& d, const Ref<GameObject>& s, const CloneContext& ctx) { d = ctx.Remap(s.get()); }
};

template <> struct FieldCodec<Ref<Transform>> {
    static bool Load(Ref<Transform>& out, const Json& v, LoadContext& ctx) {
        out.reset();
        Ref<Transform>* slot = &out;
        DeferRef(ctx, v, [slot](GameObject* target, std::string&) { *slot = &target->transform(); return true; });
        return ctx.ok();
    }
    static Json Save(const Ref<Transform>& r) { return r ? Json(RefSavePath(&r->gameObject())) : Json(nullptr); }
    static void Clone(Ref<Transform>& d, const Ref<Transform>& s, const CloneContext& ctx) {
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
        if (v.is_null()) { out = {}; return true; }
        if (!v.is_string()) return ctx.Fail("expected an asset name, got " + v.dump());
        std::string error;
        out.name = v.get<std::string>();
        out.ptr = AssetLibrary::Load<T>(out.name, ctx.contentDir, error);
        if (!out.ptr) return ctx.Fail(error.empty() ? "cannot load asset '" + out.name + "'" : error);
        return true;
    }
    static Json Save(const Asset<T>& a) { return a.ptr ? Json(a.name) : Json(nullptr); }
    static void Clone(Asset<T>& d, const Asset<T>& s, const CloneContext&) { d = s; }
};

}  // namespace quill
