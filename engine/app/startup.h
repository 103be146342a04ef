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
// The threads that share the characters' navigation: --threads, else 1 headless (tests and
// autopilots step on one core) and the cores less one, at most 3, in a window (the render
// and the rest of the frame keep a core).
int NavThreadsFor(const AppOptions& options);
// Flushes the store and closes the sound device.
void StopWorld(World& world);

}  // namespace quill
