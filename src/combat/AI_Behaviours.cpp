// AI: the timed sequences (watch, patrol, attack, shoot, turn, footsteps,
// model yaw) and the commands. Each watch, patrol and attack cycle ends with
// a 0.3 s wait (one frame on the cycle whose InitializeAnim was the first).
#include <cmath>

#include "combat/AI.h"
#include "platform/log.h"

namespace cm {

namespace {
float Now() { return Time::time(); }
Random& Rng() { return Engine::Current()->random(); }
}  // namespace

// --- animation and movement helpers ---------------------------------------------------

void AI::SetBool(const char* name, bool value) {
  // The two animation systems exclude each other: SetBool acts only with Mecanim and CrossFade
  // only without it, so callers issue both and the one that does not apply drops out.
  if (!useMecanim) return;
  if (Animator* a = AnimatorComponent.get()) a->SetBool(name, value);
}

void AI::CrossFade(const char* clip, float fade) {
  if (useMecanim) return;
  if (Animation* a = AnimationComponent.get())
    if (a->GetState(clip)) a->CrossFade(clip, fade);
}

// While a shot is in progress attackFinished is false and the request is dropped, so it cannot
// restart the agent that Shoot has stopped. Callers set speedAmt first, because it becomes both
// the agent's speed and the gait shown.
void AI::TravelToPoint(const Vector3& position) {
  if (!attackFinished) return;
  NavMeshAgent* a = agent.get();
  if (!a || !a->isActiveAndEnabled() || !a->isOnNavMesh()) return;
  a->SetDestination(position);
  a->setIsStopped(false);
  a->speed = speedAmt;
  SetSpeed(speedAmt);
}

// Picks the animation and the footstep interval but leaves the agent's own speed alone. A positive
// speed is not enough to show movement: there must be a path, found or pending, and with Mecanim
// also real velocity or a pending path, so a blocked NPC does not walk on the spot.
void AI::SetSpeed(float speed) {
  NavMeshAgent* a = agent.get();
  bool hasPath = a && (a->hasPath() || a->pathPending());
  bool movingNow = !useMecanim || (a && (a->velocity().sqrMagnitude() > 0 || a->pathPending()));
  if (speed > walkSpeed && hasPath && movingNow) {
    SetBool("Attacking", false);
    SetBool("Run", true);
    SetBool("Walk", false);
    SetBool("Idle", false);
    CrossFade("run");
    stepInterval = runStepTime;
  } else if (speed > 0 && hasPath && movingNow) {
    SetBool("Attacking", false);
    SetBool("Walk", true);
    SetBool("Idle", false);
    SetBool("Run", false);
    CrossFade("walk");
    stepInterval = walkStepTime;
  } else {
    // Idle waits until the shot is over and attackTime, which Shoot sets two seconds ahead after
    // firing, has passed.
    if (attackFinished && attackTime < Now()) {
      SetBool("Idle", true);
      SetBool("Attacking", false);
    } else {
      SetBool("Idle", false);
    }
    SetBool("Walk", false);
    SetBool("Run", false);
    CrossFade("idle");
    // A negative interval means standing: PlayFootSteps stays silent and UpdateModelYaw turns the
    // model to idleYaw.
    stepInterval = -1;
  }
}

void AI::StopAndStand() {
  speedAmt = 0;
  if (NavMeshAgent* a = agent.get())
    if (a->isActiveAndEnabled() && a->isOnNavMesh()) a->setIsStopped(true);
  SetSpeed(0);
  if (useMecanim) {
    if (attackFinished && attackTime < Now()) SetBool("Idle", true);
    SetBool("Walk", false);
    SetBool("Run", false);
  } else {
    CrossFade("idle");
  }
}

void AI::FollowStep() {
  Transform* player = playerTransform.get();
  if (!player) return;
  float d = Vector3::Distance(player->position(), transform()->position());
  if (d > pickNextDestDist) {
    // Two distances and a two-second hold keep the gait from flickering. With pickNextDestDist at
    // 3, the NPC runs beyond 6; between 3 and 6 it keeps its speed until two seconds after its
    // last running step, then walks; at 3 or less it stands.
    if (d > 2 * pickNextDestDist) {
      speedAmt = runSpeed;
      lastRunTime = Now();
    } else if (Now() > lastRunTime + 2) {
      speedAmt = walkSpeed;
    }
    TravelToPoint(player->position());
  } else {
    StopAndStand();
  }
}

void AI::RangeUpdate() {
  // An attackRange of 10 becomes 60 for the six seconds after attackedTime, then falls back to 10.
  attackRangeAmt = Now() < attackedTime + 6 ? attackRange * 6 : attackRange;
}

// Takes effect once: each cycle tries again until the player and its capsule are there, and
// collisionState then ends the attempts.
void AI::PlayerCollisions() {
  cm::FPSWalker* walker = FPSWalker.get();
  CapsuleCollider* capsule = walker ? walker->capsule.get() : nullptr;
  if (!playerObj || !playerObj->activeInHierarchy() || collisionState || !capsule) return;
  // Colliders join the physics world at its next step; the cycle that runs
  // inside SpawnNPC (during the enemy's own enable) leaves this to the next.
  if (Time::time() <= spawnTime) return;
  for (const Ref<Collider>& c : colliders)
    if (Collider* col = c.get()) Physics::IgnoreCollision(col, capsule);
  collisionState = true;
}

void AI::RegistrySearch() {
  NPCRegistry* reg = NPCRegistryComponent.get();
  if (!reg) return;
  Component* member = nullptr;
  Transform* found = reg->FindClosestTarget(gameObject(), this, transform()->position(),
                                            attackRangeAmt, factionNum, &member);
  // Finding the present target again changes nothing, so the other AI and its eye height are
  // copied here only when the target changes.
  if (!found || found == target.get()) return;
  // The registry's part: the nearest hostile becomes the target.
  if (found == playerTransform.get()) {
    // The player has to be dealt with before the cast below, which takes the returned member to be
    // an AI. The null TargetAIComponent keeps AttackTarget from taking him for a vanished
    // opponent.
    SetTargetToPlayer();
    TargetAIComponent = nullptr;
    return;
  }
  auto* other = static_cast<AI*>(member);
  target = found;
  TargetAIComponent = other;
  targetEyeHeight = other->eyeHeight;
}

// The first call sets animInit, the second clears it and later calls leave it cleared, because
// animInitialized stays true. The flag holds between calls, and the loops read it at the end of a
// cycle to choose their wait.
void AI::InitializeAnim() {
  if (animInit || animInitialized) {
    animInit = false;
  } else {
    animInit = true;
    animInitialized = true;
  }
}

// Walks the route back and forth. With four points the indexes go 0, 1, 2, 3, 2, 1, 0, 1, and
// countBackwards keeps the direction between calls. An index outside the list gives null, which
// makes the next Patrol cycle hand over to StandWatch.
Transform* AI::PickNextWaypoint(Transform*, int n) {
  WaypointGroup* group = waypointGroup.get();
  if (!group || group->wayPoints.empty()) return nullptr;
  int count = int(group->wayPoints.size());
  auto at = [&](int i) {
    return i >= 0 && i < count ? group->wayPoints[size_t(i)].get() : nullptr;
  };
  if (countBackwards) {
    if (n == 0) {
      countBackwards = false;
      return at(1);
    }
    return at(n - 1);
  }
  if (n >= count - 1) {
    countBackwards = true;
    return at(n - 1);
  }
  return at(n + 1);
}

// --- the driving sequences ----------------------------------------------------------

Routine AI::StandWatch() {
  // Each cycle senses, fights if there is cause, then moves. The post is startPosition, so
  // changing that field sends an NPC that is not following to the new place on a later cycle.
  while (true) {
    // 1.
    if (huntPlayer) {
      SpawnNPC();
      co_return;
    }
    // 2.
    RangeUpdate();
    PlayerCollisions();
    CanSeeTarget();
    // 3.
    if ((target && targetVisible) || heardPlayer || heardTarget) {
      co_await StartCoroutine(AttackTarget());
    } else {
      RegistrySearch();
    }
    // 4.
    if (attackTime < Now()) {
      bool handled = false;
      // An NPC that is not following, or is under orders, goes back to its post; a follower
      // without orders trails the player. A follower that has carried out an order takes neither
      // path and stands there until CommandNPC clears orderedMove.
      if (!followPlayer || orderedMove) {
        if (Vector3::Distance(startPosition, transform()->position()) > pickNextDestDist) {
          speedAmt = orderedMove ? runSpeed : walkSpeed;
          InitializeAnim();
          TravelToPoint(startPosition);
          handled = true;
        } else if (!followPlayer) {
          StopAndStand();
          handled = true;
        }
      }
      if (!handled && !orderedMove) {
        Transform* player = playerTransform.get();
        if (player &&
            Vector3::Distance(player->position(), transform()->position()) > pickNextDestDist) {
          InitializeAnim();
          FollowStep();
          handled = true;
        }
      }
      if (!handled) StopAndStand();
    }
    // 5.
    if (animInit)
      co_await WaitFrames(1);
    else
      co_await WaitForSeconds(0.3f);
  }
}

Routine AI::Patrol() {
  while (true) {
    // 1. - 2.
    if (huntPlayer) {
      SpawnNPC();
      co_return;
    }
    WaypointGroup* group = waypointGroup.get();
    Transform* wp = curWayPoint.get();
    if (!wp || !group) {
      // Started, not awaited: the watch runs on its own while this routine ends.
      StartCoroutine(StandWatch());
      co_return;
    }
    // 3.
    Vector3 p = wp->position();
    float d = Vector3::Distance(p, transform()->position());
    int n = -1;
    // The index stays -1 if the waypoint is not in the group; if it is listed twice, the later
    // place counts.
    for (size_t i = 0; i < group->wayPoints.size(); ++i)
      if (group->wayPoints[i].get() == wp) n = int(i);
    int last = int(group->wayPoints.size()) - 1;
    bool endOfRoute = false;
    // 4.
    if (patrolOnce && n == last) {
      if (d < pickNextDestDist) endOfRoute = true;
    } else if (d < pickNextDestDist) {
      if (group->wayPoints.size() == 1) {
        endOfRoute = true;
      } else {
        // p still holds the point just reached, so the new waypoint becomes the destination on the
        // next cycle.
        curWayPoint = PickNextWaypoint(wp, n);
        // A spawned NPC may run to its first waypoint; from then on it walks.
        if (spawned) walkOnPatrol = true;
      }
    }
    if (endOfRoute) {
      // 10.
      speedAmt = 0;
      // The last point becomes the post, so StandWatch holds it instead of sending the NPC back to
      // where it began.
      startPosition = p;
      StartCoroutine(StandWatch());
      co_return;
    }
    // 5.
    RangeUpdate();
    PlayerCollisions();
    CanSeeTarget();
    // 6.
    if ((target && targetVisible) || heardPlayer || heardTarget) {
      co_await StartCoroutine(AttackTarget());
    } else {
      // 7.
      RegistrySearch();
      // 8.
      if (attackTime < Now()) {
        // An order to an NPC that is not following replaces the route for good: it runs to
        // startPosition and, once there, hands over to StandWatch.
        if (orderedMove && !followPlayer) {
          if (Vector3::Distance(startPosition, transform()->position()) > pickNextDestDist) {
            speedAmt = runSpeed;
            TravelToPoint(startPosition);
          } else {
            StopAndStand();
            StartCoroutine(StandWatch());
            co_return;
          }
        } else if (followPlayer && !orderedMove) {
          FollowStep();
        } else {
          speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
          TravelToPoint(p);
        }
      }
    }
    // 9.
    co_await WaitForSeconds(0.3f);
  }
}

// Runs until the target is gone, out of range or unseen for too long, then returns control to the
// watch or patrol awaiting it. A hunting NPC skips the range and time limits.
Routine AI::AttackTarget() {
  // 1.
  if (Time::timeSinceLevelLoad() < 1) co_await WaitForSeconds(1);
  while (true) {
    const float now = Now();
    // 2.
    AI* targetAI = TargetAIComponent.get();
    // An id without a live, enabled AI behind it means the opponent is destroyed or dead; the
    // death hook disables the AI, which ends the fight here.
    bool targetAIGone = !TargetAIComponent.id().isNull() && (!targetAI || !targetAI->enabled());
    if (!target || (targetAIGone && !huntPlayer)) {
      heardPlayer = heardTarget = damaged = false;
      TargetAIComponent = nullptr;
      timeout = 0;
      co_return;
    }
    // 3. taunt
    if (now > lastTauntTime + tauntDelay) {
      float roll = Rng().value();
      // Taunts hold back until the alert call has been made, unless there are no alert sounds. A
      // failed roll leaves lastTauntTime alone, so it is repeated next cycle rather than after
      // another tauntDelay.
      if (roll < tauntChance && (alertTaunt || alertSnds.empty()) && !tauntSnds.empty()) {
        if (AudioSource* v = vocalFx.get()) {
          v->setVolume(SoundVolume() * tauntVol);
          v->pitch = Rng().Range(0.94f, 1.0f);
          v->spatialBlend = 1;
          v->PlayOneShot(tauntSnds[size_t(Rng().Range(0, int(tauntSnds.size())))]);
        }
        lastTauntTime = now;
      }
    }
    // 4. alert call
    if (!alertTaunt && !alertSnds.empty()) {
      if (AudioSource* v = vocalFx.get()) {
        v->setVolume(SoundVolume() * alertVol);
        v->pitch = Rng().Range(0.94f, 1.0f);
        v->spatialBlend = 1;
        v->PlayOneShot(alertSnds[size_t(Rng().Range(0, int(alertSnds.size())))]);
      }
      // The alert counts as a taunt, so the first real taunt comes at least tauntDelay later.
      // alertTaunt stays set until the time limit in step 10 clears it.
      lastTauntTime = now;
      alertTaunt = true;
    }
    // 5.
    Transform* t = target.get();
    if (!t) continue;
    float d = Vector3::Distance(transform()->position(), t->position());
    // 6.
    if (huntPlayer) {
      InitializeAnim();
      target = playerTransform;
      speedAmt = runSpeed;
      if (Transform* p = playerTransform.get()) TravelToPoint(p->position());
    } else {
      if (heardPlayer && TargetIsPlayer()) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget(t->position());
      }
      if (heardTarget) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget(t->position());
      }
      if (d > attackRangeAmt) {
        target = nullptr;
        speedAmt = walkSpeed;
        co_return;
      }
    }
    t = target.get();
    if (!t) continue;
    // 7.
    Transform* lean = LeanPivot();
    lastVisibleTargetPosition =
        pursueTarget && lean ? lean->position() : t->position() + t->up() * targetEyeHeight;
    // 8.
    CanSeeTarget();
    bool shotThisCycle = false;
    // Each cycle with the target in sight moves the deadline to six seconds ahead. A target last
    // seen at 20 s is given up on the first unseen cycle from 26 s on, provided no shot is in
    // progress.
    if (targetVisible) {
      // 9.
      timeout = now + 6;
      if (d > shootRange) {
        if (!huntPlayer) SearchTarget(t->position());
      } else {
        // Not awaited, so the NPC can fire while it turns. The turning check keeps a second turn
        // from setting the rotation in the same frames.
        if (!turning) StartCoroutine(RotateTowards(lastVisibleTargetPosition, 20, 2, true));
        speedAmt = 0;
        SetSpeed(0);
        if (NavMeshAgent* a = agent.get()) a->speed = 0;
      }
      InitializeAnim();
      speedAmt = runSpeed;
      Vector3 toAim = lastVisibleTargetPosition - EyePoint();
      // Height is left out of the angle, so for an upright NPC a target straight ahead but a floor
      // higher still measures 0 degrees.
      toAim.y = 0;
      float a = Vector3::Angle(transform()->forward(), toAim);
      if (d < shootRange && a < shootAngle) {
        if (attackFinished) {
          co_await StartCoroutine(Shoot());
          shotThisCycle = true;
        } else {
          speedAmt = 0;
          SetSpeed(0);
          if (NavMeshAgent* ag = agent.get())
            if (ag->isActiveAndEnabled() && ag->isOnNavMesh()) ag->setIsStopped(true);
        }
      }
    } else if (!huntPlayer && attackFinished) {
      // 10.
      if (timeout <= now) {
        heardTarget = heardPlayer = alertTaunt = false;
        speedAmt = 0;
        SetSpeed(0);
        if (NavMeshAgent* ag = agent.get())
          if (ag->isActiveAndEnabled() && ag->isOnNavMesh()) ag->setIsStopped(true);
        target = nullptr;
        log::Infof("perception: '{}' gave up its target", gameObject()->Path());
        co_return;
      }
      InitializeAnim();
      speedAmt = runSpeed;
      SetSpeed(runSpeed);
      // Passes the target's present position, not the one where it was last seen.
      SearchTarget(t->position());
    }
    (void)shotThisCycle;
    // 11.
    if (animInit)
      co_await WaitFrames(1);
    else
      co_await WaitForSeconds(0.3f);
  }
}

// One whole shot: wind-up, fire, recovery. Callers must check attackFinished first; it stays false
// to the end and so blocks travel and further shots.
Routine AI::Shoot() {
  // 1. - 2.
  attackFinished = false;
  SetBool("Idle", false);
  SetBool("Walk", false);
  SetBool("Run", false);
  SetBool("Attacking", true);
  CrossFade("shoot");
  speedAmt = 0;
  SetSpeed(0);
  if (NavMeshAgent* a = agent.get())
    if (a->isActiveAndEnabled() && a->isOnNavMesh()) a->setIsStopped(true);
  // 3.
  co_await WaitForSeconds(delayShootTime);
  // 4. fire at the aim point of the moment
  if (NPCAttack* attack = NPCAttackComponent.get()) {
    attack->aimOrigin = EyePoint();
    // The target may have been cleared during the delay; the shot then goes to the last known aim
    // point.
    Transform* t = target.get();
    attack->aimPoint = t ? t->position() + t->up() * targetEyeHeight : lastVisibleTargetPosition;
    if (pursueTarget) attack->aimPoint = lastVisibleTargetPosition;
    attack->Fire();
  }
  if (cancelAttackTaunt)
    if (AudioSource* v = vocalFx.get()) v->Stop();
  // 5.
  attackTime = Now() + 2;
  // 6.
  float wait;
  // The delay counts again in the recovery. With delayShootTime 0.5 and shotDuration 1, Mecanim
  // waits another 1.5 to 2.25 s after firing, so the shot takes 2 to 2.75 s in all.
  if (useMecanim) {
    wait = delayShootTime + Rng().Range(shotDuration, shotDuration + 0.75f);
  } else {
    float clip = 0;
    if (Animation* a = AnimationComponent.get())
      if (AnimationState* s = a->GetState("shoot")) clip = s->length();
    wait = clip + delayShootTime + Rng().Range(shotDuration, shotDuration + randShotDelay);
  }
  co_await WaitForSeconds(wait);
  // 7.
  attackFinished = true;
  SetBool("Attacking", false);
}

// Turns the body until the time is up or cancelRotate is set. The flag is cleared only on the way
// out, so one raised while no turn is running would end the next turn at once; those who start a
// commanded turn therefore clear it first.
Routine AI::RotateTowards(Vector3 position, float rotationSpeed, float turnTimer, bool attacking) {
  // 1.
  const float turnStart = Now();
  SetSpeed(0);
  if (NavMeshAgent* a = agent.get())
    if (a->isActiveAndEnabled() && a->isOnNavMesh()) a->setIsStopped(true);
  // 2.
  while (Now() < turnStart + turnTimer && !cancelRotate) {
    turning = true;
    Vector3 aim;
    if (pursueTarget) {
      if (Transform* lean = LeanPivot()) position = lean->position();
      aim = lastVisibleTargetPosition;
    } else {
      Transform* t = target.get();
      AI* targetAI = TargetAIComponent.get();
      // Only an attacking turn tracks the moving target, and only if that is the player or an
      // enabled AI; other turns keep to the fixed position.
      bool aimAtTarget =
          t && attacking && (t == playerTransform.get() || (targetAI && targetAI->enabled()));
      aim = aimAtTarget ? t->position() + t->up() * targetEyeHeight : position;
      lastVisibleTargetPosition = aim;
    }
    Vector3 v = aim - transform()->position();
    if (v.x == 0 || v.z == 0) break;
    Quaternion towards = Quaternion::LookRotation({v.x, 0, v.z});
    // Covers a share of the remaining angle each frame, so the turn starts fast and eases out. At
    // speed 20 and 0.02 s a frame the share is 0.4: 90 degrees left become 54, then 32.4.
    Quaternion r =
        Quaternion::Slerp(transform()->rotation(), towards, rotationSpeed * Time::deltaTime());
    // Keeping only the yaw holds the body upright.
    transform()->setRotation(Quaternion::Euler(0, r.eulerAngles().y, 0));
    co_await WaitFrames(1);
  }
  // 3.
  cancelRotate = false;
  turning = false;
}

// Turns the model, not the AI's own transform, so aiming and movement are unaffected. At 180
// degrees a second, going from an idleYaw of 0 to a movingYaw of 45 takes a quarter of a second.
Routine AI::UpdateModelYaw() {
  while (true) {
    float wanted = stepInterval > 0 ? movingYaw : idleYaw;
    yawAmt = Mathf::MoveTowards(yawAmt, wanted, 180 * Time::deltaTime());
    if (Transform* model = objectWithAnims.get())
      model->setLocalRotation(Quaternion::AngleAxis(yawAmt, Vector3::up()));
    co_await WaitFrames(1);
  }
}

Routine AI::PlayFootSteps() {
  while (true) {
    if (!footSteps.empty() && stepInterval > 0) {
      if (AudioSource* s = footstepsFx.get()) {
        s->pitch = 1;
        s->setVolume(SoundVolume() * footStepVol);
        s->PlayOneShot(footSteps[size_t(Rng().Range(0, int(footSteps.size())))]);
      }
    }
    // The interval is read afresh after each step, so a new gait sets in once the current wait is
    // over. Both branches suspend; without that the loop would never give up the frame.
    if (stepInterval > 0)
      co_await WaitForSeconds(stepInterval);
    else
      co_await WaitFrames(1);
  }
}

// --- commands -----------------------------------------------------------------------

bool AI::NoJokePlaying() const { return !jokeFx || jokePlaying + jokeFx->length < Now(); }

void AI::PlayVoice(const AudioClip* clip) {
  AudioSource* v = vocalFx.get();
  if (!v || !clip) return;
  v->pitch = Rng().Range(0.94f, 1.0f);
  v->spatialBlend = 1;
  v->PlayOneShot(clip);
}

// A use toggles between following and staying, at most once per half second. Quicker presses skip
// the toggle but still count towards the joke: after one at 10.0 s, a press at 10.3 s does only
// the latter.
void AI::CommandNPC() {
  const float now = Now();
  // 1.
  if (factionNum == 1 && followOnUse && now > commandedTime + 0.5f) {
    cancelRotate = false;
    orderedMove = false;
    commandedTime = now;
    if (attackFinished && !turning) {
      Vector3 p = playerTransform ? playerTransform->position() : transform()->position();
      StartCoroutine(RotateTowards(p, 10, 2, false));
    }
    if (followPlayer) {
      if ((stayFx1 || stayFx2) && NoJokePlaying())
        PlayVoice(Rng().value() > 0.5f ? stayFx1 : stayFx2);
      // Staying makes this spot the post, so StandWatch does not walk the NPC back to an older
      // one.
      startPosition = transform()->position();
      followPlayer = false;
    } else {
      if ((followFx1 || followFx2) && NoJokePlaying())
        PlayVoice(Rng().value() > 0.5f ? followFx1 : followFx2);
      followPlayer = true;
    }
  }
  // 2. jokes
  if (jokeFx && factionNum == 1 && followOnUse) {
    // With jokeActivate at 3, three presses less than 0.5 s apart only count up and the fourth
    // plays the joke. A slower press resets the count to 0 and is not counted itself.
    if (jokeCount == 0) talkedTime = now;
    if (now < talkedTime + 0.5f) {
      talkedTime = now;
      ++jokeCount;
      if (jokeCount <= jokeActivate) return;
      PlayVoice(jokeFx2 ? (Rng().value() > 0.5f ? jokeFx : jokeFx2) : jokeFx);
      jokePlaying = now;
    }
    jokeCount = 0;
  }
}

// Moves nothing itself: the next watch or patrol cycle reads these fields. Without runToPos,
// orderedMove is false, so a follower keeps following and a patrol keeps to its route.
void AI::GoToPosition(const Vector3& position, bool runToPos) {
  cancelRotate = true;
  orderedMove = runToPos;
  startPosition = position;
}

void AI::SayMoveToLine() {
  if ((moveToFx1 || moveToFx2) && NoJokePlaying())
    PlayVoice(Rng().value() > 0.5f ? moveToFx1 : moveToFx2);
}

// A missing controller leaves the current animations, but the eye height changes regardless.
void AI::SetCrouch(bool shouldCrouch) {
  if (Animator* a = AnimatorComponent.get()) {
    const AnimatorOverrideController* c = shouldCrouch ? crouchEnemyAnimator : simpleEnemyAnimator;
    if (c) a->setRuntimeAnimatorController(c);
  }
  eyeHeight = shouldCrouch ? 0.4f : 1.0f;
}

}  // namespace cm
