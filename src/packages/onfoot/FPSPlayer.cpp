#include "packages/onfoot/FPSPlayer.h"

#include <cmath>

#include "platform/log.h"

namespace cm {

// --- FPSPlayer -----------------------------------------------------------------

void FPSPlayer::Start() {
  if (hooks.levelIndex && hooks.levelIndex() == kLastLevelIndex) hitPoints = kLastLevelHitPoints;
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
