// The scene settings block "physics": gravity, ignored layer pairs, the trigger rule of
// queries and the fixed step.
//   "physics": { "gravity": [0, -9.81, 0], "ignoreLayers": [[11, 12], [8, 2]],
//                "queriesHitTriggers": true, "fixedTimestep": 0.02 }
// Listed ignoreLayers replace the whole layer matrix (every other pair collides).
#include <optional>
#include <utility>

#include "engine/assets/scene_loader.h"
#include "engine/assets/field_codecs.h"
#include "engine/physics/physics.h"

namespace quill {
namespace {

bool LoadPhysicsSettings(World& world, const Json& value, LoadContext& ctx, std::function<void()>& apply) {
    if (!value.is_object()) return ctx.Fail("expected an object with gravity, ignoreLayers, queriesHitTriggers, fixedTimestep");
    const std::string base = ctx.field;
    std::optional<Vector3> gravity;
    std::optional<std::vector<std::pair<int, int>>> ignores;
    std::optional<bool> hitTriggers;
    std::optional<float> step;
    for (auto it = value.begin(); it != value.end(); ++it) {
        ctx.field = base + "." + it.key();
        const Json& v = it.value();
        if (it.key() == "gravity") {
            Vector3 g;
            if (!LoadFloats(&g.x, 3, v, ctx, "[x, y, z]")) return false;
            gravity = g;
        } else if (it.key() == "ignoreLayers") {
            if (!v.is_array()) return ctx.Fail("expected a list of layer pairs such as [[11, 12], [8, 2]]");
            std::vector<std::pair<int, int>> pairs;
            for (const Json& p : v) {
                if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer())
                    return ctx.Fail("expected a pair of layer numbers, got " + p.dump());
                const int a = p[0].get<int>(), b = p[1].get<int>();
                if (a < 0 || a > 31 || b < 0 || b > 31) return ctx.Fail("layers are 0..31, got " + p.dump());
                pairs.emplace_back(a, b);
            }
            ignores = std::move(pairs);
        } else if (it.key() == "queriesHitTriggers") {
            if (!v.is_boolean()) return ctx.Fail("expected true or false, got " + v.dump());
            hitTriggers = v.get<bool>();
        } else if (it.key() == "fixedTimestep") {
            if (!v.is_number() || !(v.get<double>() > 0)) return ctx.Fail("expected seconds above 0, got " + v.dump());
            step = float(v.get<double>());
        } else {
            return ctx.Fail("unknown physics setting (known: gravity, ignoreLayers, queriesHitTriggers, fixedTimestep)");
        }
    }
    ctx.field = base;
    apply = [&world, gravity, ignores, hitTriggers, step] {
        PhysicsWorld& physics = PhysicsWorld::Of(world);
        if (gravity) physics.setGravity(*gravity);
        if (hitTriggers) physics.setQueriesHitTriggers(*hitTriggers);
        if (ignores) {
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

void RegisterPhysicsSettings() { SceneSettings::Register("physics", LoadPhysicsSettings); }

}  // namespace quill
