// Bullet marks on the shooting range seen from the firing line, 10 m off, on a real GL
// context: each surface's mark must stand out from the surface around it.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app/driver.h"
#include "engine/core/screen.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/window/window_driver.h"
#include "game/player/rigid_body_walker.h"
#include "game/weapons/weapon_effects.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

struct Shot {
    const char* target;  // object of the range
    float dx, dy;        // from its centre, metres
};

// Offscreen EGL gives the same pixels as a window under Xvfb; set QUILL_KEEP_SCREENSHOT to a
// PNG path to keep the picture.
TEST(MarksOnScreen, EachSurfaceShowsItsMarkFromTheFiringLine) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const auto dir = std::filesystem::temp_directory_path() / ("quill-marks-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const char* keep = std::getenv("QUILL_KEEP_SCREENSHOT");
    const std::string shotPath = keep ? keep : (dir / "marks.png").string();

    TestWorld t;
    ASSERT_EQ(t.LoadScene("TestGrounds"), "");
    AppOptions o;
    o.contentDir = t.world.contentDir;
    o.screenshotPath = shotPath;
    o.dt = 0.05;               // seconds per frame: few frames to render in software
    o.screenshotFrame = 60;    // the impact particles have settled by then
    o.frames = 1000;
    std::string error;
    auto window = GameWindow::Create(t.world, o, error);
    ASSERT_TRUE(window) << error;
    auto frame = [&] {
        ASSERT_TRUE(window->BeginFrame(t.world));
        t.world.Step(window->FrameTime());
        window->EndFrame(t.world);
    };
    frame();

    // Stand behind the counter, looking down the lanes.
    auto* walker = t.world.FindObjectOfType<QuillomarFPSRigidBodyWalker>();
    ASSERT_NE(walker, nullptr);
    const float lanes = t.Find("Shooting Range/Lane Stone/Slab")->transform().position().z;
    walker->transform().setPosition(Vector3(-4, 1.0f, lanes - 10.5f));
    if (Rigidbody* body = walker->GetComponent<Rigidbody>()) PhysicsWorld::Of(t.world).TeleportBody(*body);
    for (int i = 0; i < 15; ++i) frame();

    Camera* cam = Camera::MainOf(t.world);
    ASSERT_NE(cam, nullptr);
    QuillomarWeaponEffects* effects = t.world.FindObjectOfType<QuillomarWeaponEffects>();
    ASSERT_NE(effects, nullptr);
    const Shot shots[] = {{"Shooting Range/Lane Wood/Board", 0.2f, 0.1f},
                          {"Shooting Range/Lane Metal/Plate", -0.15f, 0.1f},
                          {"Shooting Range/Lane Stone/Slab", 0.1f, 0.3f},
                          {"Shooting Range/Lane Glass/Pane", -0.1f, 0.05f}};
    // Marks take their size and turn from the world's numbers: drawn from a known state, the
    // shots do not depend on what the rest of the grey box drew before them.
    t.world.random.seed(1);
    std::vector<Vector3> marks, beside;
    for (const Shot& s : shots) {
        const Transform& target = t.Find(s.target)->transform();
        const Vector3 aim = target.position() + target.right() * s.dx + target.up() * s.dy;
        const Vector3 from = cam->transform().position();
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(from, aim - from, &hit, 30)) << s.target;
        ASSERT_EQ(&hit.collider->gameObject(), &target.gameObject()) << s.target;
        EXPECT_GT(hit.distance, 9.5f) << "seen from 10 m";
        effects->ImpactEffects(hit.collider, hit.point, false, false, hit.normal);
        effects->BulletMarks(hit, false);
        marks.push_back(hit.point);
        beside.push_back(hit.point - target.right() * 0.3f * (s.dx > 0 ? 1.0f : -1.0f));
    }
    while (!window->screenshotWritten()) frame();

    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(shotPath.c_str(), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr);
    auto luma = [&](const Vector3& p) {
        const Vector3 s = cam->WorldToScreenPoint(p);
        const int cx = int(s.x), cy = h - 1 - int(s.y);
        float sum = 0;
        int count = 0;
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const unsigned char* px = &data[(size_t(y) * w + x) * 3];
                sum += 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
                ++count;
            }
        return count ? sum / count : -1.0f;
    };
    for (size_t i = 0; i < marks.size(); ++i) {
        const float on = luma(marks[i]), off = luma(beside[i]);
        // A fifth darker or brighter than the surface reads at a glance, even in a dim range.
        EXPECT_GT(std::fabs(on - off), 0.2f * std::max(on, off) + 3) << shots[i].target << ": mark " << on
                                                                     << ", surface beside it " << off;
    }
    stbi_image_free(data);
    window.reset();
    std::filesystem::remove_all(dir);
    if (saved.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
}

}  // namespace
}  // namespace quill
