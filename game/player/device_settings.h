// The player's control settings from the saved progress, handed to the input devices: the
// size and opacity of the on-screen controls and whether the gyroscope aims.
#pragma once

#include "game/player_state/saved_progress.h"

namespace quill {

class World;

// Reads the settings; a stored value out of its range is reported and read at the nearest
// end of it (the store keeps what it holds).
void ApplyDeviceSettings(World& world);

// A saved setting within lowest..highest; a value outside is reported once and read at the
// nearest end.
int SettingInRange(const IntKey& key, int lowest, int highest);

}  // namespace quill
