/*
 * Publishes a level's settings when its object is enabled, then acts on call: it switches the
 * opening objects on and off by timer and places the two enemies. OnEnable writes this view and
 * its timing values into the shared LevelModel, through which other code reaches the level. The
 * opening sequence begins in ActivateStartingEffect and goes on through Invoke, which takes its
 * later steps by method name, so those strings must match the methods listed in Reflect.
 */
#include "core/LevelView.h"

#include "core/Game.h"
#include "platform/log.h"

namespace cm {

namespace {

void SetAllActive(const std::vector<Ref<GameObject>>& objects, bool active) {
  for (const Ref<GameObject>& o : objects) {
    if (GameObject* object = o.get()) object->SetActive(active);
  }
}

// Moves `enemy` to `place` (position, then rotation) after handing it its
// patrol route; with `deactivateFirst` it is switched off before and left
// off, for something else to activate later.
void PlaceEnemy(GameObject& enemy, bool deactivateFirst, GameObject* route, Transform& place) {
  if (deactivateFirst) enemy.SetActive(false);
  if (EnemySetup::SetPatrolRoute) EnemySetup::SetPatrolRoute(&enemy, route);
  enemy.transform()->setPosition(place.position());
  enemy.transform()->setRotation(place.rotation());
}

}  // namespace

void LevelView::OnEnable() {
  // Only direct children count. The result replaces any value the scene gave the field and is 0
  // without a parent.
  totalDestination = Destinations ? Destinations->childCount() : 0;
  if (!Destinations) log::Warnf("LevelView on '{}': Destinations is not set", gameObject()->Path());
  Game* g = game();
  if (!g) {
    log::Errorf("LevelView on '{}': no Game in the scene", gameObject()->Path());
    return;
  }
  LevelModel& model = *g->model->level;
  model.CurrentLevelInfo = this;
  model.isLevelStartDelay = isStartDelay;
  model.StartDelayTime = StartDelayTime;
  model.EndTime = levelEndTime;
}

void LevelView::LevelStartPermanentActivation() { SetAllActive(LevelStartActivation, true); }

void LevelView::ActivateStartingEffect() {
  if (!isStartDelay) return;
  ActivateFirstObjects();
  Invoke("DeActivateFirstObjects", StartDelayTime);
  Invoke("DeActivateSecondObjects", StartDelayTime);
}

void LevelView::ActivateFirstObjects() {
  SetAllActive(StartingEffectObjects, true);
  // The second group must come before both groups end.
  if (ChangeBetweenObjectsTime >= StartDelayTime) ChangeBetweenObjectsTime = StartDelayTime * 0.5f;
  // With StartDelayTime 4 and a change time of 5, the change has just been moved to 2 seconds.
  // Without a second group nothing is scheduled and the first group stays on until StartDelayTime.
  if (!StartingEffectObjects2.empty()) Invoke("ActivateSecondObjects", ChangeBetweenObjectsTime);
}

void LevelView::ActivateSecondObjects() {
  SetAllActive(StartingEffectObjects, false);
  SetAllActive(StartingEffectObjects2, true);
}

void LevelView::DeActivateFirstObjects() { SetAllActive(StartingEffectObjects, false); }

void LevelView::DeActivateSecondObjects() { SetAllActive(StartingEffectObjects2, false); }

void LevelView::SetEnemyPoisitionAndWaypoints() {
  Game* g = game();
  if (!g) return;
  PlaceEnemy(*g->model->general->Enemy, isForcePosition, WaypointPath.get(), *EnemyPosition);
}

void LevelView::SetEnemyDogPoisitionAndWaypoints() {
  Game* g = game();
  if (!g) return;
  PlaceEnemy(*g->model->general->EnemyDog, isForcePositionDog, WaypointPathDog.get(),
             *EnemyDogPosition);
}

}  // namespace cm
