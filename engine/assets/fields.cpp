// Loading and saving listed fields, and the error locations they report.
#include "engine/assets/field_codecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace quill {

// Moves values between JSON and an owner's members through a list of FieldInfo entries, each
// carrying its own load and save function. LoadFields sets the context's field name before it
// calls a loader, so a failure deeper down can report where it happened. Loaders return false on
// failure, the context keeps the first message, and the false travels up to stop the load.
// References are only queued by DeferRef, because their targets may not exist yet; they are bound
// after the whole file is built.
std::string LoadContext::Location() const {
    std::string where = "'" + file + "'";
    if (!objectPath.empty()) where += ", object '" + objectPath + "'";
    if (!component.empty()) where += ", component '" + component + "'";
    if (!field.empty()) where += ", field '" + field + "'";
    return where;
}

// The location is taken at the moment of the call, so the caller must set objectPath, component
// and field first. Later failures leave the first message alone.
bool LoadContext::Fail(const std::string& what) {
    if (error.empty()) error = Location() + ": " + what;
    return false;
}

namespace {
// A number (or each number of a list) against the field's limits.
bool CheckRange(const FieldRange& range, const Json& v, LoadContext& ctx) {
    if (!range.limited()) return true;
    if (v.is_array()) {
        for (const Json& e : v)
            if (!CheckRange(range, e, ctx)) return false;
        return true;
    }
    // Non-numbers pass because the field's own loader has already accepted the type; limits apply
    // to numbers only.
    if (!v.is_number()) return true;
    const double d = v.get<double>();
    const bool aboveMin = range.minOpen ? d > range.min : d >= range.min;
    const bool belowMax = range.maxOpen ? d < range.max : d <= range.max;
    if (aboveMin && belowMax) return true;
    // Limits of -1e300 and 1e300 mean "no limit on this side", as set by Fields::min, above and
    // max, so they are left out of the message.
    const bool low = range.min > -1e300, high = range.max < 1e300;
    const std::string lo = FormatNumber(float(range.min)), hi = FormatNumber(float(range.max));
    std::string limits;
    // range(0, 180) reads "0..180", above(0) reads "> 0", and min(0).below(1) reads ">= 0 and <
    // 1".
    if (low && high && !range.minOpen && !range.maxOpen) limits = lo + ".." + hi;
    else {
        if (low) limits = (range.minOpen ? "> " : ">= ") + lo;
        if (high) limits += (low ? " and " : "") + std::string(range.maxOpen ? "< " : "<= ") + hi;
    }
    const std::string what = ShortValue(v) + " is outside the field's limits (" + limits + ")";
    // A soft limit only warns; the loaded value stays in the field.
    if (range.soft) {
        Log::Warning(ctx.Location() + ": " + what);
        return true;
    }
    return ctx.Fail(what);
}
}  // namespace

// Writes straight into owner as it goes, so after a failure the earlier fields stay changed and
// the caller has to drop the object.
bool LoadFields(const std::vector<FieldInfo>& fields, void* owner, const Json& object, LoadContext& ctx,
                std::span<const char* const> reserved) {
    if (!object.is_object()) return ctx.Fail("expected an object, got " + ShortValue(object));
    // Whatever ctx.field holds on entry becomes a prefix: inside "hinge", the key "angle" is
    // reported as "hinge.angle". It is put back on success but left at the failing field on error.
    const std::string prefix = ctx.field;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (std::any_of(reserved.begin(), reserved.end(), [&](const char* r) { return key == r; })) continue;
        ctx.field = prefix.empty() ? key : prefix + "." + key;
        auto f = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& fi) { return fi.name == key; });
        if (f == fields.end()) return ctx.Fail("unknown field");
        // The loader runs first, so CheckRange sees a value of an accepted type.
        if (!f->load(owner, it.value(), ctx) || !CheckRange(f->range, it.value(), ctx)) return false;
    }
    ctx.field = prefix;
    return true;
}

Json SaveFields(const std::vector<FieldInfo>& fields, const void* owner) {
    Json out = Json::object();
    for (const FieldInfo& f : fields) out[f.name] = f.save(owner);
    return out;
}

bool LoadNumber(double& out, const Json& v, LoadContext& ctx, double limit) {
    if (!v.is_number()) return ctx.Fail("expected a number, got " + ShortValue(v));
    // The limit is tested on out, which holds the number only once the conversion has succeeded.
    if (!JsonToDouble(v, out) || std::fabs(out) > limit) return ctx.Fail("the number " + ShortValue(v) + " is out of range");
    return true;
}

// The double serves only to reject fractions such as 3.5. The result is converted from v itself,
// since a double cannot hold every 64-bit integer exactly.
bool LoadWhole(long long& out, long long lo, long long hi, const Json& v, LoadContext& ctx) {
    double d;
    if (!LoadNumber(d, v, ctx)) return false;
    if (d != std::floor(d)) return ctx.Fail("expected a whole number, got " + ShortValue(v));
    if (!JsonToInt(v, lo, hi, out))
        return ctx.Fail("the number " + ShortValue(v) + " is out of range (" + std::to_string(lo) + ".." + std::to_string(hi) + ")");
    return true;
}

// The list must have exactly n entries and out must have room for them. Entries before a bad one
// are already written when this fails.
bool LoadFloats(float* out, size_t n, const Json& v, LoadContext& ctx, const char* what) {
    if (!v.is_array() || v.size() != n) return ctx.Fail(std::string("expected ") + what + ", got " + ShortValue(v));
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return ctx.Fail(std::string("expected ") + what + ", got " + ShortValue(v));
        if (!JsonToFloat(v[i], out[i])) return ctx.Fail("the number " + ShortValue(v[i]) + " is out of range");
    }
    return true;
}

bool FieldCodec<Color>::Load(Color& out, const Json& v, LoadContext& ctx) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        const size_t n = s.size();
        // Seven characters are '#' and three hex pairs, nine add an alpha pair. Checking the
        // digits first means std::stoi cannot throw below.
        if ((n == 7 || n == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            // "#ff8000" gives 255/255 = 1, 128/255 = about 0.5 and 0, with alpha 1.
            auto byte = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
            out = Color(byte(1), byte(3), byte(5), n == 9 ? byte(7) : 1.0f);
            return true;
        }
        return ctx.Fail("expected a colour \"#rrggbb\" or [r, g, b, a], got " + ShortValue(v));
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // With three numbers the fourth slot keeps its 1, so the colour is opaque.
        float c[4] = {1, 1, 1, 1};
        if (!LoadFloats(c, v.size(), v, ctx, "[r, g, b] or [r, g, b, a]")) return false;
        out = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    return ctx.Fail("expected a colour \"#rrggbb\" or [r, g, b, a], got " + ShortValue(v));
}

// Returns nothing, so a caller learns of a wrong type from ctx.error. Null queues nothing and
// leaves the field as it was.
void DeferRef(LoadContext& ctx, const Json& v, std::function<bool(GameObject*, std::string&)> bind) {
    if (v.is_null()) return;
    if (!v.is_string()) {
        ctx.Fail("expected a reference path such as \"Root/Child\", got " + ShortValue(v));
        return;
    }
    // The location is stored now because ctx will have moved on to other objects by the time the
    // reference is bound.
    ctx.pendingRefs.push_back({v.get<std::string>(), ctx.Location(), std::move(bind)});
}

std::string RefSavePath(const GameObject* target) { return target ? target->path() : std::string(); }

}  // namespace quill
