#pragma once
// AI: the enemy character. It finds the on-foot player through the camera
// rig, places itself on the navigation mesh, perceives a target by sight
// and hearing (CanSeeTarget, polled once per 0.3 s cycle), picks whom it
// attacks, and runs the timed sequences that move, animate and fire it.
//
//                 SpawnNPC                     engaged (seen / heard)
//   Unplaced ───────────────▶ Watching ◀──────────────────────▶ Attacking
//      ▲   (no mesh: stays)   Patrolling ◀── end of route ─┐    │   ▲
//      │                        │  └──────────────────────┘    ▼   │
//      │                        └── huntPlayer: Attacking   Shooting (one shot)
//      └── deactivated: every sequence stops; placed again on enable
//
// Exactly one of StandWatch, Patrol and AttackTarget drives the enemy; the
// watch or patrol that started AttackTarget waits for it to end, and
// AttackTarget waits for its Shoot. PlayFootSteps always runs, UpdateModelYaw
// when the model is a separate child, RotateTowards while turning.
// `attackFinished` makes travel and pursuit wait while a shot is out;
// `turning` keeps a second turn from starting; `cancelRotate` ends a turn.
#include <cstdint>
#include <vector>

#include "packages/onfoot/onfoot.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace cm {

class AI : public Component {
  CM_COMPONENT(AI, Component)
 public:
  // Layers 0, 10, 11, 13 and 20: what the sight ray stops on, always.
  static constexpr int kSearchMask = 1059841;

  // The faction first: the enemy registry reads it of every member each
  // frame, and here it shares the cache line of the component's flags.
  int32_t factionNum = 1;

  // --- movement and animation tuning
  float runSpeed = 6;
  float walkSpeed = 1;
  float walkAnimSpeed = 1, runAnimSpeed = 1, shootAnimSpeed = 1;
  bool useMecanim = false;
  Ref<Transform> objectWithAnims;
  float idleYaw = 0, movingYaw = 0;  // degrees

  // --- role and route
  float randomSpawnChance = 1;
  bool huntPlayer = false;
  bool standWatch = false;
  Ref<WaypointGroup> waypointGroup;
  int32_t firstWaypoint = 1;
  bool patrolOnce = false;
  bool walkOnPatrol = true;
  float pickNextDestDist = 2.5f;
  bool followOnUse = false;
  bool ignoreFriendlyFire = false;

  // --- perception and attack
  float eyeHeight = 0.4f;
  float attackRange = 30;
  float listenRange = 30;
  float shootRange = 15;
  float shootAngle = 3;  // degrees
  float delayShootTime = 0.35f;
  float shotDuration = 0;
  float randShotDelay = 0.75f;
  int searchMask = 0;  // replaced by kSearchMask at set-up
  bool drawDebugGizmos = false;

  // --- voice and footsteps
  float vocalVol = 0.7f;
  const AudioClip* stayFx1 = nullptr;
  const AudioClip* stayFx2 = nullptr;
  const AudioClip* followFx1 = nullptr;
  const AudioClip* followFx2 = nullptr;
  const AudioClip* moveToFx1 = nullptr;
  const AudioClip* moveToFx2 = nullptr;
  const AudioClip* jokeFx = nullptr;
  const AudioClip* jokeFx2 = nullptr;
  int32_t jokeActivate = 33;
  std::vector<const AudioClip*> tauntSnds;
  float tauntDelay = 2;
  float tauntChance = 0.5f;
  float tauntVol = 0.7f;
  std::vector<const AudioClip*> alertSnds;
  float alertVol = 0.7f;
  bool cancelAttackTaunt = false;
  std::vector<const AudioClip*> footSteps;
  float footStepVol = 0.5f;
  float walkStepTime = 1, runStepTime = 1;

  // --- run-time state (set-up, perception, targeting)
  Ref<Transform> myTransform;
  Vector3 upVec;
  Vector3 startPosition;
  Ref<GameObject> playerObj;
  Ref<Transform> playerTransform;
  Ref<cm::FPSWalker> FPSWalker;
  Ref<WeaponManager> PlayerWeaponsComponent;
  Ref<WeaponBehavior> WeaponBehaviorComponent;
  Ref<NPCAttack> NPCAttackComponent;
  Ref<CharacterDamage> CharacterDamageComponent;
  Ref<GameObject> NPCMgrObj;
  Ref<NPCRegistry> NPCRegistryComponent;
  Ref<NavMeshAgent> agent;
  std::vector<Ref<Collider>> colliders;
  bool collisionState = false;
  Ref<Animator> AnimatorComponent;
  Ref<Animation> AnimationComponent;
  const AnimatorOverrideController* simpleEnemyAnimator = nullptr;
  const AnimatorOverrideController* crouchEnemyAnimator = nullptr;
  Ref<AudioSource> vocalFx, footstepsFx;
  bool spawned = false;
  Ref<NPCSpawner> spawner;
  float spawnTime = -16;
  Ref<Transform> target;
  Ref<AI> TargetAIComponent;
  float targetEyeHeight = 0;
  Vector3 targetPos;
  float targetDistance = 0;
  Vector3 targetDirection;
  bool targetVisible = false, sightBlocked = false, playerIsBehind = false;
  std::vector<RaycastHit> hits;  // the hit of the last sight ray that decided it, if any
  RaycastHit attackHit;
  Vector3 lastVisibleTargetPosition;
  bool pursueTarget = false;
  bool heardPlayer = false, heardTarget = false;
  float timeout = 0;
  float attackRangeAmt = 30;
  float attackedTime = -16;
  bool playerAttacked = false;
  bool damaged = false;

  // --- run-time state (sequences)
  float speedAmt = 1;
  float lastRunTime = 0;
  float yawAmt = 0;
  Ref<Transform> curWayPoint;
  bool countBackwards = false;
  bool followPlayer = false;
  bool orderedMove = false;
  float commandedTime = 0;
  float talkedTime = 0;
  int32_t jokeCount = 0;
  float jokePlaying = 0;
  float lastTauntTime = 0;
  bool alertTaunt = false;
  float stepInterval = 0;
  float attackTime = -16;
  bool attackFinished = true;
  bool turning = false;
  bool cancelRotate = false;
  bool followed = false;
  bool animInit = false, animInitialized = false;

  // --- set-up, perception and targeting (AI.cpp)
  void OnEnable() override;
  void Start() override;
  void SpawnNPC();
  void CanSeeTarget();
  void SearchTarget(const Vector3& position);
  void ChangeFaction(int factionChange);
  // The reaction of the package's damage component to a hit (below 65 %).
  void ReactToDamage(const DamageInfo& hit);

  // --- behaviours (AI_Behaviours.cpp)
  Routine StandWatch();
  Routine Patrol();
  Routine AttackTarget();
  Routine Shoot();
  Routine RotateTowards(Vector3 position, float rotationSpeed, float turnTimer, bool attacking);
  Routine UpdateModelYaw();
  Routine PlayFootSteps();
  void TravelToPoint(const Vector3& position);
  void SetSpeed(float speed);
  Transform* PickNextWaypoint(Transform* currentWaypoint, int curWaypointNumber);
  void InitializeAnim();
  void CommandNPC();
  void GoToPosition(const Vector3& position, bool runToPos);
  // The line for being sent somewhere (moveToFx1 or moveToFx2), said by
  // the package's registry when the player orders his followers on.
  void SayMoveToLine();
  void SetCrouch(bool shouldCrouch);

  // Helpers the sequences share.
  Vector3 EyePoint() const;
  float PlayerCapsuleHeight() const;
  Transform* LeanPivot() const;
  bool TargetIsPlayer() const;  // the player's transform or the lean pivot
  void SetTargetToPlayer();
  float SoundVolume() const;

  static void Reflect(Reflector<AI>& r) {
    r.CM_FIELD(runSpeed)
        .CM_FIELD(walkSpeed)
        .CM_FIELD(walkAnimSpeed)
        .CM_FIELD(runAnimSpeed)
        .CM_FIELD(shootAnimSpeed)
        .CM_FIELD(useMecanim)
        .CM_FIELD(objectWithAnims)
        .CM_FIELD(idleYaw, "degrees")
        .CM_FIELD(movingYaw, "degrees")
        .CM_FIELD(randomSpawnChance)
        .CM_FIELD(factionNum)
        .CM_FIELD(huntPlayer)
        .CM_FIELD(standWatch)
        .CM_FIELD(waypointGroup)
        .CM_FIELD(firstWaypoint, "counted from 1")
        .CM_FIELD(patrolOnce)
        .CM_FIELD(walkOnPatrol)
        .CM_FIELD(pickNextDestDist)
        .CM_FIELD(followOnUse)
        .CM_FIELD(ignoreFriendlyFire)
        .CM_FIELD(eyeHeight)
        .CM_FIELD(attackRange)
        .CM_FIELD(listenRange)
        .CM_FIELD(shootRange)
        .CM_FIELD(shootAngle, "degrees")
        .CM_FIELD(delayShootTime, "seconds")
        .CM_FIELD(shotDuration, "seconds")
        .CM_FIELD(randShotDelay, "seconds")
        .CM_FIELD(searchMask, "layer mask; replaced at set-up")
        .CM_FIELD(drawDebugGizmos)
        .CM_FIELD(vocalVol)
        .CM_FIELD(stayFx1)
        .CM_FIELD(stayFx2)
        .CM_FIELD(followFx1)
        .CM_FIELD(followFx2)
        .CM_FIELD(moveToFx1)
        .CM_FIELD(moveToFx2)
        .CM_FIELD(jokeFx)
        .CM_FIELD(jokeFx2)
        .CM_FIELD(jokeActivate)
        .CM_FIELD(tauntSnds)
        .CM_FIELD(tauntDelay, "seconds")
        .CM_FIELD(tauntChance)
        .CM_FIELD(tauntVol)
        .CM_FIELD(alertSnds)
        .CM_FIELD(alertVol)
        .CM_FIELD(cancelAttackTaunt)
        .CM_FIELD(footSteps)
        .CM_FIELD(footStepVol)
        .CM_FIELD(walkStepTime, "seconds")
        .CM_FIELD(runStepTime, "seconds")
        .property("target", [](const AI& a) { return a.target; })
        .property("targetVisible", [](const AI& a) { return a.targetVisible; })
        .property("heardPlayer", [](const AI& a) { return a.heardPlayer; })
        .property("playerAttacked", [](const AI& a) { return a.playerAttacked; })
        .property("attackFinished", [](const AI& a) { return a.attackFinished; })
        .property("startPosition", [](const AI& a) { return a.startPosition; })
        .property("spawned", [](const AI& a) { return a.spawned; })
        .property("followPlayer", [](const AI& a) { return a.followPlayer; })
        .property("stepInterval", [](const AI& a) { return a.stepInterval; })
        .property("attackRangeAmt", [](const AI& a) { return a.attackRangeAmt; })
        .CM_METHOD(SpawnNPC)
        .CM_METHOD(CommandNPC)
        .CM_METHOD(ChangeFaction)
        .CM_METHOD(SetCrouch);
  }

 private:
  void StopAndStand();
  void FollowStep();
  void RangeUpdate();
  void PlayerCollisions();
  void RegistrySearch();
  void PlayVoice(const AudioClip* clip);
  bool NoJokePlaying() const;
  void SetBool(const char* name, bool value);
  void CrossFade(const char* clip, float fade = 0.3f);
  std::vector<Ref<AudioSource>> addedSources_;
};

}  // namespace cm
