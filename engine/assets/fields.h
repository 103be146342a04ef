// Field reflection: each component (or data struct) lists its public fields and operations
// once, and the same list loads them from JSON, saves them, clones them and hashes them.
//
//   static void Describe(Fields<ExampleDoor>& f) {
//       f("openAngle", &ExampleDoor::openAngle).range(0, 180)("handle", &ExampleDoor::handle);
//       f.operation("Open", &ExampleDoor::Open);
//   }
//
// This header is light (no JSON library): the codecs that read and write each field type
// are in field_codecs.h, which only the files that register types or read files include.
#pragma once

#include <any>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component_type.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace quill {

class World;

// Where a value is being read, for error messages: file, object path, component, field.
struct LoadContext {
    std::string file;
    std::string objectPath;
    std::string component;
    std::string field;
    std::string error;  // the first error; loading stops there
    World* world = nullptr;
    std::string contentDir;

    struct PendingRef {
        std::string path;
        std::string location;  // "object 'A/B', component 'X', field 'y'"
        std::function<bool(GameObject* target, std::string& why)> bind;
    };
    std::vector<PendingRef> pendingRefs;

    bool ok() const { return error.empty(); }
    std::string Location() const;
    // Records the first error with the current location; returns false for chaining.
    bool Fail(const std::string& what);
};

// Names of an enum's values for files; specialise to read enums as strings.
template <class E> struct EnumNames;

template <class T> struct FieldCodec;  // field_codecs.h defines one for each supported type

template <class T>
class Fields {
public:
    // Lists a field; its codec is instantiated where the type is registered.
    template <class M, class C>
        requires std::is_base_of_v<C, T>
    Fields& operator()(const char* name, M C::*member);

    // Limits of the field listed last (the header comment's "m/s, >= 0", "degrees, 0..90"):
    // a scene value outside them is a content error; outside soft limits, a warning.
    Fields& min(double lo) { return Limit({lo, 1e300, false, false}); }       // ">= lo"
    Fields& above(double lo) { return Limit({lo, 1e300, true, false}); }      // "> lo"
    Fields& range(double lo, double hi) { return Limit({lo, hi, false, false}); }  // "lo..hi"
    Fields& softRange(double lo, double hi) { return Limit({lo, hi, false, true}); }
    Fields& max(double hi) { return Limit({-1e300, hi, false, false}); }      // "<= hi"
    // Makes the upper limit open ("0..1 (< 1)"), after min or range.
    Fields& below(double hi) {
        if (!fields.empty()) {
            fields.back().range.max = hi;
            fields.back().range.maxOpen = true;
        }
        return *this;
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    Fields& operation(const char* name, void (C::*fn)()) {
        operations.push_back({name, false, [fn](void* owner, const std::any*) {
                                  (static_cast<T*>(owner)->*fn)();
                                  return true;
                              }});
        return *this;
    }

    template <class C, class A>
        requires std::is_base_of_v<C, T>
    Fields& operation(const char* name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        operations.push_back({name, true, [fn](void* owner, const std::any* argument) {
                                  Arg value{};
                                  if (argument && argument->has_value() && !AnyTo(*argument, value)) return false;
                                  (static_cast<T*>(owner)->*fn)(value);
                                  return true;
                              }});
        return *this;
    }

    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

private:
    Fields& Limit(const FieldRange& range) {
        if (!fields.empty()) fields.back().range = range;
        return *this;
    }
    template <class Arg> static bool AnyTo(const std::any& a, Arg& out) {
        if (const Arg* p = std::any_cast<Arg>(&a)) { out = *p; return true; }
        if constexpr (std::is_arithmetic_v<Arg>) {
            if (auto* i = std::any_cast<int>(&a)) { out = Arg(*i); return true; }
            if (auto* f = std::any_cast<float>(&a)) { out = Arg(*f); return true; }
            if (auto* d = std::any_cast<double>(&a)) { out = Arg(*d); return true; }
            if (auto* b = std::any_cast<bool>(&a)) { out = Arg(*b); return true; }
        }
        if constexpr (std::is_same_v<Arg, std::string>) {
            if (auto* s = std::any_cast<const char*>(&a)) { out = *s; return true; }
        }
        return false;
    }
};

template <class S>
concept Describable = requires(Fields<S>& f) { S::Describe(f); };

// Loads the fields named in a JSON object onto owner; unknown names are errors.
bool LoadFields(const std::vector<FieldInfo>& fields, void* owner, const Json& object, LoadContext& ctx,
                std::span<const char* const> reserved = {});
Json SaveFields(const std::vector<FieldInfo>& fields, const void* owner);

}  // namespace quill
