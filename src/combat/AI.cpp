// AI: set-up, perception (CanSeeTarget), pursuit (SearchTarget), targeting
// and factions. The timed sequences are in AI_Behaviours.cpp.
#include "combat/AI.h"

#include <cmath>

#include "core/GameController.h"
#include "core/SavedKeys.h"
#include "platform/log.h"
#include "platform/store.h"
#include "vehicles/CameraControl.h"

namespace cm {

namespace {

// Looks the camera up afresh on each call and returns null if the controller, its rig or the
// component is missing, so callers must test the result. References are resolved before it is
// handed out because OnEnable and Start read them at once.
CameraControl* RigCamera() {
  GameController* gc = GameController::instance.get();
  Transform* rig = gc ? gc->fpsCamera.get() : nullptr;
  CameraControl* cam = rig ? rig->gameObject()->GetComponent<CameraControl>() : nullptr;
  if (cam) cam->ResolveReferences();
  return cam;
}

// The root counts as part of its own hierarchy, and a null on either side gives false.
bool InHierarchy(const Transform* t, const Transform* root) {
  return t && root && (t == root || t->IsChildOf(root));
}

}  // namespace

// Gives 0, which is silence, both without a store and when no volume was ever saved. It needs a
// current engine.
float AI::SoundVolume() const {
  SavedStore* store = Engine::Current()->store();
  return store ? store->GetFloat(keys::SoundVolume, 0) : 0;
}

// Raises the point along upVec, not the enemy's own up axis, so a tilted body does not shift it
// sideways. OnEnable must have set upVec first.
Vector3 AI::EyePoint() const { return transform()->position() + upVec * eyeHeight; }

float AI::PlayerCapsuleHeight() const {
  cm::FPSWalker* walker = FPSWalker.get();
  return walker ? walker->capsuleHeight : 2.0f;
}

// The transform that stands in for the player as target while he leans; null without a walker or
// lean object.
Transform* AI::LeanPivot() const {
  cm::FPSWalker* walker = FPSWalker.get();
  GameObject* pivot = walker ? walker->leanObj.get() : nullptr;
  return pivot ? pivot->transform() : nullptr;
}

// The target is tested first because a missing player or pivot is null too, and a null target
// would otherwise match it.
bool AI::TargetIsPlayer() const {
  Transform* t = target.get();
  return t && (t == playerTransform.get() || t == LeanPivot());
}

// Aims a quarter of the capsule height above the player's position: a height of 2 gives 0.5.
// TargetAIComponent is left alone, so ReactToDamage clears it itself.
void AI::SetTargetToPlayer() {
  target = playerTransform;
  targetEyeHeight = PlayerCapsuleHeight() * 0.25f;
}

// --- set-up ---------------------------------------------------------------------

void AI::OnEnable() {
  // 1.
  if (GameController* gc = GameController::instance.get()) {
    simpleEnemyAnimator = gc->simpleEnemyAnimator;
    crouchEnemyAnimator = gc->crouchEnemyAnimator;
  }
  // 2. - 4.
  myTransform = transform();
  upVec = Vector3::up();
  startPosition = transform()->position();
  // Far enough back that the 6 s "recently hurt" window is closed even at time 0: -16 + 6 is -10.
  attackedTime = -16;
  timeout = 0;
  if (jokeFx) jokePlaying = -2 * jokeFx->length;
  collisionState = false;
  // 5. - 6. Two positional sources; a re-enabled enemy gains another pair.
  float volume = SoundVolume();
  // The saved volume was read once above, so this code does not pass later changes on to these
  // sources. A saved 0.5 with a factor of 0.7 gives 0.35.
  auto makeSource = [&](float factor) {
    auto* s = gameObject()->AddComponent<AudioSource>();
    s->spatialBlend = 1;
    s->setVolume(volume * factor);
    s->pitch = 1;
    s->dopplerLevel = 0;
    s->bypassEffects = s->bypassListenerEffects = s->bypassReverbZones = true;
    s->maxDistance = 10;
    s->rolloffMode = AudioRolloffMode::Linear;
    s->playOnAwake = false;
    return s;
  };
  footstepsFx = makeSource(footStepVol);
  vocalFx = makeSource(vocalVol);
  // 7.
  searchMask = kSearchMask;
  // 8.
  if (!objectWithAnims) objectWithAnims = transform();
  // Only one animation system is looked up; the other reference is not filled here.
  if (useMecanim) {
    AnimatorComponent = objectWithAnims->gameObject()->GetComponent<Animator>();
  } else if (Animation* anim = objectWithAnims->gameObject()->GetComponent<Animation>()) {
    AnimationComponent = anim;
    anim->wrapMode = WrapMode::Loop;
    if (AnimationState* s = anim->GetState("shoot")) {
      s->wrapMode = WrapMode::Once;
      s->speed = shootAnimSpeed;
    }
    // Layer -1 puts the movement clips below the default layer 0, so "shoot" can play over them.
    for (const char* name : {"idle", "walk", "run"})
      if (AnimationState* s = anim->GetState(name)) s->layer = -1;
    if (AnimationState* s = anim->GetState("walk")) s->speed = walkAnimSpeed;
    if (AnimationState* s = anim->GetState("run")) s->speed = runAnimSpeed;
    anim->Stop();
  }
  // 9.
  if (CameraControl* cam = RigCamera()) {
    playerObj = cam->playerObj;
    if (GameObject* weapon = cam->weaponObj.get())
      PlayerWeaponsComponent = weapon->GetComponentInChildren<WeaponManager>(true);
  }
  // Without a player object both references become null, and CanSeeTarget then skips its player
  // stage.
  playerTransform = playerObj ? playerObj->transform() : nullptr;
  FPSWalker = playerObj ? playerObj->GetComponent<cm::FPSWalker>() : nullptr;
  NPCAttackComponent = GetComponent<NPCAttack>();
  CharacterDamageComponent = GetComponent<CharacterDamage>();
  // 10.
  agent = GetComponent<NavMeshAgent>();
  if (NavMeshAgent* a = agent.get()) {
    a->speed = runSpeed;
    a->acceleration = 60;
  }
  // 11.
  colliders.clear();
  // The list was emptied first so that a re-enabled enemy does not hold its colliders twice;
  // inactive children are included.
  for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(true))
    colliders.emplace_back(c);
  // Copied before SpawnNPC raises attackRange to 2048 for a hunter, so on the first enable it
  // holds the tuned range.
  attackRangeAmt = attackRange;
  // 12.
  SetBool("Idle", true);
  SetBool("Walk", false);
  SetBool("Run", false);
  CrossFade("idle");
  // 13.
  if (!spawned) {
    // SpawnNPC starts new sequences, and old ones still running would drive the enemy alongside
    // them.
    StopAllCoroutines();
    SpawnNPC();
  }
}

void AI::Start() {
  // 1. registration
  NPCMgrObj = Find("NPC Manager");
  if (GameObject* mgr = NPCMgrObj.get()) {
    NPCRegistryComponent = mgr->GetComponent<NPCRegistry>();
    if (NPCRegistry* reg = NPCRegistryComponent.get()) {
      reg->Add(this);
      // Only the first enemy to find the field empty fills it in; it relies on OnEnable having set
      // playerTransform.
      if (!reg->player) reg->player = playerTransform;
    }
  }
  // 2.
  if (CameraControl* cam = RigCamera()) playerObj = cam->playerObj;
  // 3. random removal; the chance is not clamped.
  if (Engine::Current()->random().value() > randomSpawnChance) Destroy(gameObject());
}

void AI::SpawnNPC() {
  NavMeshAgent* a = agent.get();
  // A freshly enabled agent is placed at the navigation step; place it now.
  if (a && !a->isOnNavMesh())
    if (NavigationSystem* nav = NavigationSystem::Current()) nav->Refresh();
  // Without a placed agent no sequence starts, so the enemy stays idle until SpawnNPC is called
  // again.
  if (!a || !a->isOnNavMesh()) {
    log::Warn(
        "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
        "reposition NPC closer to navmesh.");
    return;
  }
  // Starts the one second during which CanSeeTarget does nothing.
  spawnTime = Time::time();
  StartCoroutine(PlayFootSteps());
  if (objectWithAnims.get() != transform()) StartCoroutine(UpdateModelYaw());
  if (!huntPlayer) {
    WaypointGroup* group = waypointGroup.get();
    Transform* first = nullptr;
    // firstWaypoint counts from 1, so 1 picks index 0. With four points a value of 5 fails the
    // range test, and the enemy stands watch instead, as it does for an empty slot.
    if (!standWatch && group && firstWaypoint >= 1 &&
        size_t(firstWaypoint) <= group->wayPoints.size())
      first = group->wayPoints[size_t(firstWaypoint - 1)].get();
    if (first) {
      curWayPoint = first;
      speedAmt = runSpeed;
      startPosition = first->position();
      TravelToPoint(first->position());
      StartCoroutine(Patrol());
      return;
    }
    TravelToPoint(startPosition);
    StartCoroutine(StandWatch());
    return;
  }
  // Faction 1 ignores a player who has not hurt it, so a hunter must belong to another faction.
  factionNum = 2;
  SetTargetToPlayer();
  // Gives the last known position a value before the first sighting.
  if (Transform* t = target.get())
    lastVisibleTargetPosition = t->position() + t->up() * targetEyeHeight;
  attackRange = 2048;
  StartCoroutine(AttackTarget());
  speedAmt = runSpeed;
  if (Transform* p = playerTransform.get()) TravelToPoint(p->position());
}

// --- perception -------------------------------------------------------------------

void AI::CanSeeTarget() {
  // Works in stages: drop a lost target, let the player be heard or swapped with his lean pivot,
  // then test the line of sight. The stages share target, and an early return keeps whatever state
  // was set before it.
  const float now = Time::time();
  // 1. blind and deaf for 1 s after being placed
  if (now < spawnTime + 1) return;
  // 2. a target that is gone
  AI* targetAI = TargetAIComponent.get();
  Transform* t = target.get();
  // The id tells a reference that was never set from one whose object has gone: a non-null id with
  // a null get() means the target was destroyed. Both kinds of loss clear everything at once.
  if ((TargetAIComponent.id().isNull() == false && (!targetAI || !targetAI->enabled())) ||
      (!target.id().isNull() && (!t || !t->gameObject()->activeInHierarchy()))) {
    if (targetVisible || t) log::Infof("perception: '{}' lost its target", gameObject()->Path());
    TargetAIComponent = nullptr;
    target = nullptr;
    targetVisible = heardTarget = false;
    return;
  }
  Transform* player = playerTransform.get();
  cm::FPSWalker* walker = FPSWalker.get();
  Transform* lean = LeanPivot();
  CapsuleCollider* capsule = walker ? walker->capsule.get() : nullptr;
  // 3. player awareness
  if ((factionNum != 1 || playerAttacked) && capsule && player) {
    float capsuleHeight = PlayerCapsuleHeight();
    Vector3 head = player->position() + upVec * (capsuleHeight * 0.25f);
    float d = Vector3::Distance(EyePoint(), head);
    if (huntPlayer) SetTargetToPlayer();
    if (!heardPlayer && !huntPlayer) {
      Transform* cur = target.get();
      // An enemy busy with another AI is not drawn away by the player's shots.
      bool targetFree = !cur || cur == player || cur == lean;
      WeaponManager* weapons = PlayerWeaponsComponent.get();
      WeaponBehavior* weapon = weapons ? weapons->CurrentWeaponBehavior() : nullptr;
      if (now > walker->dropTime + 2.5f && d < listenRange && targetFree && weapon) {
        WeaponBehaviorComponent = weapon;
        // A shot stays audible for 2 s after it starts, so a poll made every 0.3 s does not miss
        // it.
        if (now < weapon->shootStartTime + 2 && !weapon->silentShots) {
          // The pivot is itself the point to aim at, so it needs no height offset and stays the
          // target.
          if (cur && cur == lean) {
            targetEyeHeight = 0;
            pursueTarget = true;
          } else {
            SetTargetToPlayer();
          }
          heardPlayer = true;
          // Heard at 10 s, the shot lifts the view-angle limit until 16 s. The return skips the
          // sight test, so targetVisible keeps its last value for this poll.
          timeout = now + 6;
          log::Infof("perception: '{}' heard a shot", gameObject()->Path());
          return;
        }
      }
    }
    if (d < attackRangeAmt) {
      float leanAbs = std::fabs(walker->leanAmt);
      // At distance 5 with a lean of 0.3, a recently hurt or alerted enemy aims at the pivot; once
      // the lean falls below 0.1 or the distance below 2, the test further down returns it to the
      // player.
      if (d > 2 && leanAbs > 0.1f && target.get() == player && lean &&
          (now < attackedTime + 6 || heardPlayer)) {
        targetEyeHeight = 0;
        target = lean;
      }
      if ((d < 2 || leanAbs < 0.1f) && lean && target.get() == lean) SetTargetToPlayer();
    }
  }
  // 4. line of sight
  t = target.get();
  targetAI = TargetAIComponent.get();
  // Only the player, his pivot or an enabled AI can be seen. The target was read again because the
  // stage above may have changed it.
  bool sightTarget = (t && (t == player || t == lean)) || (targetAI && targetAI->enabled() && t);
  if (sightTarget) {
    bool wasVisible = targetVisible;
    Vector3 eye = EyePoint();
    targetPos = t->position() + t->up() * targetEyeHeight;
    targetDistance = Vector3::Distance(eye, targetPos);
    targetDirection = (targetPos - eye).normalized();
    if (targetDistance > attackRangeAmt) {
      targetVisible = false;
      sightBlocked = true;
      if (wasVisible) log::Infof("perception: '{}' lost sight of its target", gameObject()->Path());
      return;
    }
    // The angle limit applies only to the player's own transform, and only while nothing has
    // alerted the enemy. A dot product of -0.45 is about 117 degrees to either side, so only a
    // region behind the enemy is hidden.
    bool inView = huntPlayer || timeout >= now || now <= attackedTime + 6 || t != player ||
                  heardPlayer || (walker && walker->sprintActive) ||
                  Vector3::Dot(targetDirection, transform()->forward()) >= -0.45f;
    sightBlocked = false;
    hits.clear();
    // A ray the physics world can walk. Any other (no world, a point that
    // is not finite, no length) finds nothing: it goes to RaycastAll as it
    // is, which says what is wrong, if anything.
    auto finite = [](const Vector3& v) {
      return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    const bool walkable = PhysicsWorld::Current() && finite(eye) && finite(targetDirection) &&
                          std::isfinite(targetDistance) && targetDistance > 0;
    if (!walkable) Physics::RaycastAll(eye, targetDirection, targetDistance, searchMask);
    if (!inView) {
      // Out of view the ray decides nothing: it is not cast. The move sync
      // it would have made still happens, so the physics world takes in
      // moved transforms at the same moments either way.
      if (walkable && PhysicsWorld::Current()->autoSyncTransforms())
        PhysicsWorld::Current()->SyncTransforms();
      playerIsBehind = true;
      sightBlocked = true;
    } else {
      playerIsBehind = false;
      bool blocked = false;
      Collider* leanCol = walker ? walker->leanCol.get() : nullptr;
      Transform* self = transform();
      // Walking the ray's hits nearest first, the first hit that is not a
      // part of this enemy decides: for a faction-1 enemy the player has not
      // hurt, the player's own colliders hide him; a part of the target
      // makes it visible; anything else blocks. Hits on the enemy's own
      // parts are passed over. The ray is walked only up to that hit.
      const bool playerHides = factionNum == 1 && !playerAttacked;
      auto hidesByPlayer = [&](const RaycastHit& hit) {
        return playerHides && (hit.collider == capsule || (leanCol && hit.collider == leanCol));
      };
      auto inTarget = [&](const RaycastHit& hit) {
        // The collider's own transform tells body parts apart from the body.
        Transform* ct = hit.collider ? hit.collider->transform() : hit.transform;
        return InHierarchy(ct, t) || InHierarchy(hit.transform, t);
      };
      auto decides = [&](const RaycastHit& hit) {
        if (hidesByPlayer(hit) || inTarget(hit)) return true;
        Transform* ct = hit.collider ? hit.collider->transform() : hit.transform;
        return !InHierarchy(ct, self);
      };
      // Captures a single reference where `decides` holds three, and must not outlive it.
      auto decidesRef = [&decides](const RaycastHit& hit) {
        return decides(hit);
      };  // no allocation
      RaycastHit first;
      // If no hit decides, `blocked` stays false and the target counts as visible; the ray ends at
      // the target point, which need not lie inside a collider.
      if (walkable && Physics::RaycastFirstAccepted(eye, targetDirection, first, targetDistance,
                                                    searchMask, decidesRef)) {
        hits.push_back(first);
        // The hiding test comes first because the player's capsule can also be part of the target.
        if (!hidesByPlayer(first) && inTarget(first))
          attackHit = first;
        else
          blocked = true;
      }
      if (!blocked) {
        targetVisible = true;
        pursueTarget = t == lean;
        if (!wasVisible)
          log::Infof("perception: '{}' sees '{}'", gameObject()->Path(), t->gameObject()->Path());
        return;
      }
      sightBlocked = true;
      // A target hidden from sight is still heard while its attackTime lies ahead and it is within
      // listenRange.
      if (targetAI && !huntPlayer && targetAI->attackTime > now &&
          Vector3::Distance(transform()->position(), targetAI->transform()->position()) <
              listenRange) {
        heardTarget = true;
        timeout = now + 6;
      }
    }
    if (wasVisible) log::Infof("perception: '{}' lost sight of its target", gameObject()->Path());
  }
  // 5.
  targetVisible = false;
}

// Heads for the target's current position and ignores the argument. Nothing moves while a shot is
// out, and a hunter's travel is left alone.
void AI::SearchTarget(const Vector3&) {
  if (!attackFinished) return;
  Transform* t = target.get();
  AI* targetAI = TargetAIComponent.get();
  bool valid = (t && (t == playerTransform.get() || t == LeanPivot())) ||
               (t && targetAI && targetAI->enabled());
  if (!valid) {
    // Clearing `damaged` lets ReactToDamage choose a new attacker after the old target is gone.
    damaged = false;
    timeout = 0;
    return;
  }
  if (huntPlayer) return;
  speedAmt = runSpeed;
  TravelToPoint(t->position());
}

void AI::ChangeFaction(int factionChange) {
  factionNum = factionChange;
  target = nullptr;
}

void AI::ReactToDamage(const DamageInfo& hit) {
  // Recorded before any test, so even a hit that changes no target opens 6 s of all-round sight.
  attackedTime = Time::time();
  CharacterDamage* health = CharacterDamageComponent.get();
  if (damaged || huntPlayer || !health) return;
  // With 100 initial points, 65 or more brings no reaction and 64 does.
  if (health->hitPoints >= health->initialHitPoints * 0.65f) return;
  if (hit.byPlayer) {
    if (ignoreFriendlyFire) return;
    SetTargetToPlayer();
    // Ends a faction-1 enemy's neutrality: the player can now be noticed and no longer blocks its
    // sight ray.
    playerAttacked = true;
    TargetAIComponent = nullptr;
  } else if (Transform* attacker = hit.attacker.get()) {
    AI* other = attacker->gameObject()->GetComponent<AI>();
    // Attackers without an AI and members of the same faction are ignored, and `damaged` stays
    // false so that a later hit can still count.
    if (!other || other->factionNum == factionNum) return;
    target = attacker;
    TargetAIComponent = other;
    targetEyeHeight = other->eyeHeight;
  } else {
    return;
  }
  // Set only once a target was chosen; it holds off further switches until SearchTarget clears it.
  damaged = true;
  log::Infof("perception: '{}' turns on its attacker", gameObject()->Path());
}

}  // namespace cm
