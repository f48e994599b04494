/*
 * Applies hits to a character and runs its death once. A body part scales a copy of the hit and
 * forwards it, so the caller's hit stays unchanged and all bookkeeping happens in the character.
 */
#include "packages/onfoot/CharacterDamage.h"

#include <cmath>

#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace cm {

void CharacterDamage::ApplyDamage(const DamageInfo& hit) {
  if (dead) return;
  hitPoints -= hit.damage;
  lastDamage = hit.damage;
  lastAttacker = hit.attacker;
  if (Slider* bar = healthBar.get()) bar->setValue(std::trunc(std::max(hitPoints, 0.0f)));
  log::Infof("hit: '{}' took {:.1f} ({:.1f} left)", gameObject()->Path(), hit.damage, hitPoints);
  if (hooks.onHit) hooks.onHit(*this, hit);
  // `dead` is tested again because onHit may deal more damage to this character, and that inner
  // call may already have run the death steps.
  if (hitPoints >= 1 || dead) return;
  dead = true;
  deathTime = Time::time();
  log::Infof("death: '{}' died", gameObject()->Path());
  if (auto* agent = GetComponent<NavMeshAgent>()) agent->setEnabled(false);
  for (Collider* c : gameObject()->GetComponentsInChildren<Collider>()) c->setEnabled(false);
  if (hooks.onDeath) hooks.onDeath(*this);
  // A negative delay leaves the body in the scene.
  if (removeSeconds >= 0) Destroy(gameObject(), removeSeconds);
}

void LocationDamage::ApplyDamage(const DamageInfo& hit) {
  CharacterDamage* target = character ? character.get() : GetComponentInParent<CharacterDamage>();
  if (!target) return;
  DamageInfo scaled = hit;
  scaled.damage *= damageMultiplier;
  target->ApplyDamage(scaled);
}

}  // namespace cm
