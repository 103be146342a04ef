// Makes the characters' components known to scenes.
#pragma once

namespace quill {

void RegisterNpc();

}  // namespace quill
