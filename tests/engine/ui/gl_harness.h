// A real window for UI pixel tests: SDL2, an OpenGL 3.3 core context and Dear ImGui with the
// DejaVu faces, drawing the overlays as the game's window does, and reading the pixels back.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace quill {

class GlHarness {
public:
    // One window for the whole test program, opened on first use and never closed: closing
    // the last GL window unloads the GL driver, whose allocations then read as leaks to the
    // sanitizer. Under X (Xvfb) when DISPLAY is set, else SDL's offscreen EGL driver. Null
    // with error when no GL window can be made.
    static GlHarness* Shared(int width, int height, std::string& error);
    // One ImGui frame with every overlay drawer, rendered over a black screen.
    void Draw(World& world);
    // RGB bytes of the last frame, top row first.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    struct Rgb {
        int r, g, b;
    };
    Rgb At(int x, int y) const;
    bool WritePng(const std::string& path) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool Open(int width, int height, std::string& error);
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace quill
