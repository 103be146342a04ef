// Makes the scene link component known to scenes.
#pragma once

namespace quill {

// Called once by the application (and by test programs) before any scene loads.
void RegisterAssets();

}  // namespace quill
