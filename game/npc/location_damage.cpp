// Body parts: per-part damage, the head shot, and walking through the dead after touching them.
#include "game/npc/location_damage.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "game/npc/ai.h"
#include "game/npc/character_damage.h"
#include "game/weapons/object_pool.h"

namespace quill {

namespace {
// Farther than this the head shot is not announced.
constexpr float kHeadShotRange = 15;
}  // namespace

// A hit on one collider of a character is passed on to the character's shared damage component,
// found through AIComponent. ApplyDamage hands over the hit first and then reads the hit points
// that are left, which decide about the head-shot sound and slow motion. OnEnable caches the body
// that goes along with the hit and rearms the one-time sound. OnCollisionEnter works apart from
// damage and only changes which pairs of colliders touch.
void QuillomarLocationDamage::Describe(Fields<QuillomarLocationDamage>& f) {
    using L = QuillomarLocationDamage;
    f("AIComponent", &L::AIComponent)("damageMultiplier", &L::damageMultiplier)("damageForce", &L::damageForce)
     ("headShot", &L::headShot)("headShotState", &L::headShotState)("sloMoKillChance", &L::sloMoKillChance)
     ("sloMoTime", &L::sloMoTime)("myTransform", &L::myTransform)("thisRigidBody", &L::thisRigidBody);
}

void QuillomarLocationDamage::OnEnable() {
    myTransform = &transform();
    thisRigidBody = GetComponent<Rigidbody>();
    headShotState = false;
}

bool QuillomarLocationDamage::DamageAIEnabled() const {
    const QuillomarAI* brain = AIComponent.get();
    return brain && brain->enabled();
}

void QuillomarLocationDamage::ApplyDamage(float damage, const Vector3& attackDir, const Vector3& attackerPos,
                                          Transform* attacker, bool isPlayer, bool isExplosion) {
    QuillomarAI* brain = AIComponent.get();
    QuillomarCharacterDamage* character = brain ? brain->CharacterDamageComponent.get() : nullptr;
    if (!character) {
        Log::Once(LogLevel::Warning, kBodyPartWithoutBrainMessage);
        return;
    }
    // Other sources go through unscaled and return here, so they never reach the head-shot branch.
    if (!isPlayer) {
        character->ApplyDamage(damage, attackDir, attackerPos, attacker, false, isExplosion, thisRigidBody.get(),
                               damageForce);
        return;
    }
    // With a multiplier of 3, a player's hit of 10 arrives as 30.
    character->ApplyDamage(damageMultiplier * damage, attackDir, attackerPos, attacker, true, isExplosion,
                           thisRigidBody.get(), damageForce);
    // The hit points are read after the call above, so they include this hit. headShotState keeps
    // further hits on the dead character from repeating the sound.
    if (headShot && !headShotState && character->hitPoints <= 0 &&
        Distance(transform().position(), attackerPos) < kHeadShotRange && !isExplosion) {
        QuillomarPlayAudioAtPos::PlayClipAt(headShot, transform().position(), 0.6f, 0, 1, 1, 500);
        // With a chance of 0.25, a draw of 0.2 starts slow motion and a draw of 0.3 does not.
        if (sloMoKillChance >= Random::value()) StartBulletTime(brain, sloMoTime);
        headShotState = true;
    }
}

void QuillomarLocationDamage::OnCollisionEnter(const Collision& collision) {
    const QuillomarAI* brain = AIComponent.get();
    if (!brain || !brain->enabled() || !collision.collider) return;
    const auto* other = collision.collider->gameObject().GetComponent<QuillomarLocationDamage>();
    // The other character's brain must be disabled, so two characters with enabled brains keep
    // blocking each other.
    if (!other || !other->AIComponent || other->AIComponent->enabled()) return;
    // Only this pair of colliders is ignored; other parts do the same on their own first touch.
    if (Collider* mine = GetComponent<Collider>())
        PhysicsWorld::Of(world()).IgnoreCollision(*collision.collider, *mine, true);
}

}  // namespace quill
