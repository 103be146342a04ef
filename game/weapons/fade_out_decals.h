// A bullet mark that stays for a while, fades out and goes back to the pool.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class Decal;

// On the mark, the first child of the pooled mark root.
class QuillomarFadeOutDecals : public Component {
public:
    int markDuration = 10;        // seconds shown before it fades, >= 0
    float startTime = 0;          // game time the fade starts
    Color tempColor{1, 1, 1, 1};
    Ref<Decal> RendererComponent;
    Ref<GameObject> parentObj;    // the pooled root
    Ref<Transform> parentObjTransform;
    Ref<Transform> myTransform;

    static void Describe(Fields<QuillomarFadeOutDecals>& f);

    void Awake() override;
    void Update() override;

    // Shows the mark at full strength and starts its time.
    void InitializeDecal();

private:
    void FindReferences();
};

}  // namespace quill
