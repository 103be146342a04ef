// Pickups that feed the player and the small props that answer when touched.
#include "game/world/consumables.h"

#include <algorithm>

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "game/player/camera_control.h"
#include "game/player/footsteps.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/pickups.h"

namespace quill {

namespace {

constexpr int kPlayerLayer = 11;
constexpr int kNpcLayer = 13;

GameObject* MainCamera(World& world) { return world.FindWithTag("MainCamera"); }

// Null when the main camera has no control component; the pickups then stay without a player.
GameObject* FindPlayer(World& world) {
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world);
    return control ? control->playerObj.get() : nullptr;
}

void PlayAtItem(const Asset<AudioClip>& clip, const Vector3& pos) {
    // The sound is placed in the world and not played on the item's own source, because Used may
    // destroy the item right after and would cut it off.
    if (clip) QuillomarPlayAudioAtPos::PlayClipAt(clip, pos, 0.75f, 1, 1, 1, 500);
}

}  // namespace

bool BrushesProps(const Collider& other) {
    const int layer = other.gameObject().layer();
    return layer == kPlayerLayer || layer == kNpcLayer;
}

// --- pickups ------------------------------------------------------------------------------

template <class T> void QuillomarPickup::DescribeCommon(Fields<T>& f) {
    // Each pickup's Describe has to call this as well as listing its own fields, or the shared
    // ones are missing from its description.
    f("removeOnUse", &T::removeOnUse)("pickupSound", &T::pickupSound)("fullSound", &T::fullSound)
     ("playerObj", &T::playerObj)("FPSPlayerComponent", &T::FPSPlayerComponent)("myTransform", &T::myTransform);
    f.operation("FreePooledObjects", &T::FreePooledObjects);
}

void QuillomarPickup::Start() {
    myTransform = &transform();
    playerObj = FindPlayer(world());
    GameObject* player = playerObj.get();
    // Without a player FPSPlayerComponent stays empty, and food and drink then ignore every
    // attempt to use them.
    if (!player) return;
    FPSPlayerComponent = player->GetComponent<QuillomarFPSPlayer>();
    // The player walks through items.
    Collider* item = GetComponent<Collider>();
    Collider* body = player->GetComponent<CapsuleCollider>();
    if (item && body) Physics::IgnoreCollision(*item, *body);
}

// Marks and arrows stuck in the item go back to the pool and the ground before it goes.
void QuillomarPickup::FreePooledObjects() { FreePickupMarksAndArrows(gameObject()); }

// A refused item only plays fullSound and stays for later. A used one is destroyed when
// removeOnUse is set; otherwise it stays and can be used again.
void QuillomarPickup::Used(bool used) {
    const Vector3 at = transform().position();
    if (!used) {
        PlayAtItem(fullSound, at);
        return;
    }
    PlayAtItem(pickupSound, at);
    if (removeOnUse) {
        FreePooledObjects();
        world().Destroy(&gameObject());
    }
}

void QuillomarHealthPickup::Describe(Fields<QuillomarHealthPickup>& f) {
    f("healthToAdd", &QuillomarHealthPickup::healthToAdd)
     ("healthPickupReticle", &QuillomarHealthPickup::healthPickupReticle);
    DescribeCommon(f);
    f.operation("PickUpItem", &QuillomarHealthPickup::PickUpItem);
}

void QuillomarHealthPickup::PickUpItem(GameObject* user) {
    // Health goes to whoever is passed in, not to the player found in Start; a user without the
    // player component gets no sound and leaves the item in place.
    QuillomarFPSPlayer* player = user ? user->GetComponent<QuillomarFPSPlayer>() : nullptr;
    if (!player) return;
    // Decided before healing, since afterwards a player brought up to the maximum would look as if
    // the item had been refused.
    const bool hurt = player->hitPoints < player->maximumHitPoints;
    if (hurt) player->HealPlayer(healthToAdd, false);
    Used(hurt);
}

namespace {

// Eating and drinking: take the need down by up to `remove`, never below 0, and heal up to
// `heal`, never above the maximum. False when the need is off or already satisfied.
template <class Update>
bool Consume(QuillomarFPSPlayer& p, bool inUse, float points, int remove, int heal, Update update) {
    // A hunger of 10 with remove 15 is lowered by 10 and ends at 0; a hunger of 40 is lowered by
    // 15 and ends at 25. A need at 0 returns here, so the item is refused even when the player is
    // hurt.
    if (!(points > 0) || !inUse) return false;
    (p.*update)(points - float(remove) <= 0 ? -points : -float(remove));
    const float missing = p.maximumHitPoints - p.hitPoints;
    // At 98 of 100 health a heal of 5 gives 2. The inner max keeps the amount from turning
    // negative when health is above the maximum.
    p.HealPlayer(std::min(float(heal), std::max(missing, 0.0f)), false);
    return true;
}

}  // namespace

void QuillomarFoodPickup::Describe(Fields<QuillomarFoodPickup>& f) {
    f("hungerToRemove", &QuillomarFoodPickup::hungerToRemove)("healthToRestore", &QuillomarFoodPickup::healthToRestore);
    DescribeCommon(f);
    f.operation("PickUpItem", &QuillomarFoodPickup::PickUpItem);
}

void QuillomarFoodPickup::PickUpItem() {
    QuillomarFPSPlayer* p = FPSPlayerComponent.get();
    if (!p) return;
    // The switch, the points and the update function must all belong to the same need; Consume
    // cannot tell hunger from thirst.
    Used(Consume(*p, p->usePlayerHunger, p->hungerPoints, hungerToRemove, healthToRestore,
                 &QuillomarFPSPlayer::UpdateHunger));
}

void QuillomarDrinkPickup::Describe(Fields<QuillomarDrinkPickup>& f) {
    f("thirstToRemove", &QuillomarDrinkPickup::thirstToRemove)("healthToRestore", &QuillomarDrinkPickup::healthToRestore);
    DescribeCommon(f);
    f.operation("PickUpItem", &QuillomarDrinkPickup::PickUpItem);
}

void QuillomarDrinkPickup::PickUpItem() {
    QuillomarFPSPlayer* p = FPSPlayerComponent.get();
    if (!p) return;
    Used(Consume(*p, p->usePlayerThirst, p->thirstPoints, thirstToRemove, healthToRestore,
                 &QuillomarFPSPlayer::UpdateThirst));
}

// --- props --------------------------------------------------------------------------------

void QuillomarAppleFall::Describe(Fields<QuillomarAppleFall>& f) {
    f("myTransform", &QuillomarAppleFall::myTransform);
    f.operation("ApplyDamage", &QuillomarAppleFall::ApplyDamage);
}

void QuillomarAppleFall::Awake() { myTransform = &transform(); }

void QuillomarAppleFall::OnCollisionEnter(const Collision&) { Fall(); }

void QuillomarAppleFall::ApplyDamage(float) { Fall(); }

// Only the first hit or touch counts: gravity on means it is already falling.
void QuillomarAppleFall::Fall() {
    Rigidbody* body = GetComponent<Rigidbody>();
    // Without a rigid body there is nothing to drop, and the sound is skipped too.
    if (!body || body->useGravity) return;
    if (AudioSource* sound = GetComponent<AudioSource>()) {
        // The pitch follows the time scale so the sound slows with the game: at half speed it lies
        // between 0.375 and 0.5.
        sound->pitch = Random::Range(0.75f * Time::timeScale(), Time::timeScale());
        sound->Play();
    }
    body->useGravity = true;
    // A body hanging still may have gone to sleep, and gravity does not move it until it is woken.
    body->WakeUp();
}

void QuillomarObjRandomSpawnChance::Describe(Fields<QuillomarObjRandomSpawnChance>& f) {
    f("randomSpawnChance", &QuillomarObjRandomSpawnChance::randomSpawnChance).range(0, 1);
}

void QuillomarObjRandomSpawnChance::Start() {
    // At 0.25 about one object in four stays. At 1 none is removed, since the random value is
    // never above 1.
    if (Random::value() > randomSpawnChance) world().Destroy(&gameObject());
}

void QuillomarFenceRustle::Describe(Fields<QuillomarFenceRustle>& f) {
    f("fenceRustles", &QuillomarFenceRustle::fenceRustles)("rustleVol", &QuillomarFenceRustle::rustleVol).min(0)
     ("lastRustleTime", &QuillomarFenceRustle::lastRustleTime);
}

void QuillomarFenceRustle::OnTriggerEnter(Collider& other) {
    // The empty list has to be ruled out before a clip is picked. With lastRustleTime at its
    // default of 0, the fence also stays silent during the first second of game time.
    if (!BrushesProps(other) || fenceRustles.empty() || Time::time() - lastRustleTime <= 1) return;
    // Using the size as the upper bound relies on the integer Range leaving it out, so the last
    // index picked is size - 1.
    const Asset<AudioClip>& clip = fenceRustles[Random::Range(0, int(fenceRustles.size()))];
    QuillomarPlayAudioAtPos::PlayClipAt(clip, transform().position(), rustleVol, 1, 1, 1, 500);
    lastRustleTime = Time::time();
}

void QuillomarFoliageRustle::Describe(Fields<QuillomarFoliageRustle>& f) {
    f("rustleFx", &QuillomarFoliageRustle::rustleFx)("FootstepsComponent", &QuillomarFoliageRustle::FootstepsComponent);
}

void QuillomarFoliageRustle::Start() {
    // The footsteps component is looked up on the camera's parent. If the camera or its parent is
    // missing, the reference keeps whatever was set before.
    if (GameObject* cam = MainCamera(world()))
        if (Transform* rig = cam->transform().parent()) FootstepsComponent = rig->gameObject().GetComponent<QuillomarFootsteps>();
    const QuillomarFootsteps* steps = FootstepsComponent.get();
    // The source is created here, so the object needs none of its own. Its volume is read from the
    // footsteps once, and later changes there do not reach it.
    AudioSource* fx = gameObject().AddComponent<AudioSource>();
    fx->playOnAwake = false;
    fx->spatialBlend = 1;
    fx->volume = steps ? steps->foliageRustleVol : 1;
    fx->pitch = 1;
    // With the linear roll-off the rustle fades evenly and is silent from 10 units away.
    fx->maxDistance = 10;
    fx->rolloffMode = AudioRolloffMode::Linear;
    rustleFx = fx;
}

void QuillomarFoliageRustle::OnTriggerEnter(Collider& other) {
    const QuillomarFootsteps* steps = FootstepsComponent.get();
    AudioSource* fx = rustleFx.get();
    if (!BrushesProps(other) || !steps || !fx || steps->foliageRustles.empty()) return;
    // There is no waiting time as on the fence, and PlayOneShot lets rustles overlap when several
    // bodies enter close together.
    fx->PlayOneShot(steps->foliageRustles[Random::Range(0, int(steps->foliageRustles.size()))]);
}

}  // namespace quill
