// The screen the game is shown on: its size in pixels (a fixed 1280x720 when headless),
// whether the cursor is locked for mouse look, and whether the screen stays awake.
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
};

}  // namespace quill
