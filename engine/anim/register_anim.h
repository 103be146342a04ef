// Makes the animation components, clips and animator controllers known.
#pragma once

namespace quill {

// Called once by the application (and by test programs) before any scene loads.
void RegisterAnim();

}  // namespace quill
