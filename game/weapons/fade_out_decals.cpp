// Bullet marks: shown, faded by the frame time, then returned to the pool.
#include "game/weapons/fade_out_decals.h"

#include <algorithm>

#include "engine/assets/field_codecs.h"
#include "engine/core/time.h"
#include "engine/render/renderers.h"
#include "game/weapons/object_pool.h"

namespace quill {

// Keeps a decal visible for a set time, fades it, then detaches and deactivates its parent object
// for the pool. InitializeDecal has to run for each new use, since it sets the startTime that
// Update compares with the game clock.
void QuillomarFadeOutDecals::Describe(Fields<QuillomarFadeOutDecals>& f) {
    f("markDuration", &QuillomarFadeOutDecals::markDuration).min(0)("startTime", &QuillomarFadeOutDecals::startTime)(
        "tempColor", &QuillomarFadeOutDecals::tempColor)("RendererComponent", &QuillomarFadeOutDecals::RendererComponent)(
        "parentObj", &QuillomarFadeOutDecals::parentObj)("parentObjTransform", &QuillomarFadeOutDecals::parentObjTransform)(
        "myTransform", &QuillomarFadeOutDecals::myTransform);
}

void QuillomarFadeOutDecals::Awake() { FindReferences(); }

// Fills only empty references, apart from myTransform. InitializeDecal calls it again, so a parent
// gained after Awake is still found.
void QuillomarFadeOutDecals::FindReferences() {
    myTransform = &transform();
    if (!RendererComponent) RendererComponent = GetComponent<Decal>();
    if (!parentObjTransform) {
        if (Transform* parent = transform().parent()) {
            parentObjTransform = parent;
            parentObj = &parent->gameObject();
        }
    }
}

void QuillomarFadeOutDecals::InitializeDecal() {
    FindReferences();
    // Shown at time 20 with markDuration 10, the mark starts fading after 30 and is put away after
    // 40.
    startTime = Time::time() + float(markDuration);
    if (Decal* decal = RendererComponent.get()) {
        tempColor = decal->color;
        tempColor.a = 1;
        decal->color = tempColor;
    }
}

void QuillomarFadeOutDecals::Update() {
    const float now = Time::time();
    if (now <= startTime) return;
    if (Decal* decal = RendererComponent.get()) {
        tempColor = decal->color;
        // Alpha drops by 1 per second whatever markDuration is, and stops at 0.
        tempColor.a = std::max(0.0f, tempColor.a - Time::deltaTime());
        decal->color = tempColor;
    }
    if (now > startTime + float(markDuration)) {
        GameObject* root = parentObj.get();
        if (!root) return;
        // Without a pool the root keeps its parent but is still deactivated.
        if (QuillomarObjectPool* pool = QuillomarObjectPool::instance.get())
            if (Transform* poolTransform = pool->myTransform.get()) root->transform().SetParent(poolTransform);
        root->SetActive(false);
    }
}


}  // namespace quill
