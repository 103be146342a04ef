// Whether the application is in the foreground: it goes to the background while its window
// is out of focus or minimised (headless runs stay in the foreground).
#pragma once

namespace quill {

class World;

void SetInForeground(World& world, bool foreground);
bool InForeground(const World& world);

}  // namespace quill
