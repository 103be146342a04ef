// The loader harnesses.
#include "fuzz/harness.h"

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/assets/asset.h"
#include "engine/assets/content_file.h"
#include "engine/assets/scene_loader.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_system.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/window/device_input.h"
#include "engine/window/touch_controls.h"

namespace quill::fuzz {
namespace fs = std::filesystem;

namespace {

// Feeds raw bytes to one content loader per function and returns that loader's error text, empty
// when the bytes loaded. Loaders that read files get theirs from a scratch directory made once per
// process, where links to the repository's content sit beside the file under test. Scene, template
// and script inputs run in a fresh world that is stepped at this fixed rate only after a
// successful load. The table near the end ties each function to the name FindHarness looks up.
constexpr float kStep = 1.0f / 60.0f;

// A private content directory for the loaders that read files: the repository's content
// linked in, with the harness's own file beside it.
const std::string& Scratch() {
    // Never destroyed: the exit handler that removes the directory still reads it.
    static const std::string* dir = new std::string([] {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // mutable string, and it holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "quill-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        const fs::path root = pattern;
        std::error_code ec;
        for (const char* sub : {"anim", "models", "scenes", "sounds"})
            if (fs::exists(fs::path(ContentDir()) / sub))
                fs::create_directory_symlink(fs::absolute(fs::path(ContentDir()) / sub), root / sub, ec);
        // A fallback used only when the content directory supplied no sounds; an empty variable
        // counts as unset.
        if (const char* sounds = std::getenv("QUILL_FUZZ_SOUNDS"); sounds && *sounds && !fs::exists(root / "sounds"))
            fs::create_directory_symlink(fs::absolute(sounds), root / "sounds", ec);
        // These two are real directories because harnesses write into them; linking them whole
        // would put Fuzzed.json and fuzzed.png into the repository. The templates are therefore
        // linked one by one.
        fs::create_directory(root / "templates");
        fs::create_directory(root / "textures");
        for (const auto& t : fs::directory_iterator(fs::path(ContentDir()) / "templates"))
            fs::create_symlink(fs::absolute(t.path()), root / "templates" / t.path().filename());
        fs::copy_file(fs::path(ContentDir()) / "input.json", root / "input.json");
        // remove_all deletes the symbolic links themselves and doesn't follow them, so the linked
        // repository content stays.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Scratch(), ec);
        });
        return root.string();
    }());
    return *dir;
}

void WriteScratch(const std::string& relative, std::string_view bytes) {
    // Each input overwrites the previous one, and the stream closes on return, so the loader that
    // runs next sees the complete file.
    std::ofstream out(Scratch() + "/" + relative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A world as the game sets one up, with the repository's controls.
struct FuzzWorld {
    World world;
    explicit FuzzWorld(const std::string& contentDir) {
        world.contentDir = contentDir;
        world.MakeCurrent();
        std::string error;
        // The controls come from ContentDir() even when the world reads other content from the
        // scratch directory. A failure here aborts, so it can't be mistaken for an error in the
        // input.
        if (!Input::Of(world).LoadConfig(ContentDir() + "/input.json", error)) std::abort();
        world.GetSystem<NavSystem>();  // as in the game: scenes are baked when they load
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) world.Step(kStep);
    }
};

std::string Scene(std::string_view bytes) {
    FuzzWorld w(Scratch());
    std::string error;
    if (SceneLoader::LoadSceneText(w.world, std::string(bytes), "fuzz.json", error)) w.Step(3);
    return error;
}

std::string Template(std::string_view bytes) {
    // The file has to be in place before the load below, because the scene refers to it by the
    // name Fuzzed.
    WriteScratch("templates/Fuzzed.json", bytes);
    FuzzWorld w(Scratch());
    std::string error;
    if (SceneLoader::LoadSceneText(w.world, R"({"objects": [{"template": "Fuzzed", "name": "Copy"}]})", "fuzz.json", error)) {
        // Uses the template a second time, by a direct call rather than through a scene. A failure
        // of this call shows only in the error text; the frames are stepped either way.
        SceneLoader::InstantiateTemplate(w.world, "Fuzzed", Vector3(1, 2, 3), QuatIdentity(), error);
        w.Step(2);
    }
    return error;
}

std::string InputConfig(std::string_view bytes) {
    World world;
    Json doc;
    std::string error;
    // One document passes through several readers in turn: the input system, then the device
    // bindings, then the touch layout. Each runs only if the one before succeeded, so the text
    // returned belongs to the first that failed.
    if (!ParseContentJson(bytes, "input.json", doc, error) || !Input::Of(world).LoadConfigJson(doc, "input.json", error))
        return error;
    DeviceBindings bindings;
    TouchLayout layout;
    if (bindings.Parse(doc, "input.json", error)) layout.Parse(doc, "input.json", error);
    return error;
}

std::string InputScript(std::string_view bytes) {
    WriteScratch("script.json", bytes);
    // This world uses the repository's content directly; only the script comes from the scratch
    // directory.
    FuzzWorld w(ContentDir());
    std::string error;
    if (Input::Of(w.world).LoadScript(Scratch() + "/script.json", error)) w.Step(4);
    return error;
}

std::string Clip(std::string_view bytes) {
    std::string error;
    auto clip = AnimationClip::Parse(std::string(bytes), "fuzz.clip.json", "props/Fuzz", error);
    if (!clip) return error;
    // Samples before the start, at both ends, inside and past the end: a looping or plain clip of
    // length 2 is read at -1, 0, 0.74, 2 and 4.
    for (const ClipTrack& track : clip->tracks)
        for (float t : {-1.0f, 0.0f, clip->length * 0.37f, clip->length, clip->length * 2})
            (void)track.Sample(t, clip->length, clip->loop);
    return {};
}

std::string Controller(std::string_view bytes) {
    std::string error;
    (void)AnimatorController::Parse(std::string(bytes), "fuzz.controller.json", "props/Fuzz", ContentDir(), error);
    return error;
}

std::string Model(std::string_view bytes) {
    Json doc;
    std::string error;
    ModelData model;
    model.name = "Fuzz";
    // Merging runs only on a model that parsed completely; its result is dropped.
    if (ParseContentJson(bytes, "fuzz.json", doc, error) && ParseModel(doc, "fuzz.json", ContentDir(), model, error))
        (void)MergeModel(model);
    return error;
}

std::string Texture(std::string_view bytes) {
    WriteScratch("textures/fuzzed.png", bytes);
    // Every input is loaded under the same name, so a texture cached from the previous input must
    // not answer for the new bytes.
    AssetLibrary::ClearCache();
    std::string error;
    if (auto texture = AssetLibrary::Load<TextureData>("fuzzed", Scratch(), error)) (void)texture->pixels();
    AssetLibrary::ClearCache();
    return error;
}

std::string Sound(std::string_view bytes) {
    std::string error;
    (void)AudioClip::FromWav(bytes, "fuzz.wav", error);
    return error;
}

// Detour objects come from its own allocation functions and must go back through the matching free
// functions, not through delete.
struct MeshDeleter { void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); } };
struct QueryDeleter { void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); } };
struct CrowdDeleter { void operator()(dtCrowd* c) const { dtFreeCrowd(c); } };

// The bytes are the Detour data of a cache file whose checksum matches them, so only the
// data's own consistency stands between them and Detour.
std::string NavCacheData(std::string_view bytes) {
    const std::string path = Scratch() + "/cache.qnav";
    const std::vector<unsigned char> written(bytes.begin(), bytes.end());
    std::string error;
    // Write and Read get the same 42, so a mismatch in that argument can't be what refuses the
    // data.
    if (!NavCache::Write(path, 42, written, error)) return error;
    std::vector<unsigned char> data;
    if (!NavCache::Read(path, 42, data, error)) return error;
    // As the navigation system loads and uses it.
    auto* copy = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
    // Detour releases tile data it owns with dtFree, so the bytes are moved from the vector into a
    // dtAlloc buffer.
    std::copy(data.begin(), data.end(), copy);
    // Declared before the query and the crowd, which point into it: destruction runs in reverse,
    // so the mesh goes last.
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    // DT_TILE_FREE_DATA hands the buffer to the mesh when init succeeds. After a failure it still
    // belongs to this function and is freed by hand.
    if (dtStatusFailed(mesh->init(copy, int(data.size()), DT_TILE_FREE_DATA))) {
        dtFree(copy);
        return "Detour refuses the checked data";
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    if (dtStatusFailed(query->init(mesh.get(), 512))) return "no query";
    // The cast selects the const getTile, since Detour keeps the non-const overload private.
    const dtMeshHeader* h = static_cast<const dtNavMesh&>(*mesh).getTile(0)->header;
    // The start and goal are opposite corners of the bounds at mid height. Bounds from (0,0,0) to
    // (10,2,10) give (0,1,0) and (10,1,10).
    const float a[3] = {h->bmin[0], (h->bmin[1] + h->bmax[1]) / 2, h->bmin[2]};
    const float b[3] = {h->bmax[0], (h->bmin[1] + h->bmax[1]) / 2, h->bmax[2]};
    // Detour takes these as half extents, so the search box reaches the whole mesh from either
    // corner. The added 2 keeps it from being flat when the mesh is: the bounds above give
    // (10,4,10).
    const float extents[3] = {h->bmax[0] - h->bmin[0], h->bmax[1] - h->bmin[1] + 2, h->bmax[2] - h->bmin[2]};
    dtQueryFilter filter;
    dtPolyRef start = 0, end = 0;
    float nearest[3];
    query->findNearestPoly(a, extents, &filter, &start, nearest);
    query->findNearestPoly(b, extents, &filter, &end, nearest);
    // A zero reference means no polygon was found near that corner, and there is then no path to
    // ask for.
    if (start && end) {
        dtPolyRef path[64];
        int count = 0;
        query->findPath(start, end, a, b, &filter, path, &count, 64);
        float height = 0;
        query->getPolyHeight(start, a, &height);
    }
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!crowd->init(4, 0.5f, mesh.get())) return "no crowd";
    dtCrowdAgentParams params{};
    // Has to stay within the 0.5 given to init above, which is the largest agent radius the crowd
    // is set up for.
    params.radius = 0.4f;
    params.height = 1.8f;
    params.maxAcceleration = 8;
    params.maxSpeed = 3.5f;
    params.collisionQueryRange = 2;
    params.pathOptimizationRange = 10;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
    const int agent = crowd->addAgent(a, &params);
    // addAgent returns -1 when it has no free slot, and a move target needs a non-zero polygon
    // reference. Without a target the crowd is still updated.
    if (agent >= 0 && end) crowd->requestMoveTarget(agent, end, b);
    for (int i = 0; i < 5; ++i) crowd->update(kStep, nullptr);
    return {};
}

}  // namespace

const std::string& ContentDir() {
    static const std::string dir = [] {
        const char* source = std::getenv("QUILL_SOURCE_DIR");
        // Decided once per process, so later changes to the variable have no effect. An empty
        // variable counts as unset.
        return source && *source ? std::string(source) + "/content" : FindGameContent();
    }();
    return dir;
}

const std::vector<Harness>& Harnesses() {
    static const std::vector<Harness> all = {
        {"scene", Scene},         {"template", Template}, {"input_config", InputConfig}, {"input_script", InputScript},
        {"clip", Clip},           {"controller", Controller}, {"model", Model},          {"texture", Texture},
        {"sound", Sound},         {"nav_cache", NavCacheData},
    };
    return all;
}

const Harness* FindHarness(std::string_view name) {
    // The table is static and constant, so the returned pointer stays valid for the rest of the
    // run. An unknown name gives null.
    for (const Harness& h : Harnesses())
        if (name == h.name) return &h;
    return nullptr;
}

}  // namespace quill::fuzz
