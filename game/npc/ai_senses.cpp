// What a character does about enemies: sight and hearing, the attack routine that chases,
// turns and attacks, the paced shot, and the search run.
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"
#include "game/npc/ai.h"
#include "game/npc/npc_attack.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

namespace {

// The controller parameters set here, named once.
namespace param {
// Decides whom a character fights and runs that fight. CanSeeTarget tests hearing first and then
// sight, and leaves the outcome in shared fields such as target, targetVisible, heardPlayer,
// heardTarget and timeout, which ShouldAttack and the AttackTarget routine read. Each pass of
// AttackTarget checks that the target still counts, chooses the movement, calls CanSeeTarget, and
// then turns and shoots, runs after the target or ends the fight. AttackTarget waits for Shoot to
// finish, and attackFinished stays false in the meantime, which also makes SearchTarget do
// nothing.
const AnimatorParameterId AnimState{"AnimState"};
const AnimatorParameterId Attack{"Attack"};
}  // namespace param

// Seconds a search goes on after the last sighting or hearing.
constexpr float kSearchTime = 6;
// A calm character does not see what comes from behind this far (dot with its forward).
constexpr float kBehindDot = -0.45f;
// Seconds after a shot during which it is heard.
constexpr float kShotHeardFor = 2;
// Seconds after dropping a dragged object during which the player's shots are not heard.
constexpr float kDropQuiet = 2.5f;
}  // namespace

// --- targets ------------------------------------------------------------------------------

void QuillomarAI::TargetPlayer() {
    target = playerTransform;
    const CapsuleCollider* capsule = FPSWalker ? FPSWalker->capsule.get() : nullptr;
    // An offset above the target's origin: a capsule 2 high gives 0.5, and a capsule that has
    // shrunk gives less. Without a walker or capsule the aim is at the origin itself.
    targetEyeHeight = 0.25f * (capsule ? capsule->height : 0.0f);
}

Transform* QuillomarAI::LeanTransform() const {
    const QuillomarFPSRigidBodyWalker* walker = FPSWalker.get();
    GameObject* lean = walker ? walker->leanObj.get() : nullptr;
    return lean ? &lean->transform() : nullptr;
}

bool QuillomarAI::TargetIsPlayerOrLean() const {
    const Transform* aim = target.get();
    // The null test comes first because with neither a target nor a lean object both sides of the
    // last comparison would be null and match.
    return aim && (aim == playerTransform.get() || aim == LeanTransform());
}

bool QuillomarAI::TargetIsLiveNpc() const {
    const QuillomarAI* other = TargetAIComponent.get();
    // RagDollDie disables the brain, so a character that died that way stops counting here
    // although its object is still in the scene.
    return target && other && other->enabled();
}

bool QuillomarAI::PlayerTargetable() const {
    const Transform* player = playerTransform.get();
    if (!player || !player->gameObject().activeInHierarchy()) return false;
    // If the weapons component or its player component is absent, the player counts as alive and
    // only the active check above decides.
    const QuillomarFPSPlayer* hub = PlayerWeaponsComponent ? PlayerWeaponsComponent->FPSPlayerComponent.get() : nullptr;
    return !(hub && hub->dead());
}

// Sight counts only together with a target, while either hearing flag is enough by itself.
bool QuillomarAI::ShouldAttack() const { return (target && targetVisible) || heardPlayer || heardTarget; }

// --- sight and hearing ----------------------------------------------------------------------

void QuillomarAI::CanSeeTarget() {
    const float now = Time::time();
    // For the first second after spawnTime nothing is sensed and the fields keep their values.
    if (now < spawnTime + 1) return;
    if ((TargetAIComponent && !TargetAIComponent->enabled()) ||
        (target && !target->gameObject().activeInHierarchy()) || (TargetIsPlayerOrLean() && !PlayerTargetable())) {
        target = nullptr;
        TargetAIComponent = nullptr;
        targetVisible = false;
        heardTarget = false;
        return;
    }

    QuillomarFPSRigidBodyWalker* walker = FPSWalker.get();
    const CapsuleCollider* capsule = walker ? walker->capsule.get() : nullptr;
    Transform* player = playerTransform.get();
    // A player hidden away or dead is neither heard nor seen.
    if ((factionNum != 1 || playerAttacked) && capsule && PlayerTargetable()) {
        const Vector3 eye = transform().position() + upVec * eyeHeight;
        const float d = Distance(eye, player->position() + upVec * (0.25f * capsule->height));
        Transform* lean = LeanTransform();

        QuillomarWeaponBehavior* weapon =
            PlayerWeaponsComponent ? PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get() : nullptr;
        // Hearing is skipped by a character that has already heard the player or hunts him, and by
        // one busy with another character, so gunfire does not pull it out of that fight. With a
        // dropTime of 10, shots go unheard until 12.5.
        if (!heardPlayer && !huntPlayer && now > walker->dropTime + kDropQuiet && d < listenRange &&
            (!target || TargetIsPlayerOrLean()) && weapon) {
            WeaponBehaviorComponent = weapon;
            // A shot begun at 20 can be noticed until 22, so a character that comes within
            // listenRange at 21 still reacts to it.
            if (now < weapon->shootStartTime + kShotHeardFor && !weapon->silentShots) {
                if (lean && target.get() == lean) {
                    // The lean object's own position is the aim point, so no height is added.
                    targetEyeHeight = 0;
                    pursueTarget = true;
                } else {
                    TargetPlayer();
                    TargetAIComponent = nullptr;
                }
                timeout = now + kSearchTime;
                heardPlayer = true;
                // Leaves the sight test to the next call, which gets past this block because
                // heardPlayer is now set.
                return;
            }
        }

        if (huntPlayer) {
            TargetPlayer();
            TargetAIComponent = nullptr;
        }

        if (d < attackRangeAmt && lean) {
            const float leaning = std::abs(walker->leanAmt);
            // Aims at the lean object instead of the player's origin when he leans out at some
            // distance and the character was hit within 6 seconds or has heard him. At distance 5
            // with a lean of 0.3 the target switches; once the lean falls to 0.05 the check below
            // switches it back.
            if (d > 2 && leaning > 0.1f && target.get() == player && (now < attackedTime + 6 || heardPlayer)) {
                targetEyeHeight = 0;
                target = lean;
            }
            if ((d < 2 || leaning < 0.1f) && target.get() == lean) TargetPlayer();
        }
    }

    if (TargetIsPlayerOrLean() || TargetIsLiveNpc()) {
        Transform& aim = *target;
        const Vector3 eye = transform().position() + upVec * eyeHeight;
        targetPos = aim.position() + aim.up() * targetEyeHeight;
        targetDistance = Distance(targetPos, eye);
        targetDirection = Normalized(targetPos - eye);
        if (targetDistance > attackRangeAmt) {
            sightBlocked = true;
        } else {
            // The ray ends at the aim point, so whatever stands behind the target cannot count as
            // blocking it.
            hits = PhysicsWorld::Of(world()).RaycastAll(eye, targetDirection, targetDistance, searchMask,
                                                        QueryTriggerInteraction::UseGlobal);
            sightBlocked = false;
            // Calm means not hunting, no search still running and no hit taken in the last 6
            // seconds.
            const bool calm = !huntPlayer && timeout < now && now > attackedTime + 6;
            // A dot of -0.45 is about 117 degrees away from forward. Sprinting, or having been
            // heard, gives the player away even there. ApplyDamage reads playerIsBehind to grant
            // the backstab.
            if (calm && TargetIsPlayerOrLean() && !heardPlayer && walker && !walker->sprintActive &&
                Dot(Normalized(targetPos - eye), transform().forward()) < kBehindDot) {
                sightBlocked = true;
                playerIsBehind = true;
                targetVisible = false;
                return;
            }
            playerIsBehind = false;
            if (HitsShowTarget()) {
                pursueTarget = target.get() == LeanTransform();
                targetVisible = true;
                return;
            }
            sightBlocked = true;
            const QuillomarAI* other = TargetAIComponent.get();
            // Shoot sets attackTime 2 seconds ahead, so a target that fired at 30 is heard through
            // a wall until 32. Only the current target is heard this way, not other characters
            // nearby.
            if (other && !huntPlayer && other->attackTime > now &&
                Distance(transform().position(), other->transform().position()) < listenRange) {
                timeout = now + kSearchTime;
                heardTarget = true;
            }
        }
    }
    // Reached with no usable target, with one out of range, or with the view blocked; a sighting
    // has already returned above.
    targetVisible = false;
}

// Goes through hits in their stored order, and the first one that settles the matter decides. The
// character's own colliders are passed over, a foreign one blocks the view, and no hits at all
// means a clear line. The caller must make sure target is set.
bool QuillomarAI::HitsShowTarget() const {
    const Transform& aim = *target;
    const QuillomarFPSRigidBodyWalker* walker = FPSWalker.get();
    const bool calmAlly = factionNum == 1 && !playerAttacked;
    for (const RaycastHit& hit : hits) {
        const Collider* c = hit.collider;
        if (!c) continue;
        const bool ofTarget = c->transform().IsChildOf(aim);
        const bool ofMine = c->transform().IsChildOf(transform());
        if (!ofTarget && !ofMine) return false;
        // Stands before the ofTarget test, which could otherwise accept the player's capsule as a
        // sighting. A faction 1 character sees the player only after he has attacked it.
        if (calmAlly && walker && (c == walker->capsule.get() || c == walker->leanCol.get())) return false;
        if (ofTarget) return true;
    }
    return true;
}

// --- attack ---------------------------------------------------------------------------------

void QuillomarAI::Taunt(const std::vector<Asset<AudioClip>>& clips, float volume) {
    AudioSource* source = vocalFx.get();
    if (!source || clips.empty()) return;
    source->volume = volume;
    source->pitch = Random::Range(0.94f, 1.0f);
    source->spatialBlend = 1;
    source->clip = clips[size_t(Random::Range(0, int(clips.size())))];
    source->Play();
}

float QuillomarAI::AimError() const {
    const Vector3 eye = transform().position() + upVec * eyeHeight;
    Vector3 flat = lastVisibleTargetPosition - eye;
    // Drops the height difference, so for an upright character a target on a ledge straight ahead
    // gives an error near 0. AttackTarget has to refresh lastVisibleTargetPosition first.
    flat.y = 0;
    return Angle(transform().forward(), flat);
}

void QuillomarAI::SearchTarget(const Vector3& /*position*/) {
    if (!attackFinished) return;
    if (!TargetIsPlayerOrLean() && !TargetIsLiveNpc()) {
        // A timeout of 0 makes the search count as run out at the next check in AttackTarget.
        timeout = 0;
        damaged = false;
        return;
    }
    if (huntPlayer) return;
    speedAmt = runSpeed;
    TravelToPoint(target->position());
}

Routine QuillomarAI::AttackTarget() {
    for (;;) {
        if (Time::timeSinceLevelLoad() < 1) co_await WaitForSeconds{1};
        // A player who died or hid ends the fight (a hunter too: it runs on to where it
        // last headed and stays there).
        if (TargetIsPlayerOrLean() && !PlayerTargetable()) target = nullptr;
        // A hunter is excused from the disabled-brain test because the hunting branch below gives
        // it the player as target anyway.
        if (!target || (TargetAIComponent && !TargetAIComponent->enabled() && !huntPlayer)) {
            TargetAIComponent = nullptr;
            timeout = 0;
            heardPlayer = heardTarget = damaged = false;
            co_return;
        }
        float now = Time::time();
        // The alert sound goes first when there is one. Once tauntDelay has passed, the chance is
        // rolled again on every pass until it succeeds, since lastTauntTime moves only when a clip
        // is played.
        if (now > lastTauntTime + tauntDelay && Random::value() < tauntChance && (alertTaunt || alertSnds.empty()) &&
            !tauntSnds.empty()) {
            Taunt(tauntSnds, tauntVol);
            lastTauntTime = now;
        }
        if (!alertTaunt && !alertSnds.empty()) {
            Taunt(alertSnds, alertVol);
            lastTauntTime = now;
            alertTaunt = true;
        }

        // Taken before CanSeeTarget and used for the whole pass, even if that call changes the
        // target.
        const float dist = Distance(transform().position(), target->position());
        if (huntPlayer) {
            InitializeAnim();
            if (Transform* player = playerTransform.get()) {
                target = player;
                speedAmt = runSpeed;
                TravelToPoint(player->position());
            }
        } else {
            if (heardPlayer && TargetIsPlayerOrLean()) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(target->position());
            }
            if (heardTarget) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(target->position());
            }
            if (target && dist > attackRangeAmt) {
                target = nullptr;
                speedAmt = walkSpeed;
                co_return;
            }
        }

        Transform* lean = LeanTransform();
        // Must come before CanSeeTarget, which may clear target; here the checks above still
        // guarantee one.
        lastVisibleTargetPosition = pursueTarget && lean ? lean->position()
                                                         : target->position() + target->up() * targetEyeHeight;
        CanSeeTarget();
        now = Time::time();

        if (targetVisible) {
            timeout = now + kSearchTime;
            if (dist > shootRange) {
                if (!huntPlayer) SearchTarget(lastVisibleTargetPosition);
            } else {
                // A turn in progress is left to finish, as restarting it on every pass would keep
                // beginning it anew.
                if (!turning) {
                    StopRoutine("RotateTowards");
                    StartRoutine("RotateTowards", RotateTowards(lastVisibleTargetPosition, 20, 2, true));
                }
                speedAmt = 0;
                SetSpeed(0);
                if (NavMeshAgent* nav = agent.get()) nav->speed = 0;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            if (dist < shootRange && AimError() < shootAngle) {
                if (attackFinished) {
                    co_await Shoot();
                    if (animInit) co_await NextFrame{};
                    else co_await WaitForSeconds{0.3f};
                    // Starts again from the top because the target may have died or vanished while
                    // the shot was awaited.
                    continue;
                }
                speedAmt = 0;
                SetSpeed(0);
                if (NavMeshAgent* nav = agent.get()) nav->setStopped(true);
            }
        } else if (!huntPlayer && attackFinished) {
            // A target last seen at 100 is searched for until 106; then the flags are cleared and
            // the character stops. Clearing alertTaunt lets the alert sound play again in the next
            // fight.
            if (timeout <= now) {
                heardPlayer = heardTarget = alertTaunt = false;
                speedAmt = 0;
                SetSpeed(0);
                if (NavMeshAgent* nav = agent.get()) nav->setStopped(true);
                target = nullptr;
                co_return;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            SetSpeed(runSpeed);
            SearchTarget(lastVisibleTargetPosition);
        }
        if (animInit) co_await NextFrame{};
        else co_await WaitForSeconds{0.3f};
    }
}

Routine QuillomarAI::Shoot() {
    // Becomes true again only at the end of this routine, so stopping it during either wait leaves
    // the flag false.
    attackFinished = false;
    speedAmt = 0;
    SetSpeed(0);
    if (NavMeshAgent* nav = agent.get()) nav->setStopped(true);
    if (Animator* anim = AnimatorComponent.get()) {
        anim->SetInteger(param::AnimState, 3);
        anim->SetTrigger(param::Attack);
    }
    co_await WaitForSeconds{delayShootTime};
    if (QuillomarNPCAttack* attack = NPCAttackComponent.get()) attack->Fire();
    if (cancelAttackTaunt && vocalFx) vocalFx->Stop();
    attackTime = Time::time() + 2;
    // With delayShootTime 0.3 and shotDuration 0.5, the shot comes at 0.3 and this wait lasts 0.8
    // to 1.55, so the next attack can start 1.1 to 1.85 seconds after this one began.
    co_await WaitForSeconds{delayShootTime + Random::Range(shotDuration, shotDuration + 0.75f)};
    attackFinished = true;
    if (Animator* anim = AnimatorComponent.get()) anim->SetInteger(param::AnimState, 0);
}

}  // namespace quill
