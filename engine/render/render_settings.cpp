// The "render" scene settings block and the per-world render settings.
#include "engine/render/render_settings.h"

#include "engine/assets/field_codecs.h"
#include "engine/assets/scene_loader.h"

namespace quill {
namespace {

// Holds one RenderSettings per world in a world system and fills it from the scene's "render"
// block. The registered loader reads and checks a separate value, then hands back a callback that
// stores it. Unloading a scene restores the defaults, so nothing carries over.
class RenderSettingsHolder : public WorldSystem {
public:
    explicit RenderSettingsHolder(World&) {}
    RenderSettings settings;
    void SceneUnloaded() override { settings = RenderSettings{}; }
};

bool Check(const RenderSettings& s, LoadContext& ctx) {
    if (s.fogDensity < 0) return ctx.Fail("fogDensity must be >= 0 per metre");
    // Equal distances are refused too, so a loaded linear range has a length above zero.
    if (s.fogEndDistance <= s.fogStartDistance) return ctx.Fail("fogEndDistance must be beyond fogStartDistance");
    if (s.shadowDistance <= 0) return ctx.Fail("shadowDistance must be > 0 metres");
    return true;
}

}  // namespace

void RegisterRenderSettings() {
    SceneSettings::Register("render", [](World& world, const Json& value, LoadContext& ctx, std::function<void()>& apply) {
        RenderSettings s;  // a scene names what differs from the defaults
        if (!LoadFields(FieldsOf<RenderSettings>(), &s, value, ctx) || !Check(s, ctx)) return false;
        World* w = &world;
        // Captures s by value because the local ends with this call; the world keeps its settings
        // until apply runs.
        apply = [w, s] { RenderSettings::Of(*w) = s; };
        return true;
    });
}

RenderSettings& RenderSettings::Of(World& world) { return world.GetSystem<RenderSettingsHolder>().settings; }
RenderSettings& RenderSettings::current() { return Of(World::current()); }

}  // namespace quill
