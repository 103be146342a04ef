// The object pool's rings, the temporary audio objects and the positional one-shot sounds.
#include "game/weapons/object_pool.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace quill {

// Set in Awake and cleared in OnDestroy. It is empty while no pool exists, so callers test it
// before use.
Ref<QuillomarObjectPool> QuillomarObjectPool::instance;

void QuillomarObjectPool::Describe(Fields<QuillomarObjectPool>& f) {
    f("objRegistry", &QuillomarObjectPool::objRegistry)("FPSWalkerCapsule", &QuillomarObjectPool::FPSWalkerCapsule)(
        "myTransform", &QuillomarObjectPool::myTransform);
}

// Fills each ring from scratch: whatever list the fields brought in is discarded and the ring
// starts at copy 0. An entry without a template keeps an empty ring, which SpawnPooledObj reports.
void QuillomarObjectPool::Awake() {
    instance = this;
    myTransform = &transform();
    for (MultiDimensionalPool& entry : objRegistry) {
        entry.pooledObjs.clear();
        entry.nextActive = 0;
        if (!entry.templateObj) continue;
        for (int i = 0; i < entry.poolSize; ++i) entry.pooledObjs.push_back(MakeCopy(entry));
    }
}

void QuillomarObjectPool::OnDestroy() {
    // Another pool may have put itself here since, and clearing without the test would take the
    // running pool away from its users.
    if (instance.get() == this) instance.reset();
}

// Makes one idle copy, parented to the pool and inactive. Awake fills the rings with it, and
// SpawnPooledObj uses it to replace a copy that was destroyed.
GameObject* QuillomarObjectPool::MakeCopy(MultiDimensionalPool& entry) {
    Transform& pool = transform();
    GameObject* copy = world().Instantiate(*entry.templateObj, pool.position(), pool.rotation(), &pool);
    if (entry.ignorePlayerCollision) {
        Collider* own = copy->GetComponent<Collider>();
        if (own && FPSWalkerCapsule) Physics::Current().IgnoreCollision(*own, *FPSWalkerCapsule, true);
    }
    copy->SetActive(false);
    return copy;
}

GameObject* QuillomarObjectPool::SpawnPooledObj(int objRegIndex, const Vector3& spawnPosition,
                                                const Quaternion& spawnRotation) {
    // The range test comes first because the later operand indexes the registry.
    if (objRegIndex < 0 || objRegIndex >= int(objRegistry.size()) || objRegistry[size_t(objRegIndex)].pooledObjs.empty()) {
        Log::Once(LogLevel::Error, "QuillomarObjectPool: entry " + std::to_string(objRegIndex) +
                                       " has no pooled copies; check the pool's objRegistry in the scene.");
        return nullptr;
    }
    MultiDimensionalPool& entry = objRegistry[size_t(objRegIndex)];
    // nextActive is also a described field, so it is brought back into range before it is used as
    // an index.
    if (entry.nextActive < 0 || entry.nextActive >= int(entry.pooledObjs.size())) entry.nextActive = 0;
    Ref<GameObject>& slot = entry.pooledObjs[size_t(entry.nextActive)];
    // A copy that went down with an object it was stuck to is replaced, so the ring keeps its size.
    if ((!slot || slot->destroyQueued()) && entry.templateObj) slot = MakeCopy(entry);
    GameObject* obj = slot.get();
    // With three copies the index runs 0, 1, 2, 0. It moves on before the null test, so a slot
    // that cannot be filled does not hold up the ring.
    entry.nextActive = (entry.nextActive + 1) % int(entry.pooledObjs.size());
    if (!obj) return nullptr;
    // Placed before it is activated, so that nothing starting on activation sees the place of its
    // last use.
    obj->transform().setPositionAndRotation(spawnPosition, spawnRotation);
    obj->SetActive(true);
    return obj;
}

// Leaves nextActive alone: a returned copy waits until the ring comes round to it again. An object
// that is not a copy of this entry is left untouched.
void QuillomarObjectPool::RecyclePooledObj(int objRegIndex, GameObject* obj) {
    if (!obj || objRegIndex < 0 || objRegIndex >= int(objRegistry.size())) return;
    for (const Ref<GameObject>& copy : objRegistry[size_t(objRegIndex)].pooledObjs) {
        if (copy.get() != obj) continue;
        // Leaves the object it was attached to, since a copy still parented there would be
        // destroyed along with it.
        obj->transform().SetParent(&transform());
        obj->SetActive(false);
        return;
    }
}

int QuillomarObjectPool::pooledCount() const {
    int n = 0;
    for (const MultiDimensionalPool& entry : objRegistry) n += int(entry.pooledObjs.size());
    return n;
}

// --- temporary audio objects ---------------------------------------------------------------

void QuillomarTempAudioTimer::Describe(Fields<QuillomarTempAudioTimer>& f) {
    f("aSource", &QuillomarTempAudioTimer::aSource)("obj", &QuillomarTempAudioTimer::obj);
}

void QuillomarTempAudioTimer::Awake() {
    obj = &gameObject();
    if (!aSource) aSource = GetComponent<AudioSource>();
}

// Waits for the length of the clip set when the routine starts, so PlayClipAt must assign the clip
// first. Without a source or clip the wait is 0 seconds.
Routine QuillomarTempAudioTimer::DeactivateTimer() {
    const AudioSource* source = aSource.get();
    const float length = source && source->clip ? source->clip->length() : 0.0f;
    co_await WaitForSeconds(length);
    // The object is looked up again after the wait because it may have been destroyed meanwhile.
    if (GameObject* self = obj.get()) self->SetActive(false);
}

AudioSource* QuillomarPlayAudioAtPos::PlayClipAt(const Asset<AudioClip>& clip, const Vector3& pos, float vol,
                                                 float blend, float pitch, float minDist, float maxDist) {
    QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
    if (!clip || !pool) return nullptr;
    GameObject* obj = pool->SpawnPooledObj(0, pos, QuatIdentity());
    if (!obj) return nullptr;
    QuillomarTempAudioTimer* timer = obj->GetComponent<QuillomarTempAudioTimer>();
    AudioSource* source = timer ? timer->aSource.get() : nullptr;
    if (!source) {
        Log::Once(LogLevel::Error, "QuillomarPlayAudioAtPos: the pool's entry 0 needs an AudioSource and a "
                                   "QuillomarTempAudioTimer on each copy.");
        return nullptr;
    }
    // Each setting is written on each use, since the copy still carries those of its previous
    // sound.
    source->clip = clip;
    source->spatialBlend = blend;
    source->minDistance = minDist;
    source->maxDistance = maxDist;
    source->volume = vol;
    source->pitch = pitch;
    source->Play();
    // A copy taken again while it still sounded starts its wait over for the new clip.
    timer->StopRoutine("DeactivateTimer");
    timer->StartRoutine("DeactivateTimer", timer->DeactivateTimer());
    // The source stays the pool's: once the ring comes round, the same source plays someone else's
    // clip.
    return source;
}


}  // namespace quill
