// A character's shot or blow: one ray from its eyes towards the target's last known aim
// point, scattered by the inaccuracy, with tracer, impact, push, damage and sound. A burst
// of several shots is paced here each frame after the brain's first call.
#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace quill {

class AudioClip;
class AudioSource;
class MeshRenderer;
class QuillomarAI;
class QuillomarFPSRigidBodyWalker;
class QuillomarWeaponEffects;
struct RaycastHit;

class QuillomarNPCAttack : public Component {
public:
    Ref<QuillomarAI> AIComponent;
    Ref<QuillomarWeaponEffects> WeaponEffectsComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalker;
    Ref<GameObject> playerObj;
    Ref<Transform> myTransform;
    float inaccuracy = 0.5f;   // m: the largest offset per axis of the aim point
    float fireRate = 0.097f;   // s between the shots of a burst
    int burstShots = 0;
    int randomShots = 0;       // extra shots per burst are drawn from [0, randomShots)
    float force = 20;          // push on a hit body
    float damage = 10;         // each shot does between damage and twice damage
    bool isMeleeAttack = false;
    float damageAmt = 0;
    bool doneShooting = true;
    int shotsFired = 0;
    bool randBurstState = false;
    int randShotsAmt = 0;
    bool shooting = false;
    bool reloading = false;    // scene: no shots while set
    bool mFlashState = false;
    Vector3 rayOrigin{0, 0, 0};
    Vector3 targetPos{0, 0, 0};
    Vector3 targetDir{0, 0, 0};
    Ref<MeshRenderer> muzzleFlash;
    Ref<Transform> muzzleFlashTransform;
    Asset<AudioClip> firesnd;
    float fireFxRandPitch = 0.86f;
    Ref<AudioSource> aSource;
    float shootStartTime = 0;

    static void Describe(Fields<QuillomarNPCAttack>& f);

    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;

    // The brain's shoot routine delivers one attack: the first shot of a burst.
    void Fire();
    void FireOneShot();
    void HideMuzzleFlash();

private:
    Vector3 AimPoint() const;
    void HitCollider(const RaycastHit& hit);
    bool TargetStillThere() const;
};

}  // namespace quill
