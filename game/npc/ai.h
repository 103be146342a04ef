// The brain of one character: start-up on the navigation mesh, patrolling a waypoint
// group, standing watch, following the player and going where it is sent, turning,
// footsteps, and the player's follow and stay orders.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/physics/collision.h"

namespace quill {

class Animator;
class AudioClip;
class AudioSource;
class Collider;
class NavMeshAgent;
class QuillomarFPSRigidBodyWalker;
class QuillomarCharacterDamage;
class QuillomarNPCAttack;
class QuillomarNPCRegistry;
class QuillomarNPCSpawner;
class QuillomarPlayerWeapons;
class QuillomarWeaponBehavior;
class QuillomarWaypointGroup;

class QuillomarAI : public Component {
public:
    // --- references ---
    bool spawned = false;                  // made by a spawner, which starts the spawn routine itself
    Ref<GameObject> playerObj;
    Ref<Transform> playerTransform;
    Ref<GameObject> NPCMgrObj;             // the object named "NPC Manager"
    Ref<QuillomarNPCRegistry> NPCRegistryComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalker;
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;  // the weapon the hearing last examined
    Ref<QuillomarNPCAttack> NPCAttackComponent;
    Ref<QuillomarCharacterDamage> CharacterDamageComponent;
    Ref<QuillomarNPCSpawner> NPCSpawnerComponent;  // the spawner of a spawned character
    Ref<QuillomarAI> TargetAIComponent;    // the character targeted; none when it is the player
    Ref<NavMeshAgent> agent;
    std::vector<Ref<Collider>> colliders;  // every collider of the character's hierarchy
    Ref<Animator> AnimatorComponent;
    Ref<Transform> objectWithAnims;        // scene: the animated, yawed model; default the character itself
    Ref<Transform> myTransform;
    Ref<QuillomarWaypointGroup> waypointGroup;  // scene: the route to patrol
    Ref<Transform> curWayPoint;
    Ref<AudioSource> vocalFx;
    Ref<AudioSource> footstepsFx;

    // --- tuning ---
    float randomSpawnChance = 1;   // probability, 0..1, that a scene character exists at all
    float runSpeed = 6;            // m/s, >= 0
    float walkSpeed = 1;           // m/s, >= 0
    int factionNum = 1;            // 1 the player's allies, 2 enemies, 3 enemies of everyone
    bool ignoreFriendlyFire = false;
    bool huntPlayer = false;       // chase the player from anywhere (always faction 2)
    bool patrolOnce = false;       // stop at the last waypoint instead of turning back
    bool walkOnPatrol = true;      // walk, not run, between waypoints
    int firstWaypoint = 1;         // number, from 1, of the first waypoint to head for
    bool standWatch = false;       // never patrol: hold the start position
    bool followOnUse = false;      // an ally that answers the player's use button
    bool leadPlayer = false;       // left out of the player's "go there" orders
    float pickNextDestDist = 2.5f; // m, > 0: arrival distance for waypoints, posts and following
    float vocalVol = 0.7f;         // 0..1
    Asset<AudioClip> stayFx1, stayFx2, followFx1, followFx2, moveToFx1, moveToFx2;
    Asset<AudioClip> jokeFx, jokeFx2;
    int jokeActivate = 33;         // quick uses in a row before a joke line
    std::vector<Asset<AudioClip>> footSteps;
    float footStepVol = 0.5f;      // 0..1
    float walkStepTime = 1;        // seconds between steps walking, > 0
    float runStepTime = 1;         // seconds between steps running, > 0
    float idleYaw = 0;             // degrees: the model's yaw standing
    float movingYaw = 0;           // degrees: the model's yaw moving
    float attackRange = 30;        // m, >= 0: detection and attack range
    float eyeHeight = 0.4f;        // m above the character's origin
    float sneakRangeMod = 0.4f;    // 0..1: the share of the range at which a crouching player is noticed
    float shootRange = 15;         // m: attack distance
    float listenRange = 30;        // m: hearing distance for gunfire and other characters' fights
    float shootAngle = 3;          // degrees: the largest aim error at which it attacks
    float delayShootTime = 0.35f;  // s: wind-up before and recovery after each attack
    float shotDuration = 0;        // s: least extra recovery
    std::vector<Asset<AudioClip>> tauntSnds, alertSnds;
    float tauntDelay = 2;          // s between taunts
    float tauntChance = 0.5f;      // per pass once the delay has passed
    float tauntVol = 0.7f, alertVol = 0.7f;
    bool cancelAttackTaunt = false;  // the attack cuts the current line

    // --- state ---
    float speedAmt = 1;
    float lastRunTime = 0;
    float yawAmt = 0;
    bool playerAttacked = false;
    float attackedTime = -16;
    Vector3 upVec{0, 1, 0};
    bool followPlayer = false;
    bool orderedMove = false;
    bool cancelRotate = false;
    bool animInit = false;
    bool animInitialized = false;
    float commandedTime = 0;
    float talkedTime = 0;
    int jokeCount = 0;
    float jokePlaying = 0;
    bool countBackwards = false;
    Vector3 startPosition{0, 0, 0};
    float spawnTime = 0;
    float stepInterval = -1;
    float attackRangeAmt = 30;
    bool collisionState = false;
    uint32_t searchMask = 0;
    Ref<Transform> target;
    float targetEyeHeight = 0;
    Vector3 lastVisibleTargetPosition{0, 0, 0};
    float attackTime = -16;
    bool attackFinished = true;
    bool turning = false;
    float timeout = 0;
    bool heardPlayer = false;
    bool heardTarget = false;
    bool damaged = false;
    bool followed = false;
    bool targetVisible = false;
    float lastTauntTime = 0;
    bool alertTaunt = false;       // the alert of this fight has been voiced
    // --- results of the sight test ---
    Vector3 targetPos{0, 0, 0};
    float targetDistance = 0;
    Vector3 targetDirection{0, 0, 0};
    std::vector<RaycastHit> hits;
    bool sightBlocked = false;
    bool playerIsBehind = false;
    bool pursueTarget = false;     // the target is the player's lean object

    static void Describe(Fields<QuillomarAI>& f);

    void OnEnable() override;
    void Start() override;

    // The player used this ally: toggles following and stay, counts quick uses for a joke.
    void CommandNPC();
    void GoToPosition(const Vector3& position, bool runToPos);
    void ChangeFaction(int factionChange);
    void InitializeAnim();
    // Heads for position at speedAmt, unless a strike is being carried out.
    void TravelToPoint(const Vector3& position);
    void SetSpeed(float speed);
    Transform* PickNextWaypoint(Transform* currentWaypoint, int curWaypointNumber);
    // Ends every routine and starts the spawn routine afresh.
    void StartSpawn();

    Routine SpawnNPC();
    Routine Patrol();
    Routine StandWatch();
    Routine PlayFootSteps();
    Routine UpdateModelYaw();
    Routine RotateTowards(Vector3 position, float rotationSpeed, float turnTimer, bool attacking);

    // Sight and hearing: updates the target, the hearing flags and the sight results.
    void CanSeeTarget();
    Routine AttackTarget();
    Routine Shoot();
    // Runs to the current target (the position is not used).
    void SearchTarget(const Vector3& position);

    // Targets the player, aimed at a quarter of its capsule's height.
    void TargetPlayer();
    Transform* LeanTransform() const;
    bool TargetIsPlayerOrLean() const;
    // The target is a character whose brain still runs.
    bool TargetIsLiveNpc() const;
    // The player may be chosen, heard and seen: in the scene (not hidden away, as in a
    // chest) and alive.
    bool PlayerTargetable() const;

private:
    void FindPlayer();
    void FollowPlayer();
    void Stop();
    // Patrol steps 5 and 6: the range after damage, and no pushing the player about.
    void UpdateRangeAndCollisions();
    void SearchForTarget();
    // The speed of a follower: runs when far, walks once near for 2 s.
    void ChooseFollowSpeed(float distance);
    bool JokePlaying() const;
    // Patrol and watch: when a target is seen or heard, the attack runs to its end.
    bool ShouldAttack() const;
    void Taunt(const std::vector<Asset<AudioClip>>& clips, float volume);
    // Sight step: walks the ray hits; true when the target is visible.
    bool HitsShowTarget() const;
    float AimError() const;
    void Voice(const Asset<AudioClip>& clip);
};

// The message logged when a character finds no navigation mesh under it.
inline constexpr const char* kNoNavmeshMessage =
    "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to navmesh.";

}  // namespace quill
