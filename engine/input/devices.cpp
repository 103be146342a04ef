// Requests to the input devices: kept until the window's devices take them.
#include "engine/input/devices.h"

#include <algorithm>

namespace quill {

void InputDevices::Rumble(float strength, float seconds) {
    const RumbleRequest r{std::clamp(strength, 0.0f, 1.0f), std::max(0.0f, seconds)};
    if (r.strength <= 0 || r.seconds <= 0) return;
    if (!hasPending_ || r.strength * r.seconds > pending_.strength * pending_.seconds) pending_ = r;
    hasPending_ = true;
    last_ = r;
    ++rumbleCount_;
}

bool InputDevices::TakeRumble(RumbleRequest& out) {
    if (!hasPending_) return false;
    out = pending_;
    hasPending_ = false;
    return true;
}

}  // namespace quill
