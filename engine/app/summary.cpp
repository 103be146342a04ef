// The run summary and the state hash.
#include "engine/app/summary.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_device.h"
#include "engine/core/world.h"
#include "engine/prefs/game_prefs.h"
#include "engine/render/render_scene.h"

namespace quill {
namespace {
// The list is built on the first call, so a provider can be added from another file's static
// initialiser, whatever order those run in.
std::vector<SummaryProvider>& Providers() {
    static std::vector<SummaryProvider> providers;
    return providers;
}

// Byte-wise FNV-1a: xor, then multiply, wrapping modulo 2^64. Each call continues from the h it is
// given, so the order of the calls is part of the result.
void Mix(uint64_t& h, const std::string& s) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // A closing byte that valid UTF-8 never contains. It keeps the pair "ab", "c" from hashing
    // like "a", "bc".
    h ^= 0xff;
    h *= 1099511628211ull;
}
}  // namespace

uint64_t StateHash(const World& world) {
    uint64_t h = 1469598103934665603ull;
    for (const GameObject* o : world.objects()) {
        const Transform& t = o->transform();
        // The rotation goes in as its raw quaternion, not through its field codec, which would
        // turn it into Euler angles first.
        Json j = {o->path(), o->activeSelf(), o->layer(), o->tag,
                  FieldCodec<Vector3>::Save(t.localPosition()),
                  Json::array({t.localRotation().x, t.localRotation().y, t.localRotation().z, t.localRotation().w}),
                  FieldCodec<Vector3>::Save(t.localScale())};
        Mix(h, j.dump());
        for (const auto& c : o->components()) {
            Mix(h, c->type().name);
            Mix(h, c->enabled() ? "1" : "0");
            Mix(h, SaveFields(c->type().fields, c.get()).dump());
        }
    }
    return h;
}

void AddSummaryProvider(SummaryProvider provider) { Providers().push_back(std::move(provider)); }

Json BuildSummary(World& world, const std::string& scene, long frames) {
    char hash[32];
    // Taken before the providers run. They get a mutable world, and what they change there is not
    // in this hash.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(StateHash(world)));
    Json s = {{"scene", scene},
              {"frames", frames},
              {"time", world.time.time},
              {"objects", world.objects().size()},
              {"hash", hash}};
    WriteStoreSummary(world, s);
    WriteAudioSummary(world, s);
    WriteRenderSummary(world, s);
    // Providers run in the order they were added and see the engine's keys. One that assigns an
    // existing key replaces it. A provider must not add another here, since growing the vector
    // would invalidate this loop.
    for (const SummaryProvider& p : Providers()) p(world, s);
    return s;
}

}  // namespace quill
