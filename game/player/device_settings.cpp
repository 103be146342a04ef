// Control settings: saved integers to the devices' touch style and gyroscope switch.
#include "game/player/device_settings.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/input/devices.h"
#include "game/player_state/saved_progress.h"

namespace quill {

// Each saved integer passes one range check and is then converted to what the input devices take,
// a fraction or a switch.
int SettingInRange(const IntKey& key, int lowest, int highest) {
    const int v = key.Get();
    if (v >= lowest && v <= highest) return v;
    // Needs lowest <= highest, which std::clamp requires.
    const int kept = std::clamp(v, lowest, highest);
    Log::Once(LogLevel::Error, "Setting '" + std::string(key.name()) + "' is " + std::to_string(v) + ", outside " +
                                   std::to_string(lowest) + ".." + std::to_string(highest) + "; using " +
                                   std::to_string(kept));
    return kept;
}

void ApplyDeviceSettings(World& world) {
    InputDevices& devices = InputDevices::Of(world);
    // A stored 150 gives 1.5, and so does 400. Converting to float before dividing matters:
    // integer division would turn 50..99 into 0.
    devices.touch.buttonScale = float(SettingInRange(keys::TouchButtonSize, 50, 150)) / 100.0f;
    devices.touch.opacity = float(SettingInRange(keys::TouchOpacity, 20, 100)) / 100.0f;
    devices.gyroAim = SettingInRange(keys::GyroAim, 0, 1) == 1;
}

}  // namespace quill
