// Asking the application to end (the quit button, the last frame of a screenshot run).
#pragma once

namespace quill {

class World;

void RequestQuit(World& world);
bool QuitRequested(const World& world);

}  // namespace quill
