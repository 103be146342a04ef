// The window of the UI pixel tests.
#include "tests/engine/ui/gl_harness.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdlib>

#include "engine/core/screen.h"
#include "engine/render/overlay.h"

namespace quill {

namespace {
// Opens one hidden SDL window with an OpenGL and an ImGui context, draws a world's overlays into
// it and keeps the frame as RGB bytes. Shared hands out the single instance and runs Open for it
// on the first call. Draw then fills pixels_, which At and WritePng read, so a Draw has to come
// before either. The size given to the first call holds for the rest of the program.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
}

// A failed Open leaves its message in failure, which blocks a second attempt: later calls return
// null with the same text.
GlHarness* GlHarness::Shared(int width, int height, std::string& error) {
    static GlHarness* shared = nullptr;
    static std::string failure;
    if (!shared && failure.empty()) {
        auto* h = new GlHarness;
        if (h->Open(width, height, failure)) shared = h;
    }
    // The window is not resized: once it is open at 1280x720, asking for 640x720 gives null and
    // "the test window is 1280x720".
    if (shared && (shared->width_ != width || shared->height_ != height)) {
        error = "the test window is " + std::to_string(shared->width_) + "x" + std::to_string(shared->height_);
        return nullptr;
    }
    if (!shared) error = failure;
    return shared;
}

bool GlHarness::Open(int width, int height, std::string& error) {
    // The tests run with the dummy driver, which has no GL.
    setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") ? "x11" : "offscreen", 1);
    // SDL chooses its video driver here, so SDL_VIDEODRIVER has to be set before this call.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // GL attributes count only for windows created after they are set.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("ui test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_ || !(context_ = SDL_GL_CreateContext(window_))) {
        error = std::string("GL window: ") + SDL_GetError();
        return false;
    }
    width_ = width;
    height_ = height;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither loads nor saves imgui.ini, so no state carries over
    // between runs.
    io.IniFilename = nullptr;
    // As the game's window does: DejaVu Sans baked at a few sizes, handed to the overlays.
    std::vector<std::pair<float, ImFont*>> regular, bold;
    for (const bool isBold : {false, true})
        for (float size : {14.0f, 18.0f, 24.0f, 32.0f, 48.0f}) {
            const std::string file = std::string(kFontDir) + (isBold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
            ImFont* font = io.Fonts->AddFontFromFileTTF(file.c_str(), size);
            if (!font) {
                error = "cannot load the font " + file + " (fonts-dejavu-core)";
                return false;
            }
            (isBold ? bold : regular).push_back({size, font});
        }
    io.FontDefault = regular[0].second;
    SetOverlayFonts(regular, bold);
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    Screen::SetSize(width, height);
    return true;
}

void GlHarness::Draw(World& world) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // This replaces the size the SDL backend has just stored, and must come before
    // ImGui::NewFrame, which reads it.
    ImGui::GetIO().DisplaySize = ImVec2(float(width_), float(height_));
    ImGui::NewFrame();
    OverlayContext ctx;
    ctx.width = width_;
    ctx.height = height_;
    ctx.scale = float(height_) / 720.0f;
    DrawOverlays(world, ctx);
    ImGui::Render();
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
    std::vector<uint8_t> flipped(size_t(width_) * height_ * 3);
    // The default alignment of 4 pads rows: at width 1281 a row of 3843 bytes would take 3844 and
    // overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read before the swap, after which the back buffer's contents are undefined.
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, flipped.data());
    pixels_.resize(flipped.size());
    const size_t row = size_t(width_) * 3;
    // GL returns the bottom row first, so at height 720 row 0 is copied from row 719.
    for (int y = 0; y < height_; ++y)
        std::copy_n(&flipped[size_t(height_ - 1 - y) * row], row, &pixels_[size_t(y) * row]);
    SDL_GL_SwapWindow(window_);
}

GlHarness::Rgb GlHarness::At(int x, int y) const {
    // The caller keeps x and y inside the window. At width 1280, pixel (10, 2) starts at byte (2 *
    // 1280 + 10) * 3 = 7710.
    const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 3];
    return {p[0], p[1], p[2]};
}

bool GlHarness::WritePng(const std::string& path) const {
    return stbi_write_png(path.c_str(), width_, height_, 3, pixels_.data(), width_ * 3) != 0;
}

}  // namespace quill
