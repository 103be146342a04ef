// The player's control settings from the saved progress, handed to the input devices: the
// size and opacity of the on-screen controls and whether the gyroscope aims.
#pragma once

namespace quill {

class World;
template <class T> class PlainKey;

// A saved setting read inside lowest..highest: a value outside is reported once and read at
// the nearest end (the store keeps what it holds).
int SettingInRange(const PlainKey<int>& key, int lowest, int highest);

// Reads the settings; a stored value out of its range is reported and read at the nearest
// end of it (the store keeps what it holds).
void ApplyDeviceSettings(World& world);

}  // namespace quill
