// Makes the menus', HUD's and cutscenes' components known to scenes.
#pragma once

namespace quill {

void RegisterGameUi();

}  // namespace quill
