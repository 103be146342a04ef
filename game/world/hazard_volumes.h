// Trigger volumes that hurt: a zone that burns the player at intervals and characters'
// body parts every physics step, a drop that kills the player and swallows loose props, and
// the space under an elevator that crushes the player.
#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace quill {

class AudioClip;
class QuillomarFPSPlayer;

class QuillomarDamageZone : public Component {
public:
    float damage = 1;        // to the player per delay
    float NpcDamage = 0;     // to a character's body part per physics step
    float delay = 1.75f;     // seconds between two hits on the player
    float damageTime = 0;    // game time the player can be hurt again
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;

    static void Describe(Fields<QuillomarDamageZone>& f);
    void Start() override;
    void OnTriggerStay(Collider& other) override;
};

class QuillomarInstantDeathCollider : public Component {
public:
    bool killInvulnerable = true;  // kills a player who is invulnerable too

    static void Describe(Fields<QuillomarInstantDeathCollider>& f);
    void OnTriggerEnter(Collider& other) override;
};

class QuillomarElevatorCrushCollider : public Component {
public:
    Asset<AudioClip> squishSnd;
    bool fxPlayed = false;  // crushed, and not out of the volume for long enough yet
    float crushTime = 0;

    static void Describe(Fields<QuillomarElevatorCrushCollider>& f);
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace quill
