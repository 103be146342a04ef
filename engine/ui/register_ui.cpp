// Makes the canvas components known and draws the canvases over the frame.
#include "engine/ui/register_ui.h"

#include "engine/assets/registry.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_rect.h"

namespace quill {

// Defined beside what they register.
void RegisterUIOverlay();

void RegisterUI() {
    RegisterComponent<Canvas>();
    RegisterComponent<UIRect>();
    RegisterComponent<UIText>();
    RegisterComponent<UIImage>();
    RegisterComponent<UIPanel>();
    RegisterComponent<UIButton>();
    RegisterComponent<UISlider>();
    RegisterComponent<UIToggle>();
    RegisterUIOverlay();
}

}  // namespace quill
