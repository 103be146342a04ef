// The one hand-over of a player's hit (shot, swing or arrow) to what was hit.
#include "game/weapons/damage_receivers.h"

#include "engine/core/game_object.h"

namespace quill {

// Turns one player hit into ApplyDamage calls on the receivers found on the struck object. The
// layer decides which kinds are looked up, and the result is true only if at least one receiver
// was called.
bool DamageByLayer(GameObject& target, float damage, const Vector3& attackDir, const Vector3& attackerPos,
                   Transform* attacker) {
    bool hit = false;
    switch (target.layer()) {
        case 13:
            if (auto* character = target.GetComponent<CharacterDamageReceiver>();
                character && character->DamageAIEnabled())
                character->ApplyDamage(damage, attackDir, attackerPos, attacker, true, false, nullptr, 0), hit = true;
            // Tested apart from the whole character, so an object carrying both receivers gets
            // both calls, each behind its own enabled check.
            if (auto* part = target.GetComponent<LocationDamageReceiver>(); part && part->DamageAIEnabled())
                part->ApplyDamage(damage, attackDir, attackerPos, attacker, true, false), hit = true;
            break;
        case 1:
            for (auto* prop : target.GetComponents<PropDamageReceiver>())
                if (prop->damageKind() == PropDamageReceiver::Kind::Breakable) {
                    prop->ApplyDamage(damage);
                    hit = true;
                    // Leaves only the loop, so a single breakable takes the hit.
                    break;
                }
            break;
        case 0: {
            const auto props = target.GetComponents<PropDamageReceiver>();
            // Fruit does not use up the hit: one prop of another kind can still take it below.
            for (auto* prop : props)
                if (prop->damageKind() == PropDamageReceiver::Kind::AppleFall) prop->ApplyDamage(damage), hit = true;
            PropDamageReceiver* first = nullptr;
            // The outer loop runs over kinds, so priority beats component order: a mine listed
            // before a breakable still loses to it.
            for (const auto kind : {PropDamageReceiver::Kind::Breakable, PropDamageReceiver::Kind::Explosive,
                                    PropDamageReceiver::Kind::Mine}) {
                for (auto* prop : props)
                    if (!first && prop->damageKind() == kind) first = prop;
            }
            if (first) first->ApplyDamage(damage), hit = true;
            break;
        }
        default: break;
    }
    return hit;
}

}  // namespace quill
