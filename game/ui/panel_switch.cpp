// Switching between menu panels.
#include "game/ui/panel_switch.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "game/ui/scene_flow.h"

namespace quill {

void QuillomarPanelSwitch::Describe(Fields<QuillomarPanelSwitch>& f) {
    using T = QuillomarPanelSwitch;
    f("show", &T::show)("hide", &T::hide)("cameraPose", &T::cameraPose)("click", &T::click);
    f.operation("Switch", &T::Switch);
}

void QuillomarPanelSwitch::Switch() {
    PlayClick(*this, click);
    // Hidden first: this button may sit on a panel that both lists name.
    const std::vector<Ref<GameObject>> toShow = show, toHide = hide;
    for (const Ref<GameObject>& o : toHide) Hide(o);
    for (const Ref<GameObject>& o : toShow) Show(o);
    if (const Transform* pose = cameraPose.get())
        if (Camera* cam = Camera::main()) cam->transform().setPositionAndRotation(pose->position(), pose->rotation());
}

}  // namespace quill
