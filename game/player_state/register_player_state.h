// Makes the player hub's components known to scenes.
#pragma once

namespace quill {

void RegisterPlayerState();

}  // namespace quill
