// Makes the advertising components known to scenes.
#pragma once

namespace quill {

void RegisterAds();

}  // namespace quill
