// Screen state shared by the window and the game.
#include "engine/core/screen.h"

namespace quill {
namespace {
// Holds one set of screen settings for the whole process, which the static Screen functions read
// and write. Setters only store values; applying them to a real window is left to whoever reads
// them.
struct ScreenState {
    int width = 1280, height = 720;
    bool cursorLocked = false;
    bool keepAwake = false;
    int targetFrameRate = 0;
};
ScreenState& S() {
    static ScreenState s;
    return s;
}
}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
void Screen::SetSize(int w, int h) {
    // Sizes below 1 become 1, so a width / height ratio never divides by zero.
    S().width = w > 0 ? w : 1;
    S().height = h > 0 ? h : 1;
}
bool Screen::cursorLocked() { return S().cursorLocked; }
void Screen::SetCursorLocked(bool locked) { S().cursorLocked = locked; }
bool Screen::keepAwake() { return S().keepAwake; }
void Screen::SetKeepAwake(bool awake) { S().keepAwake = awake; }
int Screen::targetFrameRate() { return S().targetFrameRate; }
void Screen::SetTargetFrameRate(int fps) { S().targetFrameRate = fps > 0 ? fps : 0; }

}  // namespace quill
