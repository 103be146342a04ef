// A menu button's way between panels: shows some objects, hides others, and can put the
// menu camera back where the panel is seen from.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace quill {

class QuillomarPanelSwitch : public Component {
public:
    std::vector<Ref<GameObject>> show;
    std::vector<Ref<GameObject>> hide;
    Ref<Transform> cameraPose;  // optional: the main camera takes its position and rotation
    Asset<AudioClip> click;     // played on the first audio source of this object

    static void Describe(Fields<QuillomarPanelSwitch>& f);
    void Switch();
};

}  // namespace quill
