// Health, provocation, backstabs, rag-doll and swap deaths, the dropped gun and body removal.
#include "game/npc/character_damage.h"

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"
#include "game/npc/ai.h"
#include "game/npc/npc_attack.h"
#include "game/npc/npc_registry.h"
#include "game/npc/npc_spawner.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/pickups.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Takes a character from its first wound to the removal of its body. ApplyDamage lowers hitPoints,
// may turn the brain on the attacker through Provoke, and stores the hit's direction and origin
// for the push that follows a death. With fewer than two rigid bodies, death goes through Die,
// which swaps in deadReplacement if one is set; otherwise RagDollDie raises ragdollActive. Update
// checks that flag against ragdollState and frees or freezes the bodies once per change, so
// clearing ragdollActive brings the animated model back. Both deaths pass the stay time to a
// QuillomarRemoveBody, if there is one.
int QuillomarCharacterDamage::DeadNumber = 0;

namespace {
// Below this share of full health a hit turns the character on its attacker.
constexpr float kProvokedBelow = 0.65f;
// A backstab with a blade takes this many times the damage.
constexpr float kBackstabFactor = 32;

}  // namespace

void StartBulletTime(QuillomarAI* brain, float duration) {
    GameObject* player = brain ? brain->playerObj.get() : nullptr;
    QuillomarFPSPlayer* hub = player ? player->GetComponent<QuillomarFPSPlayer>() : nullptr;
    // Runs on the player's component, so stopping the dying character's routines does not cut it
    // short.
    if (hub) hub->StartRoutine("ActivateBulletTime", hub->ActivateBulletTime(duration));
}

void CopyTransformsRecurse(const Transform& src, Transform& dst) {
    // The parent is placed before its children, because moving it afterwards would carry them out
    // of the pose just given.
    dst.setPositionAndRotation(src.position(), src.rotation());
    for (size_t i = 0; i < dst.childCount(); ++i) {
        Transform& child = *dst.GetChild(i);
        // A child with no namesake in src keeps its pose relative to its parent, and nothing below
        // it is visited.
        if (Transform* match = src.Find(child.gameObject().name)) CopyTransformsRecurse(*match, child);
    }
}

// --- body remover -------------------------------------------------------------------------

void QuillomarRemoveBody::Describe(Fields<QuillomarRemoveBody>& f) {
    using R = QuillomarRemoveBody;
    f("startTime", &R::startTime)("bodyStayTime", &R::bodyStayTime)("GunPickup", &R::GunPickup);
}

void QuillomarRemoveBody::Start() { startTime = Time::time(); }

void QuillomarRemoveBody::FixedUpdate() {
    // With a startTime of 40 and a stay of 15, the body goes at the first fixed step after 55.
    if (Time::time() <= startTime + bodyStayTime) return;
    // Detached with its world pose kept; as a child it would be destroyed along with the body.
    if (GameObject* gun = GunPickup.get()) gun->transform().SetParent(nullptr, true);
    FreePickupMarksAndArrows(gameObject());
    world().Destroy(&gameObject());
    // Keeps a later step from repeating the removal.
    setEnabled(false);
}

// --- character damage ---------------------------------------------------------------------

void QuillomarCharacterDamage::Describe(Fields<QuillomarCharacterDamage>& f) {
    using D = QuillomarCharacterDamage;
    f("onDie", &D::onDie)("AIComponent", &D::AIComponent)("RemoveBodyComponent", &D::RemoveBodyComponent)
     ("hitPoints", &D::hitPoints)("initialHitPoints", &D::initialHitPoints)("attackForce", &D::attackForce)
     ("gunItem", &D::gunItem)("gunObj", &D::gunObj)("gunInst", &D::gunInst)("gunItemRotation", &D::gunItemRotation)
     ("bodies", &D::bodies)("ragdollActive", &D::ragdollActive)("ragdollState", &D::ragdollState)
     ("deadReplacement", &D::deadReplacement)("dead", &D::dead)("dieSound", &D::dieSound)("notParent", &D::notParent)
     ("removeBody", &D::removeBody)("bodyStayTime", &D::bodyStayTime).min(0)("gunStayTime", &D::gunStayTime)
     ("sloMoDeathChance", &D::sloMoDeathChance)("sloMoBackstab", &D::sloMoBackstab)
     ("sloMoDeathTime", &D::sloMoDeathTime)("sloMoBackstabTime", &D::sloMoBackstabTime)
     ("attackerPos2", &D::attackerPos2)("attackDir2", &D::attackDir2)("myTransform", &D::myTransform)
     ("explosionCheck", &D::explosionCheck)("raymask", &D::raymask);
    f.operation("Die", &D::Die);
}

void QuillomarCharacterDamage::OnEnable() {
    myTransform = &transform();
    RemoveBodyComponent = GetComponent<QuillomarRemoveBody>();
    // The remover must not count down while the character lives.
    if (removeBody && RemoveBodyComponent) RemoveBodyComponent->setEnabled(false);
    if (!AIComponent) AIComponent = GetComponent<QuillomarAI>();
    // Whatever health the character has on enabling counts as full. If hitPoints is changed later,
    // the provocation share is still measured against this value.
    initialHitPoints = hitPoints;
    // Enabling again would otherwise list the bodies twice, and their number decides how the
    // character dies.
    bodies.clear();
    for (Rigidbody* body : gameObject().GetComponentsInChildren<Rigidbody>(true)) bodies.emplace_back(body);
}

bool QuillomarCharacterDamage::DamageAIEnabled() const {
    const QuillomarAI* brain = AIComponent.get();
    return brain && brain->enabled();
}

// The caller must have checked both AIComponent and attacker. A refused provocation leaves damaged
// false, so the next hit tries again.
void QuillomarCharacterDamage::Provoke(Transform* attacker, bool isPlayer) {
    QuillomarAI& brain = *AIComponent;
    if (isPlayer) {
        if (brain.ignoreFriendlyFire) return;
        brain.TargetPlayer();
        brain.TargetAIComponent = nullptr;
        // This is what lets a faction 1 character hear and see the player in CanSeeTarget.
        brain.playerAttacked = true;
        brain.damaged = true;
        return;
    }
    QuillomarAI* other = attacker->gameObject().GetComponent<QuillomarAI>();
    // An attacker without a brain, or of the same faction, does not become a target.
    if (!other || other->factionNum == brain.factionNum) return;
    brain.target = attacker;
    brain.TargetAIComponent = other;
    brain.targetEyeHeight = other->eyeHeight;
    brain.damaged = true;
}

void QuillomarCharacterDamage::ApplyDamage(float damage, const Vector3& attackDir, const Vector3& attackerPos,
                                           Transform* attacker, bool isPlayer, bool isExplosion, Rigidbody* hitBody,
                                           float bodyForce) {
    // Further hits on a dead character end here, so they cannot set off the death steps a second
    // time.
    if (hitPoints <= 0) return;
    QuillomarAI* brain = AIComponent.get();
    // Uses the health from before this hit. At 100 of 100 a hit for 50 provokes nothing, as the
    // share is still 1; the next hit sees 0.5 and does.
    if (brain && !brain->damaged && !brain->huntPlayer && hitPoints / initialHitPoints < kProvokedBelow && attacker &&
        !isExplosion)
        Provoke(attacker, isPlayer);

    // Tests the plain damage first, so a blow that kills without the backstab factor skips the
    // backstab and its slow motion.
    if (hitPoints - damage > 0) {
        const QuillomarPlayerWeapons* weapons = brain ? brain->PlayerWeaponsComponent.get() : nullptr;
        const QuillomarWeaponBehavior* held = weapons ? weapons->CurrentWeaponBehaviorComponent.get() : nullptr;
        const bool blade = held && (held->meleeSwingDelay > 0 || held->meleeActive);
        if (brain && brain->playerIsBehind && blade) {
            // May go below zero, which counts as death below: from 100, a damage of 3 costs 96 and
            // leaves 4, while a damage of 4 costs 128 and kills.
            hitPoints -= kBackstabFactor * damage;
            if (sloMoBackstab) StartBulletTime(brain, sloMoBackstabTime);
        } else {
            hitPoints -= damage;
        }
    } else {
        hitPoints = 0;
    }

    // Stored before the death steps, because Die and PushRagdoll take the direction and origin of
    // their push from these fields.
    attackDir2 = attackDir;
    attackerPos2 = attackerPos;
    explosionCheck = isExplosion;
    // For the next 6 seconds CanSeeTarget does not treat the character as calm, so nobody can stay
    // unseen behind it.
    if (brain) brain->attackedTime = Time::time();
    if (hitPoints > 0) return;

    ++DeadNumber;
    const std::vector<UICall> calls = onDie;  // a call may change the list
    for (const UICall& call : calls) call.Invoke();
    if (brain && brain->vocalFx) brain->vocalFx->Stop();
    // Only the player's kills can slow time; a chance of 0.25 does so for about one in four.
    if (isPlayer && sloMoDeathChance >= Random::value()) StartBulletTime(brain, sloMoDeathTime);
    if (bodies.size() < 2) Die();
    else if (!ragdollActive) RagDollDie(hitBody, bodyForce);
}

void QuillomarCharacterDamage::AnnounceDeath() {
    if (dieSound) QuillomarPlayAudioAtPos::PlayClipAt(dieSound, transform().position(), 1, 1, 1, 1, 500);
    QuillomarAI* brain = AIComponent.get();
    if (!brain) return;
    if (QuillomarNPCRegistry* registry = brain->NPCRegistryComponent.get()) registry->UnregisterNPC(brain);
    // Only a character marked as spawned is taken off the spawner's list.
    if (QuillomarNPCSpawner* spawner = brain->NPCSpawnerComponent.get(); spawner && brain->spawned)
        spawner->UnregisterSpawnedNPC(brain);
}

void QuillomarCharacterDamage::HandOverRemover(QuillomarRemoveBody* remover) {
    if (!remover) return;
    // Without removeBody the remover stays off and the body is left lying.
    remover->setEnabled(removeBody);
    if (removeBody) remover->bodyStayTime = bodyStayTime;
}

// Can also be called without ApplyDamage; the push then uses the last stored hit, or zeros if
// there was none.
void QuillomarCharacterDamage::Die() {
    AnnounceDeath();
    QuillomarAI* brain = AIComponent.get();
    if (brain) {
        if (NavMeshAgent* nav = brain->agent.get()) nav->setStopped(true);
        brain->StopAllRoutines();
    }
    GameObject* replacement = deadReplacement.get();
    if (!replacement) return;  // stays where it fell, its brain halted

    // Done while the arrows are still children of this object, which is destroyed further down.
    for (QuillomarArrowObject* arrow : gameObject().GetComponentsInChildren<QuillomarArrowObject>(true)) arrow->Drop();
    const Vector3 here = transform().position();
    GameObject* body = world().Instantiate(*replacement, here, transform().rotation());
    dead = &body->transform();
    // From here on the field means the new body's remover, since the old one goes away with this
    // object. It may be null, which HandOverRemover accepts.
    RemoveBodyComponent = body->GetComponent<QuillomarRemoveBody>();
    CopyTransformsRecurse(transform(), body->transform());

    PhysicsWorld& physics = PhysicsWorld::Of(world());
    // The player's capsule ignores the new body's colliders, so the corpse cannot block or push
    // him.
    const QuillomarFPSRigidBodyWalker* walker = brain ? brain->FPSWalker.get() : nullptr;
    if (CapsuleCollider* capsule = walker ? walker->capsule.get() : nullptr)
        for (Collider* c : body->GetComponentsInChildren<Collider>(true)) physics.IgnoreCollision(*c, *capsule, true);

    // The body was created and posed just now; without this the cast could test its colliders at
    // outdated places.
    physics.SyncTransforms();
    RaycastHit hit;
    // Repeats the path of the hit with a sphere of radius 0.2 to find the part it struck, so that
    // this part alone takes the push.
    if (physics.SphereCast(attackerPos2, 0.2f, attackDir2, &hit, 750, raymask, QueryTriggerInteraction::UseGlobal) &&
        hit.rigidbody && attackDir2.x != 0) {
        hit.rigidbody->AddForce(attackDir2 * 10.0f, ForceMode::Impulse);
    } else {
        // Lowering the origin gives the push an upward share: a blast 2.5 away at the same height
        // throws the parts up at 45 degrees.
        const Vector3 blastFrom = attackerPos2 - 2.5f * vec3::up;
        for (Rigidbody* part : body->GetComponentsInChildren<Rigidbody>(true)) {
            if (!explosionCheck) {
                if (part->gameObject().name == "Chest")
                    part->AddForce(Normalized(here - attackerPos2) * 10.0f, ForceMode::Impulse);
            } else {
                // Each part draws its own strength, so the parts do not all fly off alike.
                part->AddForce(Normalized(here - blastFrom) * Random::Range(4.5f, 7.5f), ForceMode::Impulse);
            }
        }
    }
    HandOverRemover(RemoveBodyComponent.get());
    GameObject* gone = &gameObject();
    // Destroying the parent takes this object with it; with no parent, only this object goes.
    if (notParent && transform().parent()) gone = &transform().parent()->gameObject();
    world().Destroy(gone);
}

void QuillomarCharacterDamage::RagDollDie(Rigidbody* hitBody, float /*bodyForce*/) {
    AnnounceDeath();
    QuillomarAI* brain = AIComponent.get();
    if (brain && brain->AnimatorComponent) brain->AnimatorComponent->setEnabled(false);
    // The bodies are still kinematic at this point; Update frees them and drops the gun when it
    // next runs.
    ragdollActive = true;
    if (QuillomarNPCAttack* attack = brain ? brain->NPCAttackComponent.get() : nullptr) {
        attack->HideMuzzleFlash();
        attack->setEnabled(false);
    }
    if (brain) {
        brain->StopAllRoutines();
        if (NavMeshAgent* nav = brain->agent.get()) nav->setEnabled(false);
        brain->setEnabled(false);
    }
    // Started on this component, so stopping the brain's routines above does not affect it.
    StartRoutine("PushRagdoll", PushRagdoll(hitBody));
    HandOverRemover(RemoveBodyComponent.get());
}

Routine QuillomarCharacterDamage::PushRagdoll(Ref<Rigidbody> hitBody) {
    // Gives Update the chance to free the bodies first, because an impulse does not move a
    // kinematic body.
    co_await WaitForSeconds{0.02f};
    const Vector3 here = transform().position();
    if (explosionCheck) {
        const Vector3 blastFrom = attackerPos2 - 2.5f * vec3::up;
        for (const Ref<Rigidbody>& body : bodies)
            if (Rigidbody* part = body.get())
                part->AddForce(Normalized(here - blastFrom) * Random::Range(2.5f, 4.5f), ForceMode::Impulse);
    } else if (Rigidbody* part = hitBody.get()) {
        part->AddForce(attackForce * attackDir2, ForceMode::Impulse);
    }
}

void QuillomarCharacterDamage::IgnoreOwnColliders(Collider& other) {
    const QuillomarAI* brain = AIComponent.get();
    if (!brain) return;
    PhysicsWorld& physics = PhysicsWorld::Of(world());
    // The mine != &other test lets callers pass one of the character's own colliders, which is
    // never paired with itself.
    for (const Ref<Collider>& c : brain->colliders)
        if (Collider* mine = c.get(); mine && mine != &other) physics.IgnoreCollision(*mine, other, true);
}

void QuillomarCharacterDamage::DropGun() {
    Transform* hand = gunObj.get();
    if (!hand) return;
    // The model in the hand is hidden even when there is no pickup to drop.
    hand->gameObject().SetActive(false);
    if (!gunItem) return;
    GameObject* pickup = world().Instantiate(*gunItem, hand->position(), hand->rotation());
    gunInst = pickup;
    // The pickup appears at the hand, among the character's own colliders, which would otherwise
    // push it away.
    if (Collider* c = pickup->GetComponentInChildren<Collider>()) IgnoreOwnColliders(*c);
    pickup->transform().Rotate(gunItemRotation, Space::Self);
    pickup->transform().setPosition(pickup->transform().position() + transform().forward() * 0.45f);
    // The timer runs on the pickup, so it does not depend on this character still existing.
    if (gunStayTime > 0)
        if (QuillomarWeaponPickup* weapon = pickup->GetComponent<QuillomarWeaponPickup>())
            weapon->StartRoutine("DestroyWeapon", weapon->DestroyWeapon(gunStayTime));
}

void QuillomarCharacterDamage::Update() {
    if (bodies.size() < 2) return;
    QuillomarAI* brain = AIComponent.get();
    Animator* animator = brain ? brain->AnimatorComponent.get() : nullptr;
    if (!ragdollActive) {
        // ragdollState starts false, so the first Update puts the model in its animated state and
        // later ones return here.
        if (ragdollState) return;
        for (const Ref<Rigidbody>& body : bodies)
            if (Rigidbody* part = body.get()) part->isKinematic = true;
        if (animator) animator->setEnabled(true);
        if (Transform* hand = gunObj.get()) hand->gameObject().SetActive(true);
        // When a rag doll is brought back to life, the gun is in its hand again, so the dropped
        // one is removed.
        if (GameObject* left = gunInst.get()) world().Destroy(left);
        gunInst = nullptr;
        ragdollState = true;
        return;
    }
    if (!ragdollState) return;
    if (animator) animator->setEnabled(false);
    GameObject* player = brain ? brain->playerObj.get() : nullptr;
    const QuillomarFPSRigidBodyWalker* walker = brain ? brain->FPSWalker.get() : nullptr;
    if (player && player->activeInHierarchy() && walker && walker->capsule) IgnoreOwnColliders(*walker->capsule);
    // The parts overlap at the joints; loose, they must not push each other apart.
    if (brain)
        for (const Ref<Collider>& c : brain->colliders)
            if (Collider* part = c.get()) IgnoreOwnColliders(*part);
    for (const Ref<Rigidbody>& body : bodies)
        if (Rigidbody* part = body.get()) {
            part->isKinematic = false;
            part->WakeUp();
        }
    DropGun();
    // Set last, so the release of the bodies and the gun drop happen once per death.
    ragdollState = false;
}

}  // namespace quill
