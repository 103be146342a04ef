// Makes the navigation components and the "nav" scene settings known.
#pragma once

namespace quill {

// Called once by the application (and by test programs) before any scene loads.
void RegisterNav();

}  // namespace quill
