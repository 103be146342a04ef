// Setting a world up for play: the input configuration and script, the store, the sound
// device and the navigation service, each module called in turn.
#pragma once

#include <string>

#include "engine/app/driver.h"
#include "engine/core/quit.h"

namespace quill {

class World;

// Loads input.json and the input script, opens the store, chooses the advertising; false
// with error when broken.
bool StartWorld(World& world, const AppOptions& options, std::string& error);
// Flushes the store and closes the sound device.
void StopWorld(World& world);

}  // namespace quill
