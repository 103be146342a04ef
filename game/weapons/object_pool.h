// The scene-wide object pool: fixed rings of copies made when the pool starts, handed out
// in turn and taken back, so that impacts, marks, shells, projectiles and short sounds
// never create objects during play. Entry 0 holds the temporary audio objects.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"

namespace quill {

class AudioClip;
class AudioSource;
class Collider;

// One ring of the pool.
struct MultiDimensionalPool {
    Ref<GameObject> templateObj;         // "template:NAME"; none makes no copies
    int poolSize = 0;                    // copies made at start-up, >= 0
    int nextActive = 0;                  // index of the next copy to hand out
    bool ignorePlayerCollision = false;  // copies never touch the player's collider
    std::vector<Ref<GameObject>> pooledObjs;

    static void Describe(Fields<MultiDimensionalPool>& f) {
        f("templateObj", &MultiDimensionalPool::templateObj)("poolSize", &MultiDimensionalPool::poolSize).min(0)(
            "nextActive", &MultiDimensionalPool::nextActive)(
            "ignorePlayerCollision", &MultiDimensionalPool::ignorePlayerCollision)(
            "pooledObjs", &MultiDimensionalPool::pooledObjs);
    }
};

class QuillomarObjectPool : public Component {
public:
    // The pool of the running scene; set when the pool is created.
    static Ref<QuillomarObjectPool> instance;

    std::vector<MultiDimensionalPool> objRegistry;  // entry 0: temporary audio objects
    Ref<Collider> FPSWalkerCapsule;                 // the player's collider
    Ref<Transform> myTransform;                     // parent of idle copies

    static void Describe(Fields<QuillomarObjectPool>& f);

    void Awake() override;
    void OnDestroy() override;

    // The next copy of entry objRegIndex, active and placed; when every copy is in use the
    // oldest handed out is taken again, wherever it is. Null for an entry without copies.
    GameObject* SpawnPooledObj(int objRegIndex, const Vector3& spawnPosition, const Quaternion& spawnRotation);
    // Parents obj back to the pool and deactivates it, when it is a copy of that entry.
    void RecyclePooledObj(int objRegIndex, GameObject* obj);

    // Copies of every entry, for tests and the summary.
    int pooledCount() const;

private:
    GameObject* MakeCopy(MultiDimensionalPool& entry);
};

// A temporary audio object: its source plays one clip and the object goes idle after it.
class QuillomarTempAudioTimer : public Component {
public:
    Ref<AudioSource> aSource;  // set in the template
    Ref<GameObject> obj;       // its own object

    static void Describe(Fields<QuillomarTempAudioTimer>& f);

    void Awake() override;
    Routine DeactivateTimer();
};

// Short positional sounds on the pool's temporary audio objects.
class QuillomarPlayAudioAtPos {
public:
    // Plays clip at pos and returns the source that plays it; null without a clip or a pool.
    // blend: 0 heard without position .. 1 fully positional; distances in metres.
    static AudioSource* PlayClipAt(const Asset<AudioClip>& clip, const Vector3& pos, float vol, float blend = 1,
                                   float pitch = 1, float minDist = 1, float maxDist = 500);
};

}  // namespace quill
