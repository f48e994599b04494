/*
 * Handles the on-foot player's use and order keys and the damage that ends his life. Both keys
 * share one ray along the view, differing in reach: using passes the object hit to the game,
 * ordering sends followers to the point hit. Death stops the key handling.
 */
#include "packages/onfoot/FPSPlayer.h"

#include <cmath>

#include "packages/onfoot/InputControl.h"
#include "packages/onfoot/NPCRegistry.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

// --- FPSPlayer -----------------------------------------------------------------

void FPSPlayer::Start() {
  // Replaces the scene's hit points, whatever they were.
  if (hooks.levelIndex && hooks.levelIndex() == kLastLevelIndex) hitPoints = kLastLevelHitPoints;
}

Transform* FPSPlayer::View() {
  GameObject* weapons = weaponObj.get();
  // The weapon object's parent gives the view, so aim includes looking up and down.
  return weapons && weapons->transform()->parent() ? weapons->transform()->parent() : transform();
}

bool FPSPlayer::LookAt(float distance, RaycastHit& hit) {
  Transform* view = View();
  // Masks out layer 2 and the player's own layer, so the ray cannot stop on a collider sharing his
  // layer.
  const int notSelf = ~((1 << 2) | (1 << gameObject()->layer()));
  return Physics::Raycast(view->position(), view->forward(), hit, distance, notSelf,
                          QueryTriggerInteraction::Ignore);
}

void FPSPlayer::Update() {
  InputControl* in = GetComponent<InputControl>();
  if (!in || dead) return;
  // Handled before the use key's early return, so orders work without an onUse hook.
  if (in->orderPress) OrderFollowers();
  if (!in->usePress || !hooks.onUse) return;
  RaycastHit hit;
  if (LookAt(useDistance, hit) && hit.collider) hooks.onUse(*this, *hit.collider->gameObject());
}

bool FPSPlayer::OrderFollowers() {
  NPCRegistry* registry = FindObjectOfType<NPCRegistry>();
  if (!registry) return false;
  RaycastHit hit;
  if (!LookAt(orderDistance, hit)) {
    log::Infof("order: nothing within {} m along the view", orderDistance);
    return false;
  }
  registry->MoveFollowers(hit.point);
  return true;
}

void FPSPlayer::ApplyDamage(float damage) {
  if (hitPoints < 1) return;  // already dead: a second death would end the level twice
  if (Slider* bar = healthBar.get()) bar->setValue(std::trunc(hitPoints));
  hitPoints -= damage;
  if (hitPoints >= 1) return;
  dead = true;
  log::Infof("FPSPlayer '{}' died", gameObject()->Path());
  if (hooks.onDeath) hooks.onDeath(*this);
}

}  // namespace cm
