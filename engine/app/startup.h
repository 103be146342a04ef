// Setting a world up for play: input configuration and script, the store, and the
// hooks that modules add (audio device, quit requests).
#pragma once

#include <functional>
#include <string>

#include "engine/app/driver.h"

namespace quill {

class World;

// Loads input.json and the input script, opens the store; false with error when broken.
bool StartWorld(World& world, const AppOptions& options, std::string& error);
// Flushes the store.
void StopWorld(World& world);

// Modules that need set-up per world (audio, the store) register a step here.
using StartupStep = std::function<bool(World& world, const AppOptions& options, std::string& error)>;
void AddStartupStep(StartupStep step);
using ShutdownStep = std::function<void(World& world)>;
void AddShutdownStep(ShutdownStep step);

// Game code asks the application to end (the quit button).
void RequestQuit(World& world);
bool QuitRequested(World& world);

// The window's focus: the application is in the background while the window is out of focus
// or minimised (headless runs stay in the foreground).
void SetInForeground(World& world, bool foreground);
bool InForeground(const World& world);

}  // namespace quill
