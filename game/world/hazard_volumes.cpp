// Burning zones, deadly drops and the elevator's crush space.
#include "game/world/hazard_volumes.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/player/camera_control.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/damage_receivers.h"
#include "game/weapons/object_pool.h"

namespace quill {

namespace {

constexpr int kNpcLayer = 13;

// The hub of a collider tagged as the player: on its object or the body above it.
QuillomarFPSPlayer* PlayerOf(const Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return nullptr;
    if (auto* hub = other.GetComponent<QuillomarFPSPlayer>()) return hub;
    return other.gameObject().GetComponentInParent<QuillomarFPSPlayer>();
}

// More than the player can ever have: a kill whatever the health.
void Kill(QuillomarFPSPlayer& player) { player.ApplyDamage(player.maximumHitPoints + 1, nullptr, false); }

}  // namespace

// --- damage zone ---------------------------------------------------------------------------

void QuillomarDamageZone::Describe(Fields<QuillomarDamageZone>& f) {
    using Z = QuillomarDamageZone;
    f("damage", &Z::damage)("NpcDamage", &Z::NpcDamage)("delay", &Z::delay).min(0)("damageTime", &Z::damageTime)
     ("FPSPlayerComponent", &Z::FPSPlayerComponent);
}

void QuillomarDamageZone::Start() {
    if (FPSPlayerComponent) return;
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world()); control && control->playerObj)
        FPSPlayerComponent = control->playerObj->GetComponent<QuillomarFPSPlayer>();
}

void QuillomarDamageZone::OnTriggerStay(Collider& other) {
    GameObject& touching = other.gameObject();
    const float now = Time::time();
    if (touching.CompareTag("Player") && now > damageTime) {
        QuillomarFPSPlayer* player = FPSPlayerComponent.get();
        if (!player) player = PlayerOf(other);
        if (player) {
            player->ApplyDamage(damage, nullptr, false);
            damageTime = now + delay;
        }
    }
    // A zero hit would still wake the character's reactions to being hurt.
    if (touching.layer() == kNpcLayer && NpcDamage > 0)
        if (auto* part = touching.GetComponent<LocationDamageReceiver>())
            part->ApplyDamage(NpcDamage, Vector3(0), transform().position(), nullptr, false, false);
}

// --- instant death -------------------------------------------------------------------------

void QuillomarInstantDeathCollider::Describe(Fields<QuillomarInstantDeathCollider>& f) {
    f("killInvulnerable", &QuillomarInstantDeathCollider::killInvulnerable);
}

void QuillomarInstantDeathCollider::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag("Player")) {
        if (QuillomarFPSPlayer* player = PlayerOf(other)) {
            if (killInvulnerable) player->invulnerable = false;
            Kill(*player);
        }
        return;
    }
    // A loose prop falls out of the world: the whole body goes, not the one collider.
    if (Rigidbody* body = other.attachedRigidbody()) body->gameObject().SetActive(false);
}

// --- elevator crush ------------------------------------------------------------------------

void QuillomarElevatorCrushCollider::Describe(Fields<QuillomarElevatorCrushCollider>& f) {
    using C = QuillomarElevatorCrushCollider;
    f("squishSnd", &C::squishSnd)("fxPlayed", &C::fxPlayed)("crushTime", &C::crushTime);
}

void QuillomarElevatorCrushCollider::OnTriggerEnter(Collider& other) {
    QuillomarFPSPlayer* player = PlayerOf(other);
    if (!player || fxPlayed) return;
    Kill(*player);
    if (squishSnd) QuillomarPlayAudioAtPos::PlayClipAt(squishSnd, player->transform().position(), 0.75f, 1, 1, 1, 500);
    crushTime = Time::time();
    fxPlayed = true;
}

void QuillomarElevatorCrushCollider::OnTriggerExit(Collider& other) {
    if (other.gameObject().CompareTag("Player") && Time::time() - crushTime > 1) fxPlayed = false;
}

}  // namespace quill
