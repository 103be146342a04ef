// Makes the audio components and sound clips known.
#pragma once

namespace quill {

// Called once by the application (and by test programs) before any scene loads.
void RegisterAudio();

}  // namespace quill
