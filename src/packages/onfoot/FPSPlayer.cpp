#include "packages/onfoot/FPSPlayer.h"

#include <cmath>

#include "packages/onfoot/InputControl.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

// --- FPSPlayer -----------------------------------------------------------------

void FPSPlayer::Start() {
  if (hooks.levelIndex && hooks.levelIndex() == kLastLevelIndex) hitPoints = kLastLevelHitPoints;
}

void FPSPlayer::Update() {
  InputControl* in = GetComponent<InputControl>();
  if (!in || !in->usePress || !hooks.onUse || dead) return;
  GameObject* weapons = weaponObj.get();
  Transform* view =
      weapons && weapons->transform()->parent() ? weapons->transform()->parent() : transform();
  RaycastHit hit;
  const int notSelf = ~((1 << 2) | (1 << gameObject()->layer()));
  if (!Physics::Raycast(view->position(), view->forward(), hit, useDistance, notSelf,
                        QueryTriggerInteraction::Ignore))
    return;
  if (hit.collider) hooks.onUse(*this, *hit.collider->gameObject());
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
