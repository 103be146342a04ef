// Makes the weapons' components known to scenes.
#pragma once

namespace quill {

void RegisterWeapons();

}  // namespace quill
