#pragma once
// LevelView: the settings and running state of one level. Each level object
// under the level parent carries one; when the level object is activated the
// view registers itself as `LevelModel.CurrentLevelInfo`, where progression,
// destinations, screens, timer, effects and doors find it.
#include <cstdint>
#include <vector>

#include "core/GameElements.h"

namespace cm {

// The hand-over to the enemy component, which comes with combat: combat
// installs the call that gives an enemy (the object carrying the enemy
// component) its patrol route (the object carrying the waypoint group).
// While none is installed the level view places enemies without a route.
struct EnemySetup {
  using PatrolRouteCall = void (*)(GameObject* enemy, GameObject* waypointGroup);
  static inline PatrolRouteCall SetPatrolRoute = nullptr;
};

class LevelView : public GameElements {
  CM_COMPONENT(LevelView, GameElements)
 public:
  // Fields in declared order. `currentDestination`, `totalDestination`,
  // `EarnedCash` and the door flags change during play (progression and
  // destinations write them); the rest is the level's scene data.
  Ref<Transform> StartingPoint;    // not used
  Ref<Transform> Destinations;     // parent of the destination objects, in play order
  int32_t currentDestination = 0;  // index of the current destination
  int32_t totalDestination = 0;    // number of destinations, counted when enabled
  float TotalTime = 0;             // seconds: the level's time allowance
  float OneStarDeductionTime = 0;  // seconds: remaining time below which 2 medals are left
  float TwoStarDeductionTime = 0;  // seconds: remaining time below which 1 medal is left
  bool isStartDelay = false;       // the opening-objects sequence runs
  float StartDelayTime = 0;        // seconds: length of the opening-objects sequence
  std::vector<Ref<GameObject>> StartingEffectObjects;   // first group of opening objects
  std::vector<Ref<GameObject>> StartingEffectObjects2;  // second group, replaces the first
  float ChangeBetweenObjectsTime = 0;  // seconds: when the second group replaces the first
  float EarnedCash = 0;                // cash earned so far; the scene value is the starting amount
  Ref<GameObject> StartingEffects;     // carries the opening effect
  Ref<GameObject> EndingEffects;       // carries the closing effect
  bool isOpenPermissionMainDoor = false;  // the player holds the main door's key
  bool isOpenPermissionRoom1 = false;
  bool isOpenPermissionRoom2 = false;
  bool isOpenPermissionRoom3 = false;
  bool isdoorOpenDestination = false;  // opening the main door completes the destination
  bool isroom1doorOpenDestination = false;
  bool isroom2doorOpenDestination = false;
  bool isroom3doorOpenDestination = false;
  float levelEndTime = 0;        // seconds: wait before the final level-complete step
  bool isForcePosition = false;  // deactivate the main enemy before placing it
  Ref<GameObject> WaypointPath;  // object carrying the main enemy's patrol route (waypoint group)
  Ref<Transform> EnemyPosition;  // where the main enemy is placed
  bool isForcePositionDog = false;  // the same for the dog enemy
  Ref<GameObject> WaypointPathDog;  // object carrying the dog enemy's patrol route
  Ref<Transform> EnemyDogPosition;  // where the dog enemy is placed
  std::vector<Ref<GameObject>> LevelStartActivation;  // switched on when the opening effects end

  // Registers this view as the current level and counts its destinations.
  void OnEnable() override;

  // Switches on the permanent start objects (when the opening effects end).
  void LevelStartPermanentActivation();
  // Runs the opening-objects sequence when `isStartDelay`:
  //   0 s                         first group on
  //   ChangeBetweenObjectsTime    first group off, second group on (if any)
  //   StartDelayTime              both groups off
  void ActivateStartingEffect();
  void ActivateFirstObjects();
  void ActivateSecondObjects();
  void DeActivateFirstObjects();
  void DeActivateSecondObjects();
  // Place the main / dog enemy at the level's position with its patrol route.
  void SetEnemyPoisitionAndWaypoints();
  void SetEnemyDogPoisitionAndWaypoints();

  static void Reflect(Reflector<LevelView>& r) {
    r.CM_FIELD(StartingPoint)
        .CM_FIELD(Destinations)
        .CM_FIELD(currentDestination)
        .CM_FIELD(totalDestination)
        .CM_FIELD(TotalTime, "seconds")
        .CM_FIELD(OneStarDeductionTime, "seconds")
        .CM_FIELD(TwoStarDeductionTime, "seconds")
        .CM_FIELD(isStartDelay)
        .CM_FIELD(StartDelayTime, "seconds")
        .CM_FIELD(StartingEffectObjects)
        .CM_FIELD(StartingEffectObjects2)
        .CM_FIELD(ChangeBetweenObjectsTime, "seconds")
        .CM_FIELD(EarnedCash)
        .CM_FIELD(StartingEffects)
        .CM_FIELD(EndingEffects)
        .CM_FIELD(isOpenPermissionMainDoor)
        .CM_FIELD(isOpenPermissionRoom1)
        .CM_FIELD(isOpenPermissionRoom2)
        .CM_FIELD(isOpenPermissionRoom3)
        .CM_FIELD(isdoorOpenDestination)
        .CM_FIELD(isroom1doorOpenDestination)
        .CM_FIELD(isroom2doorOpenDestination)
        .CM_FIELD(isroom3doorOpenDestination)
        .CM_FIELD(levelEndTime, "seconds")
        .CM_FIELD(isForcePosition)
        .CM_FIELD(WaypointPath)
        .CM_FIELD(EnemyPosition)
        .CM_FIELD(isForcePositionDog)
        .CM_FIELD(WaypointPathDog)
        .CM_FIELD(EnemyDogPosition)
        .CM_FIELD(LevelStartActivation)
        .CM_METHOD(LevelStartPermanentActivation)
        .CM_METHOD(ActivateStartingEffect)
        .CM_METHOD(ActivateFirstObjects)
        .CM_METHOD(ActivateSecondObjects)
        .CM_METHOD(DeActivateFirstObjects)
        .CM_METHOD(DeActivateSecondObjects)
        .CM_METHOD(SetEnemyPoisitionAndWaypoints)
        .CM_METHOD(SetEnemyDogPoisitionAndWaypoints);
  }
};

}  // namespace cm
