// Makes the canvas components known and draws the canvases over the frame.
#pragma once

namespace quill {

// Called once by the application (and by test programs) before any scene loads.
void RegisterUI();

}  // namespace quill
