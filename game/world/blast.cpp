/*
 * Applies a blast to one target at a time, with the damage routed by the target's layer and the
 * push kept separate, so a caller wanting both effects calls both functions.
 */
#include "game/world/blast.h"

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "game/player_state/fps_player.h"

namespace quill {

namespace {

constexpr int kPropLayer = 0, kPlayerLayer = 11, kNpcLayer = 13;
constexpr float kLift = 3;

}  // namespace

void HurtByBlast(GameObject& target, const Blast& blast) {
    switch (target.layer()) {
        case kNpcLayer:
            // An object carrying both receivers takes the damage on each.
            if (auto* character = target.GetComponent<CharacterDamageReceiver>())
                character->ApplyDamage(blast.damage, Vector3(0), blast.centre, blast.attacker, false, true, nullptr, 0);
            if (auto* part = target.GetComponent<LocationDamageReceiver>())
                part->ApplyDamage(blast.damage, Vector3(0), blast.centre, blast.attacker, false, true);
            break;
        case kPlayerLayer: {
            QuillomarFPSPlayer* player = target.GetComponentInParent<QuillomarFPSPlayer>();
            // The body part hit may not sit below the hub, so the blast brings its own reference.
            if (!player) player = blast.player;
            if (player) player->ApplyDamage(blast.damage, nullptr, false);
            break;
        }
        case kPropLayer: {
            const auto props = target.GetComponents<PropDamageReceiver>();
            // The order of kinds outranks the order of components, and the return leaves one
            // receiver hurt per blast.
            for (const auto kind : blast.propOrder)
                for (PropDamageReceiver* prop : props)
                    if (prop->damageKind() == kind) {
                        prop->ApplyDamage(blast.damage);
                        return;
                    }
            break;
        }
        default: break;
    }
}

void PushByBlast(GameObject& target, const Vector3& centre, float force, float radius) {
    // Multiplying by mass cancels it out of the impulse: before fall-off, force 5 gives light and
    // heavy bodies the same speed change.
    if (Rigidbody* body = target.GetComponent<Rigidbody>())
        body->AddExplosionForce(force * body->mass, centre, radius, kLift, ForceMode::Impulse);
}

}  // namespace quill
