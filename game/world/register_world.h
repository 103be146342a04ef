// Makes the world objects' components (movers) known to scenes.
#pragma once

namespace quill {

void RegisterWorldObjects();

}  // namespace quill
