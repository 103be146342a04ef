// The renderer's CPU cost per frame for a scene of a few thousand objects: culling, light
// choice and batching (no GL), then the whole frame on a real GL context (submission, and
// separately the finished picture on this machine's GL), with the draw calls it issues.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/content.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/renderers.h"

namespace quill {
namespace {

// A hotel floor: rows of furniture-sized boxes, spheres and cylinders in eight materials,
// a flashlight with a shadow map on the camera and lamps along the corridor.
std::unique_ptr<World> MakeScene(int objects, bool boxesOnly = false) {
    auto world = std::make_unique<World>(7);
    world->contentDir = BenchContentDir();
    static const char* const textures[] = {"wood", "stone", "metal", "wallpaper", "carpet", "brick", "tiles", "plaster"};
    // Boxes are listed twice, so half the objects are boxes and a quarter each spheres and
    // cylinders.
    static const char* const meshes[] = {"primitive:box", "primitive:box", "primitive:sphere", "primitive:cylinder"};
    // The text leaves the objects array open. Each piece added below begins with its own comma,
    // and the final ]} closes the array and the document.
    std::string json = R"({"settings": {"render": {"fog": true, "fogDensity": 0.03, "ambientLight": [0.05, 0.05, 0.06]}},
        "objects": [
        {"name": "Cam", "tag": "MainCamera", "transform": {"position": [0, 1.7, -20], "rotation": [8, 0, 0]},
         "components": [{"type": "Camera", "farClipPlane": 120}], "children": [
           {"name": "Flashlight", "transform": {"position": [0.2, -0.2, 0]}, "components": [
             {"type": "Light", "lightType": "spot", "range": 30, "spotAngle": 50, "intensity": 3, "shadows": true}]}]})";
    for (int i = 0; i < 12; ++i)
        json += R"(, {"name": "Lamp", "transform": {"position": [)" + std::to_string((i % 2) * 12 - 6) + ", 2.6, " +
                std::to_string(i * 12 - 10) + R"(]}, "components": [{"type": "Light", "range": 8, "color": [1, 0.8, 0.6]}]})";
    const int side = 40;
    // The mesh changes with i and the texture with i / 4, so 32 objects in a row go once through
    // the four mesh slots in all eight textures: object 5 is a stone box.
    for (int i = 0; i < objects; ++i) {
        const int x = i % side, z = i / side;
        // Rows of 40, 1.5 m apart. 1000 objects fill 25 rows, up to z = 21; 6000 fill 150, up to z
        // = 208.5, well past the camera's 120 m far plane, so the largest scene also has objects
        // out of its reach.
        const float px = (x - side / 2) * 1.5f, pz = z * 1.5f - 15, py = 0.5f + float((i * 7) % 5) * 0.4f;
        json += R"(, {"name": "O", "transform": {"position": [)" + std::to_string(px) + ", " + std::to_string(py) + ", " +
                std::to_string(pz) + R"(], "rotation": [0, )" + std::to_string((i * 37) % 360) + R"(, 0]},
            "components": [{"type": "MeshRenderer", "mesh": ")" + (boxesOnly ? "primitive:box" : meshes[i % 4]) + R"(", "material": {"texture": ")" +
                textures[(i / 4) % 8] + R"(", "worldMapping": true, "color": [)" + std::to_string(0.5 + 0.5 * ((i * 13) % 7) / 7.0) +
                R"(, 0.8, 0.7]}}]})";
    }
    json += "]}";
    std::string error;
    // There is no benchmark state here to report through, so a scene that fails to load ends the
    // whole run.
    if (!SceneLoader::LoadSceneText(*world, json, "bench scene", error)) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        std::exit(1);
    }
    world->Step(1.0f / 60);
    return world;
}

void BM_BuildFrame(benchmark::State& state) {
    Log::SetQuiet(true);
    auto world = MakeScene(int(state.range(0)));
    Screen::SetSize(1280, 720);
    Camera* cam = Camera::MainOf(*world);
    // Builder and list live across the iterations, as they would from frame to frame, so storage
    // they hold on to is not paid for again.
    FrameBuilder builder;
    DrawList list;
    RenderScene& scene = RenderScene::Of(*world);
    for (auto _ : state) {
        builder.Build(scene, MakeCameraView(*cam, 1280, 720), RenderSettings::Of(*world), list);
        benchmark::DoNotOptimize(list.instances.data());
    }
    // Figures of the last Build. Nothing moves between iterations, so the earlier ones saw the
    // same scene.
    state.counters["objects"] = double(list.stats.candidates);
    state.counters["drawn"] = double(list.stats.visible);
    state.counters["drawCalls"] = double(list.stats.batches);
    state.counters["shadowDrawCalls"] = double(list.stats.shadowBatches);
    state.counters["lights"] = double(list.stats.lights);
}
BENCHMARK(BM_BuildFrame)->Arg(1000)->Arg(3000)->Arg(6000)->Unit(benchmark::kMicrosecond);

// A tenth of the objects move every frame (doors, props, characters): their cached
// poses and boxes are worked out again.
void BM_BuildFrameWithMovers(benchmark::State& state) {
    Log::SetQuiet(true);
    auto world = MakeScene(int(state.range(0)));
    Camera* cam = Camera::MainOf(*world);
    FrameBuilder builder;
    DrawList list;
    RenderScene& scene = RenderScene::Of(*world);
    const auto& meshes = scene.meshes();
    float t = 0;
    for (auto _ : state) {
        // Heights swing between 0.3 and 0.7 m, and adding i to the phase keeps the movers out of
        // step. With 3000 objects 300 move per iteration; moving them is timed together with the
        // build.
        t += 0.01f;
        for (size_t i = 0; i < meshes.size(); i += 10) {
            Transform& tr = meshes[i]->transform();
            Vector3 p = tr.localPosition();
            p.y = 0.5f + 0.2f * std::sin(t + float(i));
            tr.setLocalPosition(p);
        }
        builder.Build(scene, MakeCameraView(*cam, 1280, 720), RenderSettings::Of(*world), list);
        benchmark::DoNotOptimize(list.instances.data());
    }
    state.counters["drawCalls"] = double(list.stats.batches);
}
// 3000 is also a size of BM_BuildFrame, so the two times can be set side by side to see what
// movement costs.
BENCHMARK(BM_BuildFrameWithMovers)->Arg(3000)->Unit(benchmark::kMicrosecond);

// A GL context on SDL's offscreen driver (no display needed), made once.
struct Gl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlRenderer renderer;
    std::string error;
    Gl() {
        // SDL reads the variable when video starts, so it is set before that, and only if the user
        // has not chosen a driver.
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        // Attributes apply to windows and contexts created afterwards, so they precede both: a 3.3
        // core context with 24 bits of depth.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
        if (window) context = SDL_GL_CreateContext(window);
        if (!context) {
            error = SDL_GetError();
            return;
        }
        // Needs a current context, which SDL_GL_CreateContext has just provided. A failure is left
        // in error, where ok() finds it.
        renderer.Init(false, error);
    }
    bool ok() const { return context && error.empty(); }
};

// One context and renderer for the GL benchmarks, kept until the process ends. If set-up failed,
// later calls return the same failed object and those benchmarks are skipped too.
Gl& TheGl() {
    static Gl gl;
    return gl;
}

void RenderFrame(benchmark::State& state, World& world, bool finish) {
    Gl& gl = TheGl();
    if (!gl.ok()) {
        state.SkipWithError(("no GL context: " + gl.error).c_str());
        return;
    }
    Screen::SetSize(1280, 720);
    gl.renderer.RenderWorld(world, 1280, 720);  // uploads meshes and textures once
    // Waits for the uploads and the first picture, so none of that work is still queued when
    // timing begins.
    glFinish();
    for (auto _ : state) {
        gl.renderer.RenderWorld(world, 1280, 720);
        // Both branches wait for the GL. When finish is false the wait falls outside the timer;
        // leaving it out would let frames pile up until the driver stalls a later submission while
        // the clock runs.
        if (finish) {
            glFinish();
        } else {
            state.PauseTiming();
            glFinish();  // the picture itself is not the CPU's cost
            state.ResumeTiming();
        }
    }
    // Counts of the last frame. The warm-up has already loaded meshes and textures, so uploadKiB
    // shows what a repeated frame still sends.
    const GlFrameStats& s = gl.renderer.stats();
    state.counters["drawCalls"] = double(s.drawCalls);
    state.counters["triangles"] = double(s.triangles);
    state.counters["uploadKiB"] = double(s.uploadBytes) / 1024.0;
    state.counters["drawn"] = double(s.scene.visible);
}

void BM_RenderFrameSubmit(benchmark::State& state) {
    Log::SetQuiet(true);
    auto world = MakeScene(int(state.range(0)));
    RenderFrame(state, *world, false);
}
BENCHMARK(BM_RenderFrameSubmit)->Arg(1000)->Arg(3000)->Arg(6000)->Unit(benchmark::kMicrosecond);

// Boxes only: on a software GL the vertex work of round shapes would hide the cost of
// the submission itself.
void BM_RenderFrameSubmitBoxes(benchmark::State& state) {
    Log::SetQuiet(true);
    auto world = MakeScene(int(state.range(0)), true);
    RenderFrame(state, *world, false);
}
BENCHMARK(BM_RenderFrameSubmitBoxes)->Arg(3000)->Arg(6000)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameFinished(benchmark::State& state) {
    Log::SetQuiet(true);
    auto world = MakeScene(int(state.range(0)));
    RenderFrame(state, *world, true);
}
BENCHMARK(BM_RenderFrameFinished)->Arg(3000)->Unit(benchmark::kMillisecond);

// The lit test room: two cameras, two shadow maps, particles, a tracer and decals.
void BM_RenderTestRoom(benchmark::State& state) {
    Log::SetQuiet(true);
    World world(1);
    world.contentDir = BenchContentDir();
    std::string error;
    // Here a failure skips just this benchmark and lets the others run, unlike the exit in
    // MakeScene.
    if (!SceneLoader::LoadScene(world, "RenderTestRoom", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Half a second of simulation gives the moving effects time to appear. The world is not
    // stepped again, so all timed frames show the same moment.
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    RenderFrame(state, world, state.range(0) != 0);
}
BENCHMARK(BM_RenderTestRoom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Under water in a flooded cellar 10 x 10 m: fog, the surface seen from below, and the
// caustics light over the floor and walls. Arg 0 draws the light plain, 1 through its
// animated cookie: the difference is what the caustics cost on this machine's GL.
void BM_RenderUnderwater(benchmark::State& state) {
    Log::SetQuiet(true);
    World world(3);
    world.contentDir = BenchContentDir();
    const bool cookie = state.range(0) != 0;
    // The inside of a component, without its braces, spliced into the floor and the three walls.
    const std::string wall = R"("mesh": "primitive:box", "material": {"texture": "brick", "worldMapping": true, "color": [0.4, 0.4, 0.37]})";
    // The floor's top is at y = 0 and the walls' inner faces are at 5 m (5.25 less half of 0.5).
    // The side behind the camera is open. From z = -3.5 the north wall is 8.5 m away, just inside
    // the fog's 9 m end.
    std::string json = R"({"settings": {"render": {"fog": true, "fogMode": "linear", "fogStartDistance": 0, "fogEndDistance": 9,
        "fogColor": [0.04, 0.1, 0.09], "ambientLight": [0.05, 0.11, 0.1]}},
        "objects": [
        {"name": "Cam", "tag": "MainCamera", "transform": {"position": [0, 1.2, -3.5], "rotation": [20, 10, 0]},
         "components": [{"type": "Camera", "farClipPlane": 60}]},
        {"name": "Floor", "transform": {"position": [0, -0.1, 0], "scale": [10, 0.2, 10]}, "components": [{"type": "MeshRenderer", )" + wall + R"(}]},
        {"name": "North", "transform": {"position": [0, 1.3, 5.25], "scale": [10, 2.6, 0.5]}, "components": [{"type": "MeshRenderer", )" + wall + R"(}]},
        {"name": "East", "transform": {"position": [5.25, 1.3, 0], "scale": [0.5, 2.6, 10]}, "components": [{"type": "MeshRenderer", )" + wall + R"(}]},
        {"name": "West", "transform": {"position": [-5.25, 1.3, 0], "scale": [0.5, 2.6, 10]}, "components": [{"type": "MeshRenderer", )" + wall + R"(}]},
        {"name": "Underside", "transform": {"position": [0, 2.3, 0], "scale": [10, 0.01, 10]}, "components": [{"type": "MeshRenderer",
          "mesh": "primitive:box", "castShadows": false, "material": {"texture": "water", "transparent": true, "unlit": true,
          "worldMapping": true, "tiling": [0.4, 0.4], "color": [0.35, 0.5, 0.48, 0.75]}}]},
        {"name": "Lamp", "transform": {"position": [3, 4, -3]}, "components": [{"type": "Light", "range": 14, "intensity": 1.4}]},
        {"name": "Caustics", "transform": {"position": [0, 2.3, 0], "rotation": [90, 0, 0]}, "components": [{"type": "Light",
          "lightType": "spot", "color": [0.5, 0.85, 0.78], "intensity": 3.5, "range": 14, "spotAngle": 150)" +
                       (cookie ? R"(, "cookie": "caustics_0")" : "") + R"(}]}]})";
    std::string error;
    if (!SceneLoader::LoadSceneText(world, json, "underwater bench scene", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    world.Step(1.0f / 60);
    // Finishes each picture, because a cookie costs work on the GL side that submission time alone
    // could miss.
    RenderFrame(state, world, true);
}
BENCHMARK(BM_RenderUnderwater)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
