// Makes the physics components and the "physics" scene settings known.
#pragma once

namespace quill {

// Called once by the application (and by test programs) before any scene loads.
void RegisterPhysics();

}  // namespace quill
