// The Dear ImGui side of the window: the context, the DejaVu fonts and the io fed from
// our own device state each frame (ImGui's own SDL glue reads SDL's polled state, which
// pushed events never reach).
#pragma once

#include <string>

#include "engine/math/math.h"

struct ImDrawData;
struct ImGuiContext;

namespace quill {

class DeviceInput;

struct OverlayInput {
    bool hasPointer = false;
    Vector2 pointer{0, 0};       // drawable pixels from the top left
    bool down[3] = {};           // left, right, middle (a finger is left)
    float wheel = 0;
};

class OverlayFrame {
public:
    ~OverlayFrame();
    // Creates the ImGui context and bakes the fonts; false with a reason.
    bool Init(std::string& error);
    void Shutdown();
    // Starts a frame of width x height pixels with this input and the keyboard's state.
    void Begin(int width, int height, float dt, const OverlayInput& input, DeviceInput& devices);
    ImDrawData* End();
    ImGuiContext* context() const { return context_; }

private:
    ImGuiContext* context_ = nullptr;
};

}  // namespace quill
