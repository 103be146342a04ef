// The scene settings block "physics": gravity, ignored layer pairs, the trigger rule of
// queries and the fixed step.
//   "physics": { "gravity": [0, -9.81, 0], "ignoreLayers": [[11, 12], [8, 2]],
//                "queriesHitTriggers": true, "fixedTimestep": 0.02 }
// Listed ignoreLayers replace the whole layer matrix (every other pair collides).
#include <optional>
#include <utility>

#include "engine/assets/content_file.h"
#include "engine/assets/scene_loader.h"
#include "engine/assets/field_codecs.h"
#include "engine/physics/physics.h"

namespace quill {
namespace {

// Reads the block in two phases: it checks each value into an optional, then hands back a closure
// that changes the world only when it is called. Any failure returns before apply is set, so a bad
// block changes nothing. The closure copies the values but refers to the world, which must outlive
// it.
bool LoadPhysicsSettings(World& world, const Json& value, LoadContext& ctx, std::function<void()>& apply) {
    if (!value.is_object()) return ctx.Fail("expected an object with gravity, ignoreLayers, queriesHitTriggers, fixedTimestep");
    // ctx.field is overwritten for each key so that an error names the exact setting; the base is
    // put back only on success.
    const std::string base = ctx.field;
    // An empty optional means the key was absent and leaves that setting as it is. An empty
    // ignoreLayers list still counts as given and clears the matrix.
    std::optional<Vector3> gravity;
    std::optional<std::vector<std::pair<int, int>>> ignores;
    std::optional<bool> hitTriggers;
    std::optional<float> step;
    if (const std::string k = UnknownKey(value, {"gravity", "ignoreLayers", "queriesHitTriggers", "fixedTimestep"}); !k.empty()) {
        ctx.field = base + "." + ShortText(k);
        return ctx.Fail("unknown physics setting (known: gravity, ignoreLayers, queriesHitTriggers, fixedTimestep)");
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        ctx.field = base + "." + it.key();
        const Json& v = it.value();
        if (it.key() == "gravity") {
            Vector3 g;
            // Writes three floats starting at x, so it relies on x, y and z lying side by side.
            if (!LoadFloats(&g.x, 3, v, ctx, "[x, y, z]")) return false;
            gravity = g;
        } else if (it.key() == "ignoreLayers") {
            if (!v.is_array()) return ctx.Fail("expected a list of layer pairs such as [[11, 12], [8, 2]]");
            std::vector<std::pair<int, int>> pairs;
            for (const Json& p : v) {
                long long a = -1, b = -1;
                // Types are checked before ranges, so 1.5 gets this message and 32 the one below.
                if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer())
                    return ctx.Fail("expected a pair of layer numbers, got " + ShortValue(p));
                if (!JsonToInt(p[0], 0, 31, a) || !JsonToInt(p[1], 0, 31, b)) return ctx.Fail("layers are 0..31, got " + ShortValue(p));
                // A pair such as [4, 4] is allowed and makes a layer ignore itself.
                pairs.emplace_back(int(a), int(b));
            }
            ignores = std::move(pairs);
        } else if (it.key() == "queriesHitTriggers") {
            if (!v.is_boolean()) return ctx.Fail("expected true or false, got " + ShortValue(v));
            hitTriggers = v.get<bool>();
        } else if (it.key() == "fixedTimestep") {
            // Bounded: a tiny step would run millions of physics steps each frame.
            double seconds = 0;
            if (!JsonToDouble(v, seconds) || seconds < 0.001 || seconds > 0.5)
                return ctx.Fail("expected seconds within 0.001..0.5, got " + ShortValue(v));
            step = float(seconds);
        }
    }
    ctx.field = base;
    apply = [&world, gravity, ignores, hitTriggers, step] {
        PhysicsWorld& physics = PhysicsWorld::Of(world);
        if (gravity) physics.setGravity(*gravity);
        if (hitTriggers) physics.setQueriesHitTriggers(*hitTriggers);
        if (ignores) {
            // Starting b at a visits each unordered pair once, the diagonal included: 528 in all.
            // This must come before the listed pairs are set, or it would undo them.
            for (int a = 0; a < 32; ++a)
                for (int b = a; b < 32; ++b)
                    if (physics.GetIgnoreLayerCollision(a, b)) physics.IgnoreLayerCollision(a, b, false);
            for (auto [a, b] : *ignores) physics.IgnoreLayerCollision(a, b, true);
        }
        if (step) world.time.fixedDeltaTime = *step;
    };
    return true;
}

}  // namespace

// Ties the "physics" key to the loader above.
void RegisterPhysicsSettings() { SceneSettings::Register("physics", LoadPhysicsSettings); }

}  // namespace quill
