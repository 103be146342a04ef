// What the game asks of the input devices besides reading them: how the on-screen controls
// look, whether the gyroscope aims, and short vibrations. The window's devices follow it
// every frame; without a window (headless, tests) the requests are only kept.
#pragma once

#include "engine/core/world.h"

namespace quill {

struct TouchStyle {
    float buttonScale = 1;   // on-screen buttons and sticks, times their laid-out size
    float opacity = 1;       // times the controls' own translucency, 0..1
};

struct RumbleRequest {
    float strength = 0;      // 0..1
    float seconds = 0;
};

class InputDevices : public WorldSystem {
public:
    explicit InputDevices(World&) {}
    static InputDevices& Of(World& world) { return world.GetSystem<InputDevices>(); }

    TouchStyle touch;
    // The gyroscope is read (and its sensor kept open) only while this is on.
    bool gyroAim = false;

    // A short vibration where a device can give one; a stronger or longer request made in
    // the same frame wins over a weaker one.
    void Rumble(float strength, float seconds);
    // The request made since the last call, if any.
    bool TakeRumble(RumbleRequest& out);
    // Requests made so far.
    int rumbleCount() const { return rumbleCount_; }
    const RumbleRequest& lastRumble() const { return last_; }

private:
    RumbleRequest pending_, last_;
    bool hasPending_ = false;
    int rumbleCount_ = 0;
};

}  // namespace quill
