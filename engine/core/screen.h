// The screen the game is shown on: its size in pixels (a fixed 1280x720 when headless),
// whether the cursor is locked for mouse look, whether the screen stays awake, and the frame
// rate the game is held to.
#pragma once

namespace quill {

struct Screen {
    static int width();
    static int height();
    static void SetSize(int width, int height);
    // Locked: relative mouse look while playing; unlocked: a free cursor for menus.
    static bool cursorLocked();
    static void SetCursorLocked(bool locked);
    static bool keepAwake();
    static void SetKeepAwake(bool awake);
    // Frames per second the window holds the game to; 0 leaves it to the display.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace quill
