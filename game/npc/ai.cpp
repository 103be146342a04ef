// The character's brain: routines that hand over to each other every 0.3 s.
#include "game/npc/ai.h"

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"
#include "game/npc/character_damage.h"
#include "game/npc/npc_attack.h"
#include "game/npc/npc_registry.h"
#include "game/npc/npc_spawner.h"
#include "game/npc/waypoint_group.h"
#include "game/player/camera_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

namespace {

// The controller parameters set here, named once.
namespace param {
// Receives three values in SetSpeed: 0 for standing, 1 for moving at up to walkSpeed, 2 for
// anything faster.
const AnimatorParameterId AnimState{"AnimState"};
}  // namespace param

// Layers 0, 10, 11, 13 and 20: the world, sight blockers, the player, characters, the lean collider.
constexpr uint32_t kSearchMask = (1u << 0) | (1u << 10) | (1u << 11) | (1u << 13) | (1u << 20);
// 1 + 1024 + 2048 + 8192 + 1048576 = 1059841. Changing a layer above stops the build here until
// this number is changed too.
static_assert(kSearchMask == 1059841u);

// Adds a new component on each call, so the caller has to check that it does not hold a source
// already.
AudioSource* MakeSource(GameObject& owner, float volume) {
    auto* s = owner.AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->volume = volume;
    s->spatialBlend = 1;
    s->pitch = 1;
    s->maxDistance = 10;
    s->rolloffMode = AudioRolloffMode::Linear;
    return s;
}
}  // namespace

// Ties each stored name to its member. A limit such as range or above belongs to the field just
// before it, so a new entry must not be put between the two. PlayerWeaponsComponent,
// WeaponBehaviorComponent and hits are not listed.
void QuillomarAI::Describe(Fields<QuillomarAI>& f) {
    using A = QuillomarAI;
    f("spawned", &A::spawned)("playerObj", &A::playerObj)("playerTransform", &A::playerTransform)
     ("NPCMgrObj", &A::NPCMgrObj)("NPCRegistryComponent", &A::NPCRegistryComponent)("FPSWalker", &A::FPSWalker)
     ("NPCAttackComponent", &A::NPCAttackComponent)("CharacterDamageComponent", &A::CharacterDamageComponent)
     ("NPCSpawnerComponent", &A::NPCSpawnerComponent)
     ("TargetAIComponent", &A::TargetAIComponent)("agent", &A::agent)("colliders", &A::colliders)
     ("AnimatorComponent", &A::AnimatorComponent)("objectWithAnims", &A::objectWithAnims)
     ("myTransform", &A::myTransform)("waypointGroup", &A::waypointGroup)("curWayPoint", &A::curWayPoint)
     ("vocalFx", &A::vocalFx)("footstepsFx", &A::footstepsFx)
     ("randomSpawnChance", &A::randomSpawnChance).range(0, 1)
     ("runSpeed", &A::runSpeed).min(0)("walkSpeed", &A::walkSpeed).min(0)
     ("factionNum", &A::factionNum)("ignoreFriendlyFire", &A::ignoreFriendlyFire)("huntPlayer", &A::huntPlayer)
     ("patrolOnce", &A::patrolOnce)("walkOnPatrol", &A::walkOnPatrol)("firstWaypoint", &A::firstWaypoint)
     ("standWatch", &A::standWatch)("followOnUse", &A::followOnUse)("leadPlayer", &A::leadPlayer)
     ("pickNextDestDist", &A::pickNextDestDist).above(0)("vocalVol", &A::vocalVol).softRange(0, 1)
     ("stayFx1", &A::stayFx1)("stayFx2", &A::stayFx2)("followFx1", &A::followFx1)("followFx2", &A::followFx2)
     ("moveToFx1", &A::moveToFx1)("moveToFx2", &A::moveToFx2)("jokeFx", &A::jokeFx)("jokeFx2", &A::jokeFx2)
     ("jokeActivate", &A::jokeActivate)("footSteps", &A::footSteps)("footStepVol", &A::footStepVol).softRange(0, 1)
     ("walkStepTime", &A::walkStepTime).above(0)("runStepTime", &A::runStepTime).above(0)("idleYaw", &A::idleYaw)
     ("movingYaw", &A::movingYaw)("attackRange", &A::attackRange).min(0)("eyeHeight", &A::eyeHeight)
     ("sneakRangeMod", &A::sneakRangeMod).range(0, 1)("shootRange", &A::shootRange)("listenRange", &A::listenRange)
     ("shootAngle", &A::shootAngle)("delayShootTime", &A::delayShootTime)("shotDuration", &A::shotDuration)
     ("tauntSnds", &A::tauntSnds)("alertSnds", &A::alertSnds)("tauntDelay", &A::tauntDelay)
     ("tauntChance", &A::tauntChance)("tauntVol", &A::tauntVol)("alertVol", &A::alertVol)
     ("cancelAttackTaunt", &A::cancelAttackTaunt)
     ("speedAmt", &A::speedAmt)("lastRunTime", &A::lastRunTime)("yawAmt", &A::yawAmt)
     ("playerAttacked", &A::playerAttacked)("attackedTime", &A::attackedTime)("upVec", &A::upVec)
     ("followPlayer", &A::followPlayer)("orderedMove", &A::orderedMove)("cancelRotate", &A::cancelRotate)
     ("animInit", &A::animInit)("animInitialized", &A::animInitialized)("commandedTime", &A::commandedTime)
     ("talkedTime", &A::talkedTime)("jokeCount", &A::jokeCount)("jokePlaying", &A::jokePlaying)
     ("countBackwards", &A::countBackwards)("startPosition", &A::startPosition)("spawnTime", &A::spawnTime)
     ("stepInterval", &A::stepInterval)("attackRangeAmt", &A::attackRangeAmt)("collisionState", &A::collisionState)
     ("searchMask", &A::searchMask)("target", &A::target)("targetEyeHeight", &A::targetEyeHeight)
     ("lastVisibleTargetPosition", &A::lastVisibleTargetPosition)("attackTime", &A::attackTime)
     ("attackFinished", &A::attackFinished)("turning", &A::turning)("timeout", &A::timeout)
     ("heardPlayer", &A::heardPlayer)("heardTarget", &A::heardTarget)("damaged", &A::damaged)
     ("followed", &A::followed)("targetVisible", &A::targetVisible)("lastTauntTime", &A::lastTauntTime)
     ("alertTaunt", &A::alertTaunt)("targetPos", &A::targetPos)("targetDistance", &A::targetDistance)
     ("targetDirection", &A::targetDirection)("sightBlocked", &A::sightBlocked)
     ("playerIsBehind", &A::playerIsBehind)("pursueTarget", &A::pursueTarget);
    f.operation("CommandNPC", &A::CommandNPC)
     .operation("ChangeFaction", &A::ChangeFaction)
     .operation("InitializeAnim", &A::InitializeAnim);
}

// --- start-up ---------------------------------------------------------------------------

void QuillomarAI::OnEnable() {
    // Runs again on every re-enabling, so it resets state as well as looking things up. The agent
    // is not available yet: Start fetches it, and SpawnNPC reads it only after its first wait.
    myTransform = &transform();
    upVec = vec3::up;
    startPosition = transform().position();
    timeout = 0;
    // Far enough back that no recent attack is assumed: at time 0 the test in
    // UpdateRangeAndCollisions is 0 < -16 + 6, which is false, so the range is not widened.
    attackedTime = -16;
    // Puts the last joke safely in the past. With a 3 s clip this gives -6, and JokePlaying
    // compares -6 + 3 with the current time, so the first follow or stay line is not held back.
    if (jokeFx) jokePlaying = -2 * jokeFx.ptr->length();
    // Makes UpdateRangeAndCollisions set up the ignored pairs again for the colliders gathered
    // below.
    collisionState = false;

    // Re-enabling keeps the sources made the first time.
    if (!footstepsFx) footstepsFx = MakeSource(gameObject(), footStepVol);
    if (!vocalFx) vocalFx = MakeSource(gameObject(), vocalVol);

    searchMask = kSearchMask;

    // SpawnNPC later compares this with the character's own transform to decide whether a separate
    // model has to be yawed.
    if (!objectWithAnims) objectWithAnims = &transform();
    AnimatorComponent = objectWithAnims->gameObject().GetComponent<Animator>();

    FindPlayer();
    NPCAttackComponent = GetComponent<QuillomarNPCAttack>();
    CharacterDamageComponent = GetComponent<QuillomarCharacterDamage>();
    // Emptied first, or each re-enabling would append the same colliders again.
    colliders.clear();
    for (Collider* c : gameObject().GetComponentsInChildren<Collider>(true)) colliders.emplace_back(c);
    attackRangeAmt = attackRange;
    if (Animator* anim = AnimatorComponent.get()) anim->SetInteger(param::AnimState, 0);

    if (!spawned) StartSpawn();
}

// The player as the main camera knows it. A scene may list its characters before the
// player rig, so what is not there yet when enabled is taken again at start.
void QuillomarAI::FindPlayer() {
    // If the camera or its player is missing, the references keep their present values, and Start
    // sees from playerObj whether to try again.
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world());
    if (!control || !control->playerObj) return;
    playerObj = control->playerObj;
    playerTransform = &playerObj->transform();
    FPSWalker = playerObj->GetComponent<QuillomarFPSRigidBodyWalker>();
    if (GameObject* weapons = control->weaponObj.get())
        PlayerWeaponsComponent = weapons->GetComponentInChildren<QuillomarPlayerWeapons>(true);
}

void QuillomarAI::Start() {
    if (!playerObj) FindPlayer();
    if (GameObject* manager = world().Find("NPC Manager")) {
        NPCMgrObj = manager;
        NPCRegistryComponent = manager->GetComponent<QuillomarNPCRegistry>();
    }
    // A chance of 1 keeps the character, as the random value does not exceed 1; 0.25 removes about
    // three in four. The test comes before the registration below, so a removed character is never
    // entered in Npcs, and the spawn routine begun in OnEnable is stopped first.
    if (Random::value() > randomSpawnChance) {
        StopAllRoutines();
        world().Destroy(&gameObject());
        return;
    }
    if (QuillomarNPCRegistry* registry = NPCRegistryComponent.get()) registry->Npcs.emplace_back(this);
    agent = GetComponent<NavMeshAgent>();
}

// Stopping everything first prevents a second footstep or yaw loop beside the old one. Patrol and
// StandWatch call this from within themselves and must return straight afterwards, since they are
// among the routines stopped.
void QuillomarAI::StartSpawn() {
    StopAllRoutines();
    StartRoutine("SpawnNPC", SpawnNPC());
}

// Prepares the agent, starts the lasting footstep and yaw loops, then picks exactly one behaviour:
// hunting, patrol or standing watch. From there the behaviours start each other.
Routine QuillomarAI::SpawnNPC() {
    // OnEnable launches this routine before Start has fetched the agent, so the read below depends
    // on this wait.
    co_await WaitForSeconds{0.1f};
    NavMeshAgent* nav = agent.get();
    if (nav) {
        // Re-enabling places the agent on the mesh anew.
        nav->setEnabled(false);
        nav->setEnabled(true);
        nav->speed = runSpeed;
        nav->acceleration = 60;
    }
    // An agent not yet on the mesh gets one more frame. If that fails too, the routine ends before
    // any loop has started, and the character stays idle until StartSpawn is called again.
    if (!nav || !nav->isOnNavMesh()) {
        co_await NextFrame{};
        if (!nav || !nav->isOnNavMesh()) {
            Log::Error(kNoNavmeshMessage);
            co_return;
        }
    }

    spawnTime = Time::time();
    StartRoutine("PlayFootSteps", PlayFootSteps());
    // Only for a separate model: on the character's own transform, the yaw loop would overwrite
    // the heading that RotateTowards sets.
    if (objectWithAnims.get() != &transform()) StartRoutine("UpdateModelYaw", UpdateModelYaw());

    if (huntPlayer) {
        factionNum = 2;
        if (Transform* player = playerTransform.get()) {
            TargetPlayer();
            // Set on attackRange, not attackRangeAmt, because UpdateRangeAndCollisions recomputes
            // the latter from it on each pass.
            attackRange = 2048;
            lastVisibleTargetPosition = player->position() + player->up() * targetEyeHeight;
            StartRoutine("AttackTarget", AttackTarget());
            // TravelToPoint takes its speed from speedAmt, so this has to come first.
            speedAmt = runSpeed;
            TravelToPoint(player->position());
        }
        co_return;
    }

    QuillomarWaypointGroup* group = waypointGroup.get();
    // firstWaypoint counts from 1: 1 means index 0, and 4 in a group of three fails the test. With
    // a number out of range or an empty entry, the character stands watch instead.
    if (!standWatch && group && firstWaypoint >= 1 && int(group->wayPoints.size()) >= firstWaypoint &&
        group->wayPoints[size_t(firstWaypoint - 1)]) {
        curWayPoint = group->wayPoints[size_t(firstWaypoint - 1)];
        speedAmt = runSpeed;
        startPosition = curWayPoint->position();
        TravelToPoint(startPosition);
        StartRoutine("Patrol", Patrol());
        co_return;
    }

    TravelToPoint(startPosition);
    StartRoutine("StandWatch", StandWatch());
}

// --- patrol and watch -------------------------------------------------------------------

void QuillomarAI::UpdateRangeAndCollisions() {
    // For 6 s after attackedTime the range is six times as large: with attackRange 30 and an
    // attack at 10 s, it is 180 until 16 s, then 30 again.
    attackRangeAmt = Time::time() < attackedTime + 6 ? 6 * attackRange : attackRange;
    // The pairs need setting up only once. While the player, its walker or its capsule is missing
    // or inactive, collisionState stays false and the next pass tries again.
    if (collisionState || !playerObj || !playerObj->activeInHierarchy() || !FPSWalker) return;
    CapsuleCollider* capsule = FPSWalker->capsule.get();
    if (!capsule) return;
    PhysicsWorld& physics = PhysicsWorld::Of(world());
    for (const Ref<Collider>& c : colliders)
        if (Collider* mine = c.get()) physics.IgnoreCollision(*mine, *capsule, true);
    collisionState = true;
}

void QuillomarAI::SearchForTarget() {
    // Searches within attackRangeAmt, which is why both loops call UpdateRangeAndCollisions
    // earlier in the pass.
    if (QuillomarNPCRegistry* registry = NPCRegistryComponent.get())
        registry->FindClosestTarget(&gameObject(), *this, transform().position(), attackRangeAmt, factionNum);
}

// Each pass checks arrival, then looks for a fight, and only then moves. To hand over, it starts
// the next routine and returns, so that patrol and watch do not steer the agent together.
// StandWatch does not start Patrol again.
Routine QuillomarAI::Patrol() {
    for (;;) {
        if (huntPlayer) {
            StartSpawn();
            co_return;
        }
        QuillomarWaypointGroup* group = waypointGroup.get();
        if (!curWayPoint || !group) {
            StartRoutine("StandWatch", StandWatch());
            co_return;
        }
        // Copied before curWayPoint may change below, so the rest of this pass still refers to the
        // waypoint it measured.
        const Vector3 P = curWayPoint->position();
        const float d = Distance(transform().position(), P);
        const int n = group->IndexOf(curWayPoint.get());
        const int last = int(group->wayPoints.size()) - 1;

        // Short of the last waypoint this branch does nothing, and the character keeps heading
        // there. On arrival the waypoint becomes the post that StandWatch holds.
        if (patrolOnce && n == last) {
            if (d < pickNextDestDist) {
                speedAmt = 0;
                startPosition = P;
                StartRoutine("StandWatch", StandWatch());
                co_return;
            }
        } else if (d < pickNextDestDist) {
            // With a single waypoint there is no next one to choose, so the route ends as a post.
            if (group->wayPoints.size() == 1) {
                speedAmt = 0;
                startPosition = P;
                StartRoutine("StandWatch", StandWatch());
                co_return;
            }
            curWayPoint = PickNextWaypoint(curWayPoint.get(), n);
            if (spawned) walkOnPatrol = true;  // from its first arrival on, a spawned character walks
        }

        UpdateRangeAndCollisions();
        CanSeeTarget();
        if (ShouldAttack()) {
            // Patrol is suspended for the whole fight. The continue then begins a new pass,
            // because waypoint, orders and distances may have changed meanwhile.
            co_await AttackTarget();
            co_await WaitForSeconds{0.3f};
            continue;
        }
        SearchForTarget();
        // Until attackTime has passed, the character is given no new destination.
        if (attackTime >= Time::time()) {
            co_await WaitForSeconds{0.3f};
            continue;
        }

        // Equal flags mean patrolling, whether both are off or both on. With only followPlayer set
        // it follows the player; with only orderedMove set it runs to startPosition and, once
        // there, changes to standing watch.
        if (orderedMove == followPlayer) {
            speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
            TravelToPoint(P);  // a newly chosen waypoint is headed for from the next pass on
        } else if (followPlayer) {
            FollowPlayer();
        } else if (Distance(transform().position(), startPosition) > pickNextDestDist) {
            speedAmt = runSpeed;
            TravelToPoint(startPosition);
        } else {
            Stop();
            StartRoutine("StandWatch", StandWatch());
            co_return;
        }
        co_await WaitForSeconds{0.3f};
    }
}

// Holds startPosition as a post, or follows the player. Unlike Patrol, it goes on to the movement
// part in the same pass after a fight.
Routine QuillomarAI::StandWatch() {
    for (;;) {
        if (huntPlayer) {
            StartSpawn();
            co_return;
        }
        UpdateRangeAndCollisions();
        CanSeeTarget();
        if (ShouldAttack()) co_await AttackTarget();
        else SearchForTarget();

        if (attackTime < Time::time()) {
            const Vector3 me = transform().position();
            // Without a player the distance counts as 0, which is never above the positive
            // pickNextDestDist. The follow branch below can therefore use playerTransform without
            // a check of its own.
            const float playerDistance = playerTransform ? Distance(me, playerTransform->position()) : 0.0f;
            // An order outranks following here: with both flags set the character goes to
            // startPosition first.
            if ((!followPlayer || orderedMove) && Distance(me, startPosition) > pickNextDestDist) {
                // Without an order the speed is 0: a character pushed off its post idles where it is.
                speedAmt = orderedMove ? runSpeed : 0;
                InitializeAnim();
                TravelToPoint(startPosition);
            } else if (followPlayer && !orderedMove && playerDistance > pickNextDestDist) {
                ChooseFollowSpeed(playerDistance);
                InitializeAnim();
                TravelToPoint(playerTransform->position());
            } else {
                Stop();
            }
        }
        // After the first InitializeAnim the next pass comes one frame later instead of after 0.3
        // s. SetSpeed chooses a moving animation only once the agent has a path, and the early
        // pass asks again.
        if (animInit) co_await NextFrame{};
        else co_await WaitForSeconds{0.3f};
    }
}

// Keeps a follower from flickering between gaits. With pickNextDestDist 2.5 it runs beyond 5 m; if
// it last chose to run at 10 s and is 4 m away at 11.5 s, it still runs, and it walks from just
// after 12 s.
void QuillomarAI::ChooseFollowSpeed(float distance) {
    const float now = Time::time();
    if (distance > 2 * pickNextDestDist) {
        speedAmt = runSpeed;
        lastRunTime = now;
    } else if (now > lastRunTime + 2) {
        speedAmt = walkSpeed;  // within 2 s of the last run decision it keeps its speed
    }
}

void QuillomarAI::FollowPlayer() {
    Transform* player = playerTransform.get();
    if (!player) return;
    const float d = Distance(transform().position(), player->position());
    if (d > pickNextDestDist) {
        ChooseFollowSpeed(d);
        TravelToPoint(player->position());
    } else {
        Stop();
    }
}

// Clearing speedAmt alone would leave the agent moving and the steps sounding; SetSpeed(0) also
// sets stepInterval to -1, which silences PlayFootSteps and turns the model to idleYaw.
void QuillomarAI::Stop() {
    speedAmt = 0;
    if (NavMeshAgent* nav = agent.get()) nav->setStopped(true);
    SetSpeed(0);
    // The standing pose waits until the attack is over, so that it does not cut off the attack's
    // animation.
    if (attackFinished && attackTime < Time::time())
        if (Animator* anim = AnimatorComponent.get()) anim->SetInteger(param::AnimState, 0);
}

// Walks the route back and forth: with three waypoints the indices run 0, 1, 2, 1, 0, 1. The
// direction is kept in countBackwards between calls. The caller must make sure that waypointGroup
// is set, as Patrol does.
Transform* QuillomarAI::PickNextWaypoint(Transform* /*currentWaypoint*/, int curWaypointNumber) {
    const std::vector<Ref<Transform>>& points = waypointGroup->wayPoints;
    const int count = int(points.size());
    const int n = curWaypointNumber;
    // A waypoint not found in the group, with a negative number, restarts the route at its first
    // entry. Past this line there are at least two waypoints, so the neighbour taken at either end
    // exists.
    if (count <= 1 || n < 0) return count > 0 ? points[0].get() : nullptr;
    if (countBackwards) {
        if (n > 0) return points[size_t(n - 1)].get();
        countBackwards = false;
        return points[1].get();
    }
    if (n < count - 1) return points[size_t(n + 1)].get();
    countBackwards = true;
    return points[size_t(n - 1)].get();
}

// --- movement and animation -------------------------------------------------------------

void QuillomarAI::TravelToPoint(const Vector3& position) {
    if (!attackFinished) return;  // no travel while a shot or strike is carried out
    NavMeshAgent* nav = agent.get();
    if (!nav || !nav->isOnNavMesh()) return;
    // The destination is set before SetSpeed, which asks the agent whether it has a path.
    nav->SetDestination(position);
    nav->setStopped(false);
    nav->speed = speedAmt;
    SetSpeed(speedAmt);
}

// Sets animation and step rhythm together. With runSpeed 6 and walkSpeed 1, 6 gives running and 1
// gives walking, since only more than walkSpeed counts as a run. Without a path any speed is shown
// as standing.
void QuillomarAI::SetSpeed(float speed) {
    const bool path = agent && agent->hasPath();
    Animator* anim = AnimatorComponent.get();
    if (speed > walkSpeed && path) {
        if (anim) anim->SetInteger(param::AnimState, 2);
        stepInterval = runStepTime;
    } else if (speed > 0 && path) {
        if (anim) anim->SetInteger(param::AnimState, 1);
        stepInterval = walkStepTime;
    } else {
        if (anim && attackFinished && attackTime < Time::time()) anim->SetInteger(param::AnimState, 0);
        // A negative interval is the sign for standing that PlayFootSteps and UpdateModelYaw read.
        stepInterval = -1;
    }
}

// Turns animInit on at the first call and off at the second; animInitialized then keeps it off, so
// StandWatch's quick pass is not repeated on later calls.
void QuillomarAI::InitializeAnim() {
    if (animInit || animInitialized) {
        animInit = false;
    } else {
        animInit = true;
        animInitialized = true;
    }
}

Routine QuillomarAI::PlayFootSteps() {
    for (;;) {
        if (!footSteps.empty() && stepInterval > 0)
            if (AudioSource* source = footstepsFx.get()) {
                source->pitch = 1;
                source->volume = footStepVol;
                // The index relies on the integer Range leaving out its upper bound, and on the
                // check above that the list is not empty.
                source->PlayOneShot(footSteps[size_t(Random::Range(0, int(footSteps.size())))]);
            }
        // Waiting a frame while standing keeps the loop from spinning and lets the first step
        // sound soon after movement begins. A changed interval takes effect only after the current
        // wait.
        if (stepInterval > 0) co_await WaitForSeconds{stepInterval};
        else co_await NextFrame{};
    }
}

Routine QuillomarAI::UpdateModelYaw() {
    for (;;) {
        const float goal = stepInterval > 0 ? movingYaw : idleYaw;
        // Turns at 180 degrees per second, so a change from 0 to 90 takes half a second.
        yawAmt = MoveTowards(yawAmt, goal, 180 * Time::deltaTime());
        if (Transform* model = objectWithAnims.get()) model->setLocalRotation(Euler(0, yawAmt, 0));
        co_await NextFrame{};
    }
}

// Halts the character and turns it until turnTimer seconds have passed or cancelRotate is set. The
// position is taken by value because the routine outlives the call that started it. The agent
// stays stopped afterwards until the next TravelToPoint.
Routine QuillomarAI::RotateTowards(Vector3 position, float rotationSpeed, float turnTimer, bool attacking) {
    const float start = Time::time();
    SetSpeed(0);
    if (NavMeshAgent* nav = agent.get()) nav->setStopped(true);
    while (Time::time() - start < turnTimer && !cancelRotate) {
        turning = true;
        // Read anew each frame, because the target can change or disappear while the routine
        // waits.
        Transform* aim = target.get();
        const QuillomarAI* aimBrain = aim ? aim->gameObject().GetComponent<QuillomarAI>() : nullptr;
        const bool aimIsPlayer = aim && aim == playerTransform.get();
        if (pursueTarget) {
            // Round a corner the attack keeps the aim point on the lean object; the turn follows it.
            if (const Transform* lean = LeanTransform()) position = lean->position();
        } else if (attacking && aim && (aimIsPlayer || (aimBrain && aimBrain->enabled()))) {
            lastVisibleTargetPosition = aim->position() + aim->up() * targetEyeHeight;
        } else {
            lastVisibleTargetPosition = position;
        }
        const Vector3 me = transform().position();
        const float x = lastVisibleTargetPosition.x - me.x, z = lastVisibleTargetPosition.z - me.z;
        if (x == 0 || z == 0) break;
        // The height is dropped and only the yaw kept, so the character stays upright on slopes.
        // The step is a share of the remaining angle: speed 10 at 0.02 s per frame covers a fifth
        // of it, so the turn slows towards its end.
        const Quaternion turned = Slerp(transform().rotation(), LookRotation(Vector3(x, 0, z)), rotationSpeed * Time::deltaTime());
        transform().setRotation(Euler(0, EulerAngles(turned).y, 0));
        co_await NextFrame{};
    }
    turning = false;
    // A cancel request is used up by the turn it ends; left set, it would end the next turn at
    // once.
    cancelRotate = false;
}

// --- orders -----------------------------------------------------------------------------

bool QuillomarAI::JokePlaying() const {
    // jokePlaying holds the time the joke began: started at 40 s with a 3 s clip, it counts as
    // playing up to 43 s.
    return jokeFx && jokePlaying + jokeFx.ptr->length() >= Time::time();
}

void QuillomarAI::Voice(const Asset<AudioClip>& clip) {
    AudioSource* source = vocalFx.get();
    if (!source) return;
    source->clip = clip;
    // A slightly different pitch each time keeps repeated lines from sounding identical.
    source->pitch = Random::Range(0.94f, 1.0f);
    source->spatialBlend = 1;
    source->Play();
}

// The two halves work separately: following toggles at most once per half second, while every call
// reaches the joke counter. Quick presses that are too close together to toggle anything still
// count towards a joke.
void QuillomarAI::CommandNPC() {
    const float now = Time::time();
    if (factionNum == 1 && followOnUse && now - commandedTime > 0.5f) {
        // Withdraws an earlier order to go somewhere, which would otherwise outrank following in
        // StandWatch. Clearing cancelRotate keeps an unused cancel request from ending the turn
        // started below.
        orderedMove = false;
        cancelRotate = false;
        commandedTime = now;
        if (attackFinished && !turning && playerTransform) {
            StopRoutine("RotateTowards");
            StartRoutine("RotateTowards", RotateTowards(playerTransform->position(), 10, 2, false));
        }
        if (followPlayer) {  // a stay order
            if ((stayFx1 || stayFx2) && !JokePlaying()) Voice(Random::value() > 0.5f ? stayFx1 : stayFx2);
            // The present spot becomes the post, so StandWatch finds the character in place and
            // stops it instead of comparing it with the old post.
            startPosition = transform().position();
            followPlayer = false;
        } else {
            if ((followFx1 || followFx2) && !JokePlaying()) Voice(Random::value() > 0.5f ? followFx1 : followFx2);
            followPlayer = true;
        }
    }

    if (!jokeFx || factionNum != 1 || !followOnUse) return;
    float reference = talkedTime;
    // The first use of a series is measured against itself, so it always counts. Later ones must
    // come within 0.5 s of the use before.
    if (jokeCount == 0) reference = talkedTime = now;
    if (now < reference + 0.5f) {
        talkedTime = now;
        ++jokeCount;
        // With jokeActivate 33 the count has to reach 34, so the 34th quick use brings the joke. A
        // slower use sets the count back to 0 and is not counted itself.
        if (jokeCount > jokeActivate) {
            Voice(jokeFx2 && Random::value() <= 0.5f ? jokeFx2 : jokeFx);
            jokePlaying = now;
            jokeCount = 0;
        }
    } else {
        jokeCount = 0;
    }
}

// Only records the order; Patrol or StandWatch acts on it in a later pass. With runToPos false the
// post moves but the character is not sent there, as StandWatch then travels at speed 0.
void QuillomarAI::GoToPosition(const Vector3& position, bool runToPos) {
    startPosition = position;
    orderedMove = runToPos;
    cancelRotate = true;
}

void QuillomarAI::ChangeFaction(int factionChange) {
    // The old target was chosen under the former faction, so it is dropped; the next
    // SearchForTarget passes the new number.
    target = nullptr;
    factionNum = factionChange;
}


}  // namespace quill
