// The four vectors the camera rig's animator plays from the bob clips.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace quill {

class QuillomarCamAndWeapAnims : public Component {
public:
    Vector3 camPosAnim{0, 0, 0};     // camera position bob, read by the camera control
    Vector3 camAngleAnim{0, 0, 0};   // camera angle bob, degrees
    Vector3 weapPosAnim{0, 0, 0};    // weapon position bob, read by the iron sights
    Vector3 weapAngleAnim{0, 0, 0};  // weapon angle bob, degrees

    static void Describe(Fields<QuillomarCamAndWeapAnims>& f);
};

}  // namespace quill
