// Makes the player rig's components known to scenes.
#pragma once

namespace quill {

void RegisterPlayer();

}  // namespace quill
